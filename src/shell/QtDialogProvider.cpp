/*
 * Shows the application's real dialogs. Message and Information open a modal box with a translated
 * OK button. The open and save pickers wrap QFileDialog and turn a cancel, which is an empty path,
 * into nullopt. OpenPicture, SaveBitmap, SavePicture and Folder pass their start path through
 * SafeDialogStart. SavePicture also maps the chosen filter back to a picture format. The filter
 * texts are built through QCoreApplication::translate in the "Dialogs" context, so a loaded
 * translation replaces them.
 */
#include "QtDialogProvider.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "FolderDialog.h"
#include "PseudoFolders.h"
#include "ShellText.h"

namespace tavrel::shell {
namespace {

// The box runs modally on the stack and returns only after the user closes it.
void Box(QMessageBox::Icon icon, QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // The standard OK label is replaced so that it is translated in the same context as the other
    // dialog texts.
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("Dialogs", "确定"));
    box.exec();
}

}  // namespace

QString BitmapFilter() {
    // The ";;" separators split the text into the entries QFileDialog lists, the first of which is
    // the default.
    return QCoreApplication::translate("Dialogs", "位图文件(*.bmp);;所有文件(*.*)");
}

QString OpenPictureFilter() {
    return QCoreApplication::translate(
        "Dialogs",
        "图片文件(*.bmp *.png "
        "*.dds);;位图文件(*.bmp);;PNG图片(*.png);;DDS纹理(*.dds);;所有文件(*.*)");
}

QStringList SavePictureFilters() {
    return {QCoreApplication::translate("Dialogs", "位图文件(*.bmp)"),
            QCoreApplication::translate("Dialogs", "PNG图片(*.png)"),
            QCoreApplication::translate("Dialogs", "DDS纹理(*.dds)"),
            QCoreApplication::translate("Dialogs", "所有文件(*.*)")};
}

void QtDialogProvider::Message(QWidget* parent, const QString& text, const QString& caption) {
    Box(QMessageBox::Warning, parent, text, caption);
}

void QtDialogProvider::Information(QWidget* parent, const QString& text, const QString& caption) {
    Box(QMessageBox::Information, parent, text, caption);
}

std::optional<QString> QtDialogProvider::OpenPicture(QWidget* parent, const QString& start_dir) {
    QString path = QFileDialog::getOpenFileName(parent, QString(), SafeDialogStart(start_dir),
                                                OpenPictureFilter());
    // QFileDialog returns an empty string on cancel, and that becomes nullopt.
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogProvider::SaveBitmap(QWidget* parent, const QString& suggested) {
    // The dialog asks before overwriting; the caller adds ".bmp" where the name lacks it.
    QString path =
        QFileDialog::getSaveFileName(parent, QString(), SafeDialogStart(suggested), BitmapFilter());
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogProvider::OpenFile(QWidget* parent, const QString& filter) {
    // No start folder is given, so the dialog chooses its own.
    QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogProvider::SaveFile(QWidget* parent, const QString& filter,
                                                  const QString& suggested) {
    QString path = QFileDialog::getSaveFileName(parent, QString(), suggested, filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<std::pair<QString, PictureFileFormat>> QtDialogProvider::SavePicture(
    QWidget* parent, const QString& suggested) {
    const QStringList filters = SavePictureFilters();
    QString chosen_filter;
    // The dialog asks before overwriting; the caller adds the extension where the name lacks it.
    QString path = QFileDialog::getSaveFileName(parent, QString(), SafeDialogStart(suggested),
                                                filters.join(QStringLiteral(";;")), &chosen_filter);
    if (path.isEmpty()) return std::nullopt;
    // The format follows the selected filter text, not the file's extension. Choosing "所有文件(*.*)"
    // falls through to Bmp, and so does the first entry.
    PictureFileFormat format = PictureFileFormat::Bmp;
    if (chosen_filter == filters[1]) format = PictureFileFormat::Png;
    if (chosen_filter == filters[2]) format = PictureFileFormat::Dds;
    return std::make_pair(path, format);
}

std::optional<QString> QtDialogProvider::Folder(QWidget* parent, const QString& title,
                                                const QString& start_dir) {
    FolderDialog dialog(parent, title, SafeDialogStart(start_dir));
    // An accepted dialog with nothing chosen is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty()) return std::nullopt;
    return dialog.Chosen();
}

// Runs the dialog modally and returns its QDialog result code.
int QtDialogProvider::Exec(QDialog& dialog) { return dialog.exec(); }

}  // namespace tavrel::shell
