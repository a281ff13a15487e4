/*
 * Reads and writes keys in the Desktop section of the program folder's settings file through the
 * browse library's ReadSetting and WriteSetting, converting between QString and UTF-8. The
 * remembered-folder pair builds on these: each kind of dialog maps to a key of its own, and a
 * folder that does not exist or lies in a pseudo file system is filtered out, both when it is read
 * and before it is written.
 */
#include "DesktopSettings.h"

#include <QFileInfo>

#include "PseudoFolders.h"
#include "ShellText.h"
#include "browse/SettingsFile.h"

namespace tavrel::shell {
namespace {

const char* FolderKey(FolderKind kind) {
    switch (kind) {
        case FolderKind::ImportBitmap:
            return "ImportFolder";
        case FolderKind::ExportBitmap:
            return "ExportFolder";
        case FolderKind::BatchImport:
            return "BatchImportFolder";
        case FolderKind::BatchExport:
            return "BatchExportFolder";
    }
    // Reached only for a value outside the four enumerators.
    return "Folder";
}

// The batch kinds choose a folder directly; the bitmap kinds choose a file, and it is the file's
// folder that is remembered.
bool IsFolderKind(FolderKind kind) {
    return kind == FolderKind::BatchImport || kind == FolderKind::BatchExport;
}

}  // namespace

QString ReadDesktopSetting(const std::filesystem::path& program_dir, const char* key,
                           const QString& fallback) {
    return ToQt(ReadSetting(program_dir, kDesktopSection, key, ToUtf8(fallback)));
}

bool WriteDesktopSetting(const std::filesystem::path& program_dir, const char* key,
                         const QString& value) {
    return WriteSetting(program_dir, kDesktopSection, key, ToUtf8(value));
}

QString RememberedFolder(const std::filesystem::path& program_dir, FolderKind kind) {
    QString folder = ReadDesktopSetting(program_dir, FolderKey(kind));
    // A folder that has gone since is not offered: the dialog starts where it would anyway.
    if (!QFileInfo(folder).isDir() || IsInPseudoFileSystem(folder)) return QString();
    return folder;
}

void RememberFolder(const std::filesystem::path& program_dir, FolderKind kind,
                    const QString& chosen) {
    if (chosen.isEmpty()) return;
    // For example, ImportBitmap with "C:/pics/a.bmp" stores "C:/pics", while BatchExport with
    // "C:/out" stores "C:/out" itself.
    QString folder = IsFolderKind(kind) ? chosen : QFileInfo(chosen).absolutePath();
    // A typed folder that does not exist can come back from the folder dialog; such a folder is
    // never stored.
    if (!QFileInfo(folder).isDir() || IsInPseudoFileSystem(folder)) return;
    // The write is skipped when the value is unchanged, so the settings file is not rewritten each
    // time.
    if (ReadDesktopSetting(program_dir, FolderKey(kind)) == folder) return;
    WriteDesktopSetting(program_dir, FolderKey(kind), folder);
}

}  // namespace tavrel::shell
