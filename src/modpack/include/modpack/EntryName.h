#pragma once

#include <filesystem>
#include <string>

#include "base/Result.h"

// The names a mod pack uses for its files and for the archives it changes: relative paths
// with "/" between their parts, never leaving the folder they are relative to.
namespace tavrel {

// Empty when `name` is a plain relative path ("a/b/c.dds"); otherwise why it is refused: an
// absolute path, a drive letter, a "." or ".." part, an empty part, a backslash, a control
// character, or a name longer than 1024 bytes.
std::string EntryNameProblem(const std::string& name);

// The archive `relative` (an EntryName, ending in .bin or .kx4 in any letter case) below the
// game folder `res`: fails when the name is refused, nothing is there but a regular file,
// or the path leads outside `res` through a link.
Result<std::filesystem::path> ArchiveBelow(const std::filesystem::path& res,
                                           const std::string& relative);

// True for the archive file names the tool browses (.bin, .kx4 in any letter case).
bool IsArchiveFileName(const std::filesystem::path& path);

}  // namespace tavrel
