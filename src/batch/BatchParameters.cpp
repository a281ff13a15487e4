// The batch parameters: dialog checks, the export range and the request they make.
#include <cstdio>
#include <filesystem>

#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "batch/RunBatch.h"
#include "browse/Browsing.h"
#include "browse/Messages.h"

namespace tavrel {

namespace {

// The range texts are read the way atoi reads them, from at most 31 characters (a pasted
// long number is cut, never copied past a buffer), and taken as unsigned.
std::uint32_t RangeValue(const std::string& text) {
    return static_cast<std::uint32_t>(AtoiSaturating(text.substr(0, 31)));
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // An empty path is refused without asking the file system. An error from exists sets ec and
    // gives false, so a folder that cannot be reached is refused like a missing one.
    return !path.empty() && std::filesystem::exists(PathFromUtf8(path), ec);
}

}  // namespace

// Clamps first into 1..block_count, then last into first..block_count. With 10 blocks, texts "0"
// and "50" give 1..10, and "12" and "3" give 10..10.
void ComputeExportRange(BatchState& batch, std::uint32_t block_count) {
    std::uint32_t first = RangeValue(batch.first_block_text);
    if (first < 1) {
        first = 1;
    } else if (first > block_count) {
        first = block_count;
    }
    std::uint32_t last = RangeValue(batch.last_block_text);
    if (last < first) {
        last = first;
    } else if (last > block_count) {
        last = block_count;
    }
    batch.first_block = first;
    batch.last_block = last;
}

std::string ExportProgressText(std::uint32_t done, std::uint32_t total) {
    char text[64];
    // The text is cut to the 64-byte buffer if the format would give more.
    std::snprintf(text, sizeof text, text::kExportProgressFormat, static_cast<int>(done),
                  static_cast<int>(total));
    return text;
}

Result<void, ParameterRefusal> CheckExportParameters(BatchState& batch, const std::string& first,
                                                     const std::string& last,
                                                     const std::string& folder) {
    // The texts and the folder are kept in the batch even when the check refuses them. The range
    // is only checked for emptiness here and is clamped later by ComputeExportRange.
    batch.first_block_text = first;
    batch.last_block_text = last;
    batch.picture_dir = TrimTrailingBackslashes(folder);
    // The folder is checked first, so a missing folder is reported before an empty range.
    if (!Exists(batch.picture_dir)) return Fail(ParameterRefusal{text::kFolderMissing});
    if (first.empty() || last.empty()) return Fail(ParameterRefusal{text::kRangeEmpty});
    return {};
}

Result<void, ParameterRefusal> CheckImportParameters(BatchState& batch, const std::string& folder) {
    batch.picture_dir = TrimTrailingBackslashes(folder);
    if (!Exists(batch.picture_dir)) return Fail(ParameterRefusal{text::kIllegalPath});
    return {};
}

void HoldForImport(Session& s, BatchState& batch) {
    // A hold that already exists is kept, so a second call does not replace it.
    if (!batch.import_hold) batch.import_hold.emplace(s.state);
}

// Resetting an empty hold does nothing, so both RunBatchImport and BatchWorker may call this.
void ReleaseImportHold(BatchState& batch) { batch.import_hold.reset(); }

BatchRequest StartRequest(const Session& s, BatchState& batch, BatchMode mode) {
    batch.mode = mode;
    batch.report = BatchReport{};
    BatchRequest request;
    request.mode = mode;
    // An import always covers every block, whatever the range texts say.
    if (mode == BatchMode::Import) {
        batch.first_block = 1;
        batch.last_block = s.state.block_count;
    } else {
        ComputeExportRange(batch, s.state.block_count);
    }
    request.first_block = batch.first_block;
    request.last_block = batch.last_block;
    request.picture_dir = batch.picture_dir;
    request.export_format = batch.export_format;
    request.decode_limit = batch.decode_limit;
    request.threads = batch.export_threads;
    return request;
}

}  // namespace tavrel
