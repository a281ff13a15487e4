#pragma once

#include <QObject>

class QAction;
class QWidget;

// Holds a checkable action on while a key is held down in a window: pressing the key (with
// no modifier, anywhere in the window) checks the action, releasing it unchecks it; the key's
// repeats are swallowed. The window losing the keyboard counts as releasing it. While the
// action is disabled the key is left to the widgets.
namespace tavrel::shell {

class HoldKey : public QObject {
    Q_OBJECT
public:
    HoldKey(int key, QAction* action, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Release();

    int key_;
    QAction* action_;
    QWidget* window_;
    bool held_ = false;
};

}  // namespace tavrel::shell
