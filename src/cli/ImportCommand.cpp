// tavrel-cli import ARCHIVE --from DIR
// The batch import: every file DIR/<block>_<frame>.bmp (or .png, .dds; five digits each)
// replaces its frame, and the archive is rebuilt (left as it is when no frame changed and no
// copy was pending). Prints how many frames were unchanged (the file gave back the stored
// entry), changed and refused. Exit 3 when some files were refused (each message on stderr,
// and at the end the name of each file refused).
#include <cstdio>

#include "CliCommand.h"
#include "CliUi.h"
#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "batch/RunBatch.h"
#include "browse/Messages.h"

namespace tavrel::cli {

int RunImport(const ImportArgs& args) {
    CliSession cli(args.program_dir);
    Session& s = cli.session;
    if (!cli.Open(PathFromUtf8(args.archive))) return kFatal;
    BatchState batch;
    if (auto checked = CheckImportParameters(batch, args.from); !checked) {
        cli.ui.ShowMessage(checked.error().text, kDefaultCaption);
        return kFatal;
    }
    const BatchRequest request = StartRequest(s, batch, BatchMode::Import);
    if (!BeginBatch(s, BatchMode::Import)) return kFatal;
    BatchReport report;
    {
        CliProgress progress;
        const BatchObserver observer{[&](const BatchProgress& p) { progress.Show(p); },
                                     [&](const BatchMessage& m) { s.ui->ShowMessage(m.text); }};
        report = RunBatch(request, s, observer);
    }
    EndBatch(s, BatchMode::Import, report);
    for (const RefusedFile& file : report.refused_files)
        std::fprintf(stderr, "refused: %s\n", file.path.c_str());
    std::printf("%u frames unchanged, %u changed, %u refused\n", report.frames_unchanged,
                report.frames_done, report.frames_refused);
    if (report.reencoded_blocks > 0) {
        std::printf("%u three-colour DXT1 block(s) of DDS files re-encoded in four-colour mode\n",
                    report.reencoded_blocks);
    }
    if (report.aborted) {
        std::printf(
            "the import stopped before the rebuild: the archive is unchanged, the "
            "replaced frames stay in temporary copies until save or restore\n");
    }
    if (report.archive_untouched) {
        std::printf("nothing changed: %s is left as it was\n", args.archive.c_str());
        return report.frames_refused != 0 ? kRefused : kOk;
    }
    if (!report.rebuilt) return kFatal;
    return report.frames_refused != 0 ? kRefused : kOk;
}

}  // namespace tavrel::cli
