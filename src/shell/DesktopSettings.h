#pragma once

#include <QString>
#include <filesystem>

// The desktop's own settings in "Tavrel.ini", kept in a section of their own ("Desktop") so
// that the game directory and LOGOUT keys are never touched: the language, the alpha mode of
// the picture view and the folder last used for each kind of file dialog.
namespace tavrel::shell {

inline constexpr const char* kDesktopSection = "Desktop";

// Keys of the folders the file dialogs remember.
enum class FolderKind { ImportBitmap, ExportBitmap, BatchImport, BatchExport };

QString ReadDesktopSetting(const std::filesystem::path& program_dir, const char* key,
                           const QString& fallback = {});
bool WriteDesktopSetting(const std::filesystem::path& program_dir, const char* key,
                         const QString& value);

// The folder last used for `kind`; empty when none was remembered, when it has gone, and
// when it lies in a pseudo file system (a setting written by hand, say).
QString RememberedFolder(const std::filesystem::path& program_dir, FolderKind kind);
// Remembers the folder of `chosen` (the file's folder for a file, the folder itself for a
// folder kind). Call it only once a file was read or written there: a folder where the
// command failed is not offered again. A folder in a pseudo file system is never remembered.
void RememberFolder(const std::filesystem::path& program_dir, FolderKind kind,
                    const QString& chosen);

}  // namespace tavrel::shell
