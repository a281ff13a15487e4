#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "batch/BatchReport.h"
#include "batch/BatchRequest.h"
#include "browse/Session.h"

// A batch export or import as one pipeline: a read stage reads and parses each block once
// (and, for an import, finds and reads its picture files) -> a bounded queue -> the work stage
// exports or imports the frames (an export's frames decoded and written on a small pool,
// committed in order) -> a bounded queue -> the rebuild stage (import only) appends each block
// to the new archive while the next is imported. The batch reads the archive into block trees
// of its own: the window's session is not touched until EndBatch.
namespace tavrel {

// The progress dialog's state: its text, and the bar's range and position.
struct BatchProgress {
    std::string text;
    std::uint16_t maximum = 0;  // the bar's 16-bit maximum
    std::int32_t position = 0;
};

// A message of the batch: its text and, when it refuses picture files (an import's file it
// cannot take, an export's file it cannot write), which ones.
struct BatchMessage {
    std::string text;
    std::vector<std::string> files;
    // An import's refusal: the size of the frame the file was for.
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
};

struct BatchObserver {
    // Every change of the progress, on the batch's thread; it must return at once (the window
    // queues it for its own thread).
    std::function<void(const BatchProgress&)> progress;
    // A message the user sees before the batch goes on (a refused file, two files for one
    // frame, "导出失败！", the decode limit, a copy that could not be written). It may block
    // until the user has closed it.
    std::function<void(const BatchMessage&)> message;
};

// The export's progress text: "导出图片  done/total" in blocks.
std::string ExportProgressText(std::uint32_t done, std::uint32_t total);

// User-interface thread, before a batch: writes a pending single-import change to its copy
// (false when it could not be written: message shown, no batch), holds off the commands that
// would change the session and holds the display; an import closes the archive for browsing.
[[nodiscard]] bool BeginBatch(Session& s, BatchMode mode);

// Runs the batch on the calling thread (not the user-interface thread) over the session's
// open archive, its codec and program folder, which the caller holds (BeginBatch) and leaves
// alone until RunBatch returns. A stop requested through `stop` takes effect before the next
// frame of an export and before the next block of an import.
BatchReport RunBatch(const BatchRequest& request, Session& s, const BatchObserver& observer,
                     std::stop_token stop = {});

// User-interface thread, after RunBatch: the one update of the session. Shows the archive at
// report.end_block and report.end_frame (an import opens it again first) and lets the
// commands go.
void EndBatch(Session& s, BatchMode mode, const BatchReport& report);

}  // namespace tavrel
