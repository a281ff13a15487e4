/*
 * Opens a command's archive argument and turns each failure into a message on stderr and kFatal; a
 * kOk result leaves the archive open in `index` for the caller.
 */
#include "ArchiveArgument.h"

#include <cstdio>
#include <system_error>

#include "CliCommand.h"
#include "archive/DurableFile.h"
#include "base/Utf8Path.h"
#include "browse/Messages.h"

namespace tavrel::cli {

int OpenArchiveArgument(ArchiveIndex& index, const std::string& argument, OpenMode mode) {
    const std::filesystem::path path = PathFromUtf8(argument);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "%s\n", text::kArchivePathWrong);
        return kFatal;
    }
    if (const auto opened = OpenArchive(index, path, mode); !opened) {
        std::fprintf(stderr, "%s\n", text::kOpenFailed);
        std::fprintf(stderr, "%s\n",
                     index.in_use ? InUseMessage(path).c_str() : ErrorText(opened).c_str());
        return kFatal;
    }
    if (index.entry_count == 0) {
        std::fprintf(stderr, "no entry table could be read from %s\n", argument.c_str());
        // An archive that opened but has no entry table is closed here, so kFatal never leaves it
        // open.
        CloseArchive(index);
        return kFatal;
    }
    return kOk;
}

}  // namespace tavrel::cli
