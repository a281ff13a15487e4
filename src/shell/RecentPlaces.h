#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

// The game folders and archives opened last, newest first, kept in "Tavrel.ini" under
// [Desktop] as RecentGameFolder1..8 and RecentArchive1..8, for the 文件 menu.
namespace tavrel::shell {

inline constexpr int kRecentCount = 8;

enum class RecentKind { GameFolder, Archive };

// The remembered paths of `kind`, newest first; those no longer on disk are left out.
QStringList RecentPlaces(const std::filesystem::path& program_dir, RecentKind kind);
// Puts `path` first (once), keeping at most kRecentCount; nothing is written when it is
// first already. False when the settings file could not be written.
bool RememberRecentPlace(const std::filesystem::path& program_dir, RecentKind kind,
                         const QString& path);

}  // namespace tavrel::shell
