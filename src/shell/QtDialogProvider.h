#pragma once

#include "DialogProvider.h"

namespace tavrel::shell {

// The real dialogs: message boxes, the platform's file dialogs and folder browser.
class QtDialogProvider : public DialogProvider {
public:
    void Message(QWidget* parent, const QString& text, const QString& caption) override;
    std::optional<QString> OpenBitmap(QWidget* parent) override;
    std::optional<QString> SaveBitmap(QWidget* parent) override;
    std::optional<std::pair<QString, PictureFileFormat>> SavePicture(QWidget* parent) override;
    std::optional<QString> Folder(QWidget* parent, const QString& title) override;
    int Exec(QDialog& dialog) override;
};

// The filter of the BMP-only save dialog: BMP files and all files.
inline constexpr const char* kBitmapFilter = "位图文件(*.bmp);;所有文件(*.*)";
// The filters of the open dialogs (import, forced portrait import): every picture file the
// tool reads first, then each format and all files.
inline constexpr const char* kOpenPictureFilter =
    "图片文件(*.bmp *.png *.dds);;位图文件(*.bmp);;PNG图片(*.png);;DDS纹理(*.dds);;所有文件(*.*)";
// The filters of the single export's save dialog, BMP first (the default).
inline constexpr const char* kBitmapFilterOnly = "位图文件(*.bmp)";
inline constexpr const char* kPngFilter = "PNG图片(*.png)";
inline constexpr const char* kDdsFilter = "DDS纹理(*.dds)";
inline constexpr const char* kAllFilesFilter = "所有文件(*.*)";

}  // namespace tavrel::shell
