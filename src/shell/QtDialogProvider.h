#pragma once

#include <QStringList>

#include "DialogProvider.h"

namespace tavrel::shell {

// The real dialogs: message boxes, the platform's file dialogs and the folder browser.
class QtDialogProvider : public DialogProvider {
public:
    void Message(QWidget* parent, const QString& text, const QString& caption) override;
    void Information(QWidget* parent, const QString& text, const QString& caption) override;
    std::optional<QString> OpenPicture(QWidget* parent, const QString& start_dir) override;
    std::optional<QString> SaveBitmap(QWidget* parent, const QString& suggested) override;
    std::optional<std::pair<QString, PictureFileFormat>> SavePicture(
        QWidget* parent, const QString& suggested) override;
    std::optional<QString> OpenFile(QWidget* parent, const QString& filter) override;
    std::optional<QString> SaveFile(QWidget* parent, const QString& filter,
                                    const QString& suggested) override;
    std::optional<QString> Folder(QWidget* parent, const QString& title,
                                  const QString& start_dir) override;
    int Exec(QDialog& dialog) override;
};

// The filter of the BMP-only save dialog: BMP files and all files.
QString BitmapFilter();
// The filters of the open dialogs (import, forced portrait import): every picture file the
// tool reads first, then each format and all files.
QString OpenPictureFilter();
// The filters of the single export's save dialog, BMP first (the default), then PNG, DDS and
// all files.
QStringList SavePictureFilters();

}  // namespace tavrel::shell
