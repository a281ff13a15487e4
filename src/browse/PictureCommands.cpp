// Import and Export of the picture shown.
#include <cstdio>

#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel {

void ReportReencodedBlocks(Session& s, std::uint32_t count) {
    if (count == 0) return;
    char message[160];
    std::snprintf(message, sizeof message, text::kThreeColourReencodedFormat, count);
    s.ui->ShowMessage(message);
}

ImportOutcome ImportPicture(Session& s) {
    if (CommandsHeldOff(s)) return ImportOutcome::Refused;
    BrowseState& st = s.state;
    ResourceNode* leaf = CurrentFrameLeaf(st);
    if (!leaf) {
        s.ui->ShowMessage(text::kImportFormatFailed);
        return ImportOutcome::Refused;
    }
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const auto path = s.ui->AskOpenBitmap();
    if (!path) return ImportOutcome::Refused;
    const PictureFileRead read = ReadPictureFile(*path, info.width, info.height);
    if (read.outcome != BitmapOutcome::Success) {
        s.ui->ShowMessage(BitmapOutcomeMessage(read.outcome));
        return ImportOutcome::Refused;
    }
    const ReplacementEntry entry = BuildReplacementEntry(s, s.encode_options, LeafEntry(*leaf), info, read);
    if (!entry.ok) {
        s.ui->ShowMessage(entry.error);
        return ImportOutcome::Refused;
    }
    if (entry.unchanged) return ImportOutcome::Unchanged;
    ReplaceFrameData(st.tree, st.tree.frames[st.current_frame - 1], entry.bytes);
    ShowCurrentFrame(s);
    st.save_enabled = true;
    st.restore_enabled = true;
    ReportReencodedBlocks(s, entry.reencoded_blocks);
    return ImportOutcome::Replaced;
}

void ExportPicture(Session& s) {
    if (CommandsHeldOff(s)) return;
    ResourceNode* leaf = CurrentFrameLeaf(s.state);
    if (!leaf) {
        s.ui->ShowMessage(text::kUnknownPicture);
        return;
    }
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const std::optional<Picture> picture = DecodeLeaf(*leaf, info);
    const auto chosen = s.ui->AskSavePicture();
    if (!chosen) return;
    // A name without the chosen format's extension gets it: "a" and "a.png" become "a.bmp"
    // and "a.png.bmp" with the BMP filter, "a.png" stays with the PNG filter.
    const std::filesystem::path path = WithPictureExtension(chosen->path, chosen->format);
    if (!picture || !WritePictureFile(path, chosen->format, *picture, info.pixel_class,
                                      LeafTopLevel(*leaf, info))) {
        s.ui->ShowMessage(text::kExportFailed);
    }
}

}  // namespace tavrel
