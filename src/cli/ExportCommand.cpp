// tavrel-cli export ARCHIVE --out DIR [--first A] [--last B] [--format bmp|png|dds]
// [--max-output BYTES]: every frame of blocks A..B as DIR/<block>_<frame>.<ext>
// ("%.5d_%.5d.bmp" by default), the files the batch import reads back, decoding at most BYTES
// of pictures. It runs the batch export itself: the same file names and messages as in the
// window. Unlike the window's dialog, it refuses a range it would have to bring into the
// archive (exit 2).
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include "CliCommand.h"
#include "CliUi.h"
#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "batch/RunBatch.h"

namespace tavrel::cli {

namespace {

// A block number written in decimal with an optional '+': 1..block_count, or nothing.
std::optional<std::uint32_t> BlockNumber(std::string text, std::uint32_t block_count) {
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end) return std::nullopt;
    if (value < 1 || value > block_count) return std::nullopt;
    return value;
}

}  // namespace

int RunExport(const ExportArgs& args) {
    CliSession cli(args.program_dir);
    Session& s = cli.session;
    s.read_only = true;  // exporting changes nothing beside the pictures written
    // Any archive with an entry table can be exported, recognised or not.
    if (!cli.Open(PathFromUtf8(args.archive), /*any_entry_count=*/true)) return kFatal;
    // The window's batch dialog brings its numbers into the archive's range; a script is told
    // instead: a range outside the archive or backwards is a mistake, and nothing is written.
    const std::uint32_t count = s.state.block_count;
    const std::string last_text = args.last.value_or(std::to_string(count));
    const auto first = BlockNumber(args.first, count);
    const auto last = BlockNumber(last_text, count);
    if (!first || !last || *first > *last) {
        std::fprintf(stderr,
                     "export: --first %s --last %s is not a range of blocks 1..%u (first <= "
                     "last)\n",
                     args.first.c_str(), last_text.c_str(), count);
        return kUsage;
    }
    BatchState batch;
    if (auto checked =
            CheckExportParameters(batch, std::to_string(*first), std::to_string(*last), args.out);
        !checked) {
        cli.ui.ShowMessage(checked.error().text, kDefaultCaption);
        std::fprintf(stderr, "%s\n", batch.picture_dir.c_str());
        return kFatal;
    }
    batch.export_format = args.format;
    if (args.max_output) batch.decode_limit = *args.max_output;
    const BatchRequest request = StartRequest(s, batch, BatchMode::Export);
    if (!BeginBatch(s, BatchMode::Export)) return kFatal;
    BatchReport report;
    {
        CliProgress progress;
        const BatchObserver observer{[&](const BatchProgress& p) { progress.Show(p); },
                                     [&](const BatchMessage& m) { s.ui->ShowMessage(m.text); }};
        report = RunBatch(request, s, observer);
    }
    EndBatch(s, BatchMode::Export, report);
    if (report.limit_reached) {
        std::fprintf(stderr,
                     "export stopped after %u frame(s): the pictures would exceed %llu bytes; "
                     "allow more with --max-output BYTES\n",
                     report.frames_done, static_cast<unsigned long long>(batch.decode_limit));
        return kFatal;
    }
    std::printf("exported %u frame(s) of blocks %u-%u to %s\n", report.frames_done,
                batch.first_block, batch.last_block, batch.picture_dir.c_str());
    return report.frames_refused == 0 ? kOk : kRefused;
}

}  // namespace tavrel::cli
