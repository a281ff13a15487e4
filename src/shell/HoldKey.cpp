/*
 * Makes a checkable action follow a plain key held down in one window: checked on press, unchecked
 * on release or when the window loses activation. The filter is installed for the whole
 * application, so it sees key events sent to any widget, but it acts only on those inside window_.
 * Parented to the window, it is deleted with it.
 */
#include "HoldKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavrel::shell {

HoldKey::HoldKey(int key, QAction* action, QWidget* window)
    : QObject(window), key_(key), action_(action), window_(window) {
    qApp->installEventFilter(this);
}

void HoldKey::Release() {
    // Calling it when the key is not held does nothing.
    if (!held_) return;
    held_ = false;
    action_->setChecked(false);
}

bool HoldKey::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A key release can be lost once the window loses activation, so the key is released here.
    if (type == QEvent::WindowDeactivate && watched == window_) {
        Release();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() != key_ || widget == nullptr || widget->window() != window_) return false;
    // Only a press checks the modifiers, so a release with a modifier still releases. The keypad
    // modifier is ignored, so the keypad's key counts too.
    if (type == QEvent::KeyPress && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // A disabled action ignores a press, but a key already held is still released.
    if (!held_ && !action_->isEnabled()) return false;
    // Auto-repeat presses and releases are swallowed, so holding the key does not toggle the
    // action.
    if (key->isAutoRepeat()) return true;
    if (type == QEvent::KeyPress) {
        held_ = true;
        action_->setChecked(true);
    } else {
        Release();
    }
    // A handled key is consumed, so no widget receives it.
    return true;
}

}  // namespace tavrel::shell
