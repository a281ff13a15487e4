#pragma once

#include <filesystem>
#include <initializer_list>

#include "base/Bytes.h"
#include "base/Result.h"
#include "picture/PictureFileError.h"

namespace tavrel {

// Writes `parts` one after the other as the new content of `path`. The bytes go to a side
// file first, which is renamed over `path` only when it is complete (and, when it replaces an
// older file, flushed to disk first): a failed write leaves no partial file and an older file at
// `path` as it was. The side file's name is this
// call's own ("<path>.tavrel-part-<process>-<token>-<n>"), so two writers of one file (two exports
// into one folder, in two processes or on two threads) never write into the same side file. A file
// already at `path` that could not be written in place (read-only) is refused, not swapped for a
// new one (ReadOnly); so is anything at `path` that is not a regular file (a FIFO, a device, a
// folder: NotAFile), which is never opened. WriteFailed: the side file could not be created,
// written in full, flushed or renamed.
Result<void, PictureFileError> ReplaceFileWith(const std::filesystem::path& path,
                                               std::initializer_list<ByteView> parts);

}  // namespace tavrel
