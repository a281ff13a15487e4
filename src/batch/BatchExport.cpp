#include <algorithm>
#include <cstdio>

#include "FrameDecoder.h"
#include "UiThread.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"
#include "picture/PictureFile.h"

namespace tavrel {

void ExportBatchFrame(Session& s, BatchState& batch, BatchProgress& progress,
                      batch_detail::DecodedFrame frame) {
    BrowseState& st = s.state;
    if (frame.over_limit) {
        batch.limit_reached = true;
        char text[256];
        std::snprintf(text, sizeof text, text::kDecodeLimitFormat,
                      static_cast<unsigned long long>(batch.decode_limit));
        batch_detail::ShowMessageOnUi(s, text);
        return;
    }
    bool written = false;
    if (frame.leaf && frame.picture) {
        const auto path = PathFromUtf8(BatchFileName(batch.picture_dir, st.current_block,
                                                     st.current_frame, batch.export_format));
        written = WritePictureFile(path, batch.export_format, *frame.picture,
                                   frame.info.pixel_class, LeafTopLevel(*frame.leaf, frame.info));
    }
    if (written) {
        ++batch.frames_done;
    } else {
        ++batch.frames_refused;
        batch_detail::ShowMessageOnUi(s, text::kExportFailed);
    }
    batch_detail::OnUi(s, [&] { RefreshProgressText(batch, progress); });
}

}  // namespace tavrel
