#include <algorithm>
#include <cstdio>

#include "UiThread.h"
#include "batch/BatchState.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "format/Utf8Path.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel {

namespace {

// Decodes the frame and writes it in the batch's format. A whole Bgra32 top level is the
// picture itself: as a BMP file it is written from the leaf without a copy.
bool WriteFrame(const ResourceNode& leaf, const TextureInfo& info,
                const std::filesystem::path& path, PictureFileFormat format, std::uint64_t bytes) {
    const ByteView top = LeafTopLevel(leaf, info);
    if (format == PictureFileFormat::Bmp && info.pixel_class == PixelClass::Bgra32 &&
        top.size() == bytes && bytes > 0) {
        return WriteBitmapFile(path, info.width, info.height, top);
    }
    const auto picture = DecodeLeaf(leaf, info);
    return picture && WritePictureFile(path, format, *picture, info.pixel_class, top);
}

}  // namespace

void ExportBatchFrame(Session& s, BatchState& batch, BatchProgress& progress) {
    BrowseState& st = s.state;
    bool written = false;
    if (ResourceNode* leaf = CurrentFrameLeaf(st)) {
        const TextureInfo info = ReadLeafTextureInfo(*leaf);
        const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(info.width, 0)) *
                                    static_cast<std::uint64_t>(std::max(info.height, 0)) * 4;
        if (s.decoded_bytes + bytes > batch.decode_limit) {
            batch.limit_reached = true;
            char text[256];
            std::snprintf(text, sizeof text, text::kDecodeLimitFormat,
                          static_cast<unsigned long long>(batch.decode_limit));
            batch_detail::ShowMessageOnUi(s, text);
            return;
        }
        s.decoded_bytes += bytes;
        const auto path = PathFromUtf8(BatchFileName(batch.picture_dir, st.current_block,
                                                     st.current_frame, batch.export_format));
        written = WriteFrame(*leaf, info, path, batch.export_format, bytes);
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
