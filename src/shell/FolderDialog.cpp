/*
 * A folder browser built on Qt's own widget dialog, whose accept hands back a typed path that is
 * not an existing folder without QFileDialog's own checks. It records the chosen or typed path so
 * that Chosen can return it.
 */
#include "FolderDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace tavrel::shell {

FolderDialog::FolderDialog(QWidget* parent, const QString& title, const QString& start)
    : QFileDialog(parent, title, start) {
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
    // The platform's own dialog would not come back with a folder that does not exist.
    setOption(QFileDialog::DontUseNativeDialog, true);
}

QString FolderDialog::TypedText() const {
    // The name field is found by Qt's object name for it; when it is not there, no typed text is
    // used.
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text().trimmed() : QString();
}

void FolderDialog::accept() {
    const QString typed = TypedText();
    if (!typed.isEmpty()) {
        // Relative text is resolved against the folder shown: typing "new" while in "C:/mods"
        // gives "C:/mods/new".
        const QString path =
            QDir::isAbsolutePath(typed) ? typed : QDir(directory().absolutePath()).filePath(typed);
        // Any path that is not an existing folder, an existing file included, closes the dialog
        // through QDialog::accept directly.
        if (!QFileInfo(path).isDir()) {
            chosen_ = path;
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
    // QFileDialog::accept can keep the dialog open, so chosen_ is set only once the result is
    // Accepted.
    if (result() == QDialog::Accepted) chosen_ = selectedFiles().value(0);
}

}  // namespace tavrel::shell
