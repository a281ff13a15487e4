#include <cstdio>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "base/Utf8Path.h"

// tavrel-cli restore ARCHIVE: drops every temporary block copy of the archive, so its blocks
// read from the archive again. The archive itself is not touched.
namespace tavrel::cli {

int RunRestore(const RestoreArgs& args) {
    ArchiveIndex index;
    if (int code = OpenArchiveArgument(index, args.archive, OpenMode::ReadWrite); code != kOk)
        return code;
    ClaimBlockTempDir(index, args.program_dir);
    FinishInterruptedCopies(index, args.program_dir);  // its journal goes with it
    const auto deleted = DeleteTempCopies(index, args.program_dir, index.entry_count);
    CloseArchive(index);
    if (!deleted) {
        std::fprintf(stderr, "a temporary copy could not be deleted: %s\n",
                     ErrorText(deleted).c_str());
        return kFatal;
    }
    std::printf("restored %s (%u temporary copies deleted)\n",
                PathToUtf8(index.archive_path).c_str(), *deleted);
    return kOk;
}

}  // namespace tavrel::cli
