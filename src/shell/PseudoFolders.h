#pragma once

#include <QString>

// Folders whose "files" are the system's own state, not files: /proc, /sys and /dev on Linux.
// A file dialog started in one lists them and may block for good reading one (/proc/kmsg),
// so no dialog starts there and no such folder is remembered for the next dialog.
namespace tavrel::shell {

// True when `path` (a file or a folder, existing or not) lies in one of those folders, links
// resolved as far as they exist. Always false where the system has none.
bool IsInPseudoFileSystem(const QString& path);

// `start` for a file dialog, or the home folder (keeping start's file name, for a proposal)
// when start, or the folder a dialog would take when start names none, is in a pseudo
// file system.
QString SafeDialogStart(const QString& start);

}  // namespace tavrel::shell
