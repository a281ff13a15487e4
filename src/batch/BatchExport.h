#pragma once

#include <functional>

#include "HelperThread.h"
#include "batch/BatchState.h"

namespace tavrel::batch_detail {

// Exports every frame of the loaded block (current_block) to BatchFileName in export_format,
// on the calling worker thread and on `helper` (nullptr: the worker alone). Frames are
// counted done or refused (with a message) in their order, and the decode limit is applied
// in that order too. `go_on` is asked on the worker before each frame it starts; once it
// has returned false no frame is started. Returns false when it did.
bool ExportBlockFrames(Session& s, BatchState& batch, BatchProgress& progress,
                       const std::function<bool()>& go_on, HelperThread* helper);

}  // namespace tavrel::batch_detail
