// Import and Export of the picture shown.
#include <cstdio>

#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"

namespace tavrel {

namespace {

// Imports `path` into the current frame under `rule`, after the checks every import makes.
ImportOutcome ImportFileIntoCurrentFrame(Session& s, const std::filesystem::path& path,
                                         SizeRule rule, std::uint32_t* reencoded_blocks) {
    BrowseState& st = s.state;
    auto imported = ImportIntoFrame(s, st.tree, st.current_frame, path, rule, s.encode_options);
    if (!imported) {
        s.ui->ShowMessage(ImportErrorText(imported.error()));
        return ImportOutcome::Refused;
    }
    if (imported->unchanged) return ImportOutcome::Unchanged;
    if (reencoded_blocks) *reencoded_blocks = imported->reencoded_blocks;
    return ImportOutcome::Replaced;
}

// After a replacement of the current frame: shows it and enables Save and Restore.
void ShowImportedFrame(Session& s) {
    ShowCurrentFrame(s);
    s.state.save_enabled = true;
    s.state.restore_enabled = true;
}

// Shows kThreeColourReencodedFormat with `count` when it is not 0.
void ReportReencodedBlocks(Session& s, std::uint32_t count) {
    if (count == 0) return;
    char message[160];
    std::snprintf(message, sizeof message, text::kThreeColourReencodedFormat, count);
    s.ui->ShowMessage(message);
}

}  // namespace

bool CanImportPicture(Session& s, SizeRule rule) {
    if (CommandsHeldOff(s)) return false;
    if (rule == SizeRule::AnyPowerOfTwo && !s.state.portrait_import_enabled) return false;
    if (!CurrentFrameLeaf(s.state)) {
        s.ui->ShowMessage(text::kImportFormatFailed);
        return false;
    }
    return !RefuseChangeOfReadOnlyArchive(s);
}

ImportOutcome ImportPicture(Session& s, const std::filesystem::path& path, SizeRule rule) {
    if (!CanImportPicture(s, rule)) return ImportOutcome::Refused;
    std::uint32_t reencoded = 0;
    const ImportOutcome outcome = ImportFileIntoCurrentFrame(s, path, rule, &reencoded);
    if (outcome != ImportOutcome::Replaced) return outcome;
    if (rule == SizeRule::AnyPowerOfTwo) DumpReplacedPortrait(s);
    ShowImportedFrame(s);
    ReportReencodedBlocks(s, reencoded);
    return outcome;
}

void ExportPicture(Session& s) {
    if (CommandsHeldOff(s)) return;
    ResourceNode* leaf = CurrentFrameLeaf(s.state);
    if (!leaf) {
        s.ui->ShowMessage(text::kUnknownPicture);
        return;
    }
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const auto picture = DecodeLeaf(*leaf, info);
    const auto chosen = s.ui->AskSavePicture();
    if (!chosen) return;
    // A name without the chosen format's extension gets it: "a" and "a.png" become "a.bmp"
    // and "a.png.bmp" with the BMP filter, "a.png" stays with the PNG filter.
    const std::filesystem::path path = WithPictureExtension(chosen->path, chosen->format);
    RemoveStalePictureSideFiles(path.parent_path());
    if (!picture) {
        s.ui->ShowMessage(text::kExportFailed);
        return;
    }
    const Result<void, PictureFileError> written = WritePictureFile(
        path, chosen->format, *picture, info.pixel_class, LeafTopLevel(*leaf, info));
    // The failure's first line, then why the file could not be written.
    if (!written) s.ui->ShowMessage(text::ExportFailedText(written.error()));
}

}  // namespace tavrel
