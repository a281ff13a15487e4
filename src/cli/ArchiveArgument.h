#pragma once

#include <string>

#include "archive/ArchiveIndex.h"

// Opening the ARCHIVE argument of a command: the messages and exit codes all commands share.
namespace tavrel::cli {

// Opens `path` into `index`. Returns kOk, or kFatal after printing why to stderr: the path
// does not exist ("数据包路径错误!"), the file cannot be opened ("该文件打开失败！\n ", and
// which process holds it when another one does), or no entry table could be read from it.
int OpenArchiveArgument(ArchiveIndex& index, const std::string& path, OpenMode mode);

}  // namespace tavrel::cli
