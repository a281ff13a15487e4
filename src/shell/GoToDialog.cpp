/*
 * Builds the number prompt: a label, a centred field preset to "1" and fully selected so that
 * typing replaces it, and OK as the default button so that Enter accepts. A key filter on the
 * field refuses typed non-digits. accept copies the field into a string shared by the whole
 * process, which ResultText reads once the dialog is gone; cancelling leaves the previous text in
 * place.
 */
#include "GoToDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel::shell {
namespace {
QString& Result() {
    // A function-local static: one string shared by every dialog, kept until the next OK.
    static QString text;
    return text;
}

// Typed characters other than digits are refused; pasted or dropped text goes in as it is
// and is read by the prompt's number rule on OK ("12abc" is 12, "-3" the last number).
class DigitKeysOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts such as Ctrl+V pass through, so pasting still works.
        if (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
            return false;
        const QString text = key->text();
        // Keys with no text, or with a control character (Backspace, the arrows, Enter), pass
        // through.
        if (text.isEmpty() || !text.at(0).isPrint()) return false;  // editing keys
        for (QChar c : text) {
            // Returning true swallows the key; a single non-digit refuses the whole text of the
            // key.
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
        }
        return false;
    }
};

}  // namespace

GoToDialog::GoToDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("输入数值"));
    auto* label = new QLabel(tr("请输入数值："), this);
    field_ = new QLineEdit(QStringLiteral("1"), this);
    field_->setObjectName(QStringLiteral("number"));
    field_->setAlignment(Qt::AlignCenter);
    // The filter is parented to the field, so it is deleted together with it.
    field_->installEventFilter(new DigitKeysOnly(field_));
    field_->selectAll();
    auto* ok = new QPushButton(tr("确定"), this);
    auto* cancel = new QPushButton(tr("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &GoToDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &GoToDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addLayout(buttons);
    // Only the width is fixed; the layout sets the height.
    setFixedWidth(260);
}

QString GoToDialog::ResultText() { return Result(); }

void GoToDialog::accept() {
    // The text is stored before QDialog::accept closes the dialog.
    Result() = field_->text();
    QDialog::accept();
}

}  // namespace tavrel::shell
