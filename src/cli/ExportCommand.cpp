// tavrel-cli export ARCHIVE --out DIR [--first A] [--last B] [--format bmp|png|dds]
// [--max-output BYTES]: every frame of blocks A..B as DIR/<block>_<frame>.<ext>
// ("%.5d_%.5d.bmp" by default), the files the batch import reads back, decoding at most BYTES
// of pictures. It runs the batch export itself: the same range rules, file names and messages
// as in the window.
#include <cstdio>
#include <string>

#include "CliCommand.h"
#include "CliUi.h"
#include "batch/BatchState.h"
#include "format/Utf8Path.h"

namespace tavrel::cli {

int RunExport(const ExportArgs& args) {
    CliSession cli(args.program_dir);
    Session& s = cli.session;
    s.read_only = true;  // exporting changes nothing beside the pictures written
    // Any archive with an entry table can be exported, recognised or not.
    if (!cli.Open(PathFromUtf8(args.archive), /*any_entry_count=*/true)) return kFatal;
    BatchState batch;
    const std::string refusal = CheckExportParameters(
        batch, args.first, args.last.value_or(std::to_string(s.state.block_count)), args.out);
    if (!refusal.empty()) {
        cli.ui.ShowMessage(refusal, kDefaultCaption);
        std::fprintf(stderr, "%s\n", batch.picture_dir.c_str());
        return kFatal;
    }
    batch.export_format = args.format;
    if (args.max_output) batch.decode_limit = *args.max_output;
    OpenBatch(s, batch, BatchMode::Export);
    CliProgress progress;
    BatchWorker(s, batch, progress);
    if (batch.limit_reached) {
        std::fprintf(stderr,
                     "export stopped after %u frame(s): the pictures would exceed %llu bytes; "
                     "allow more with --max-output BYTES\n",
                     batch.frames_done, static_cast<unsigned long long>(batch.decode_limit));
        return kFatal;
    }
    std::printf("exported %u frame(s) of blocks %u-%u to %s\n", batch.frames_done,
                batch.first_block, batch.last_block, batch.picture_dir.c_str());
    return batch.frames_refused == 0 ? kOk : kRefused;
}

}  // namespace tavrel::cli
