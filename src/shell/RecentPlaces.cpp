/*
 * Keeps the most recently used game folders and archive files, newest first, in numbered
 * desktop-settings slots. Stored reads the slots in order and drops empty and repeated entries.
 * RecentPlaces filters that list down to paths that still exist. RememberRecentPlace moves a path
 * to the front and rewrites every slot.
 */
#include "RecentPlaces.h"

#include <QDir>
#include <QFileInfo>

#include "DesktopSettings.h"

namespace tavrel::shell {
namespace {

QByteArray Key(RecentKind kind, int n) {
    const char* base = kind == RecentKind::GameFolder ? "RecentGameFolder" : "RecentArchive";
    // For example GameFolder with n = 3 gives "RecentGameFolder3". Slots are numbered from 1.
    return QByteArray(base) + QByteArray::number(n);
}

QStringList Stored(const std::filesystem::path& program_dir, RecentKind kind) {
    QStringList paths;
    for (int n = 1; n <= kRecentCount; ++n) {
        const QString path = ReadDesktopSetting(program_dir, Key(kind, n).constData());
        // The order follows the slot numbers, and the first occurrence of a repeated path wins.
        if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
    }
    return paths;
}

bool Exists(RecentKind kind, const QString& path) {
    const QFileInfo info(path);
    // A game folder must be a directory and an archive must be a file, so a path of the wrong type
    // is hidden as well.
    return kind == RecentKind::GameFolder ? info.isDir() : info.isFile();
}

}  // namespace

QStringList RecentPlaces(const std::filesystem::path& program_dir, RecentKind kind) {
    QStringList present;
    for (const QString& path : Stored(program_dir, kind)) {
        if (Exists(kind, path)) present.append(path);
    }
    return present;
}

bool RememberRecentPlace(const std::filesystem::path& program_dir, RecentKind kind,
                         const QString& path) {
    // The path is normalised first so that "a/./b" and "a/b" count as the same place.
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList paths = Stored(program_dir, kind);
    // Already newest: the file is not touched.
    if (!paths.isEmpty() && paths.front() == clean) return true;
    paths.removeAll(clean);
    paths.prepend(clean);
    bool written = true;
    for (int n = 1; n <= kRecentCount; ++n) {
        // Slots beyond the list are cleared. After a prepend to 8 paths the ninth, oldest, one is
        // dropped because only slots 1 to 8 are written.
        const QString value = n <= paths.size() ? paths[n - 1] : QString();
        // The write comes before `&& written`, so every slot is still attempted after a failed
        // one.
        written = WriteDesktopSetting(program_dir, Key(kind, n).constData(), value) && written;
    }
    return written;
}

}  // namespace tavrel::shell
