#include <cstdio>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "CliUi.h"
#include "archive/DurableFile.h"
#include "archive/ArchiveRebuild.h"

// tavrel-cli save ARCHIVE: rebuilds the archive from its temporary block copies and deletes
// the copies once the new archive is in place. Without copies the archive is left alone.
namespace tavrel::cli {

namespace {

int RunSave(const Args& args) {
    if (args.positional.size() != 1) {
        std::fprintf(stderr, "usage: tavrel-cli save ARCHIVE\n");
        return kUsage;
    }
    // The archive stays open and locked until its copies are deleted: another process asking
    // for it meanwhile is told it is in use, and no copy can be written that the deletion
    // would take with it.
    ArchiveIndex index;
    if (int code = OpenArchiveArgument(index, args.positional[0], OpenMode::ReadWrite);
        code != kOk)
        return code;
    ClaimBlockTempDir(index, args.program_dir);
    if (const std::string notice = TempFolderNotice(index, args.program_dir); !notice.empty())
        std::fprintf(stderr, "%s\n", notice.c_str());
    RemoveStaleTempFiles(index, args.program_dir);
    const std::uint32_t block_count = index.entry_count;
    if (!HasTempCopies(index, args.program_dir, block_count)) {
        std::printf("no temporary copies: %s is unchanged\n", index.archive_path.c_str());
        CloseArchive(index);
        return kOk;
    }
    const auto temp_dir = BlockTempDir(index, args.program_dir);
    CliProgress progress;
    const auto result = RebuildArchive(
        index.archive_path, temp_dir, [&](std::uint32_t done, std::uint32_t total) {
            progress.Update(done, total, "重构图包数据");
        });
    progress.Close();
    if (!result.ok) {
        std::fprintf(stderr, "%s\nthe archive and its temporary copies are unchanged\n",
                     result.error.c_str());
        CloseArchive(index);
        return kFatal;
    }
    std::string failed;
    const std::uint32_t deleted = RemoveTempCopies(index, args.program_dir, block_count, failed);
    CloseArchive(index);
    if (!failed.empty()) {
        std::fprintf(stderr,
                     "the archive was saved, but a temporary copy could not be deleted: %s\n",
                     failed.c_str());
        return kFatal;
    }
    std::printf("saved %s (%u blocks taken from temporary copies)\n", index.archive_path.c_str(),
                deleted);
    return kOk;
}

Registrar registrar{
    {"save",
     "save ARCHIVE   rebuild the archive from its temporary copies, then delete them",
     {},
     RunSave}};

}  // namespace

}  // namespace tavrel::cli
