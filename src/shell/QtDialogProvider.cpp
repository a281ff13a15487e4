#include "QtDialogProvider.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "ShellText.h"

namespace tavrel::shell {

void QtDialogProvider::Message(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

std::optional<QString> QtDialogProvider::OpenBitmap(QWidget* parent) {
    QString path = QFileDialog::getOpenFileName(parent, QString(), QString(), ToQt(kOpenPictureFilter));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtDialogProvider::SaveBitmap(QWidget* parent) {
    // The dialog asks before overwriting; the caller adds ".bmp" where the name lacks it.
    QString path = QFileDialog::getSaveFileName(parent, QString(), QString(), ToQt(kBitmapFilter));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<std::pair<QString, PictureFileFormat>> QtDialogProvider::SavePicture(QWidget* parent) {
    const QString png = ToQt(kPngFilter);
    const QString dds = ToQt(kDdsFilter);
    const QString filters = QStringList{ToQt(kBitmapFilterOnly), png, dds, ToQt(kAllFilesFilter)}
                                .join(QStringLiteral(";;"));
    QString chosen_filter;
    // The dialog asks before overwriting; the caller adds the extension where the name lacks it.
    QString path = QFileDialog::getSaveFileName(parent, QString(), QString(), filters, &chosen_filter);
    if (path.isEmpty()) return std::nullopt;
    PictureFileFormat format = PictureFileFormat::Bmp;
    if (chosen_filter == png) format = PictureFileFormat::Png;
    if (chosen_filter == dds) format = PictureFileFormat::Dds;
    return std::make_pair(path, format);
}

std::optional<QString> QtDialogProvider::Folder(QWidget* parent, const QString& title) {
    QString path = QFileDialog::getExistingDirectory(parent, title);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

int QtDialogProvider::Exec(QDialog& dialog) { return dialog.exec(); }

}  // namespace tavrel::shell
