// tavrel-cli import ARCHIVE --from DIR
// The batch import: every file DIR/<block>_<frame>.bmp (or .png, .dds; five digits each)
// replaces its frame, and the archive is rebuilt (left as it is when no frame changed and no
// copy was pending). Prints how many frames were unchanged (the file gave back the stored
// entry), changed and refused. Exit 3 when some files were refused (each message on stderr,
// and at the end the name of each file refused).
#include <cstdio>

#include "CliCommand.h"
#include "CliUi.h"
#include "batch/BatchState.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"

namespace tavrel::cli {

int RunImport(const ImportArgs& args) {
    CliSession cli(args.program_dir);
    Session& s = cli.session;
    if (!cli.Open(PathFromUtf8(args.archive))) return kFatal;
    BatchState batch;
    if (const std::string refusal = CheckImportParameters(batch, args.from); !refusal.empty()) {
        cli.ui.ShowMessage(refusal, kDefaultCaption);
        return kFatal;
    }
    HoldForImport(s, batch);  // as from the opening of the import's parameter dialog
    OpenBatch(s, batch, BatchMode::Import);
    CliProgress progress;
    // The rebuild reports block by block, as a Save does.
    BatchWorker(s, batch, progress, [&](std::uint32_t done, std::uint32_t total) {
        progress.Update(done, total, text::kStatusRebuild);
        return true;
    });
    for (const std::string& file : batch.refused_files)
        std::fprintf(stderr, "refused: %s\n", file.c_str());
    std::printf("%u frames unchanged, %u changed, %u refused\n", batch.frames_unchanged,
                batch.frames_done, batch.frames_refused);
    if (batch.reencoded_blocks > 0) {
        std::printf("%u three-colour DXT1 block(s) of DDS files re-encoded in four-colour mode\n",
                    batch.reencoded_blocks);
    }
    if (batch.stopped) {
        std::printf(
            "the import stopped before the rebuild: the archive is unchanged, the "
            "replaced frames stay in temporary copies until save or restore\n");
    }
    if (batch.archive_untouched) {
        std::printf("nothing changed: %s is left as it was\n", args.archive.c_str());
        return batch.frames_refused != 0 ? kRefused : kOk;
    }
    if (!batch.rebuild_ok) return kFatal;
    return batch.frames_refused != 0 ? kRefused : kOk;
}

}  // namespace tavrel::cli
