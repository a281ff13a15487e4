#include "UiThread.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "picture/PictureFile.h"

namespace tavrel {

void ExportBatchFrame(Session& s, BatchState& batch, BatchProgress& progress) {
    BrowseState& st = s.state;
    bool written = false;
    if (ResourceNode* leaf = CurrentFrameLeaf(st)) {
        const TextureInfo info = ReadLeafTextureInfo(*leaf);
        if (const auto picture = DecodeLeaf(*leaf, info)) {
            const auto path = BatchFileName(batch.picture_dir, st.current_block, st.current_frame,
                                            batch.export_format);
            written = WritePictureFile(path, batch.export_format, *picture, info.pixel_class,
                                       LeafTopLevel(*leaf, info));
        }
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
