#include <cstdio>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "CliUi.h"
#include "archive/LwCodec.h"
#include "base/Utf8Path.h"
#include "browse/Messages.h"
#include "browse/SaveOperation.h"

// tavrel-cli save ARCHIVE: rebuilds the archive from its temporary block copies and deletes
// the copies once the new archive is in place. Without copies the archive is left alone.
namespace tavrel::cli {

int RunSave(const SaveArgs& args) {
    // The archive stays open and locked until its copies are deleted: another process asking
    // for it meanwhile is told it is in use, and no copy can be written that the deletion
    // would take with it.
    ArchiveIndex index;
    if (int code = OpenArchiveArgument(index, args.archive, OpenMode::ReadWrite); code != kOk)
        return code;
    ClaimBlockTempDir(index, args.program_dir);
    if (const std::string notice = TempFolderNotice(index, args.program_dir); !notice.empty())
        std::fprintf(stderr, "%s\n", notice.c_str());
    FinishInterruptedCopies(index, args.program_dir);
    RemoveStaleTempFiles(index, args.program_dir);
    if (!HasTempCopies(index, args.program_dir, index.entry_count)) {
        std::printf("no temporary copies: %s is unchanged\n",
                    PathToUtf8(index.archive_path).c_str());
        CloseArchive(index);
        return kOk;
    }
    CliProgress progress;
    const auto codec = LoadLwCodec(args.program_dir);
    const auto saved =
        SaveArchiveFiles(index, args.program_dir, index.entry_count, CopyCheckRule{codec.get(), {}},
                         [&](std::uint32_t done, std::uint32_t total) {
                             progress.Update(done, total, text::kStatusRebuild);
                             return true;
                         });
    progress.Close();
    if (saved) {
        std::printf("saved %s (%u blocks taken from temporary copies)\n",
                    PathToUtf8(index.archive_path).c_str(), *saved);
        return kOk;
    }
    const SaveError& error = saved.error();
    if (error.kind == SaveFailure::BadCopy) {
        std::fprintf(stderr, "%s\nthe archive and its temporary copies are unchanged\n",
                     error.detail.c_str());
    } else if (error.kind == SaveFailure::ReadOnlyLost) {
        std::fprintf(stderr,
                     "the archive was saved, but it could not be made read-only again: %s\n",
                     error.detail.c_str());
    } else if (error.kind == SaveFailure::CopiesLeft) {
        std::fprintf(stderr,
                     "the archive was saved, but a temporary copy could not be deleted: %s\n",
                     error.detail.c_str());
    } else {
        std::fprintf(stderr, "%s\nthe archive and its temporary copies are unchanged\n",
                     error.kind == SaveFailure::Rebuild &&
                             error.rebuild.kind == RebuildFailure::ArchiveMissing
                         ? text::kArchivePathWrong
                         : error.detail.c_str());
    }
    return kFatal;
}

}  // namespace tavrel::cli
