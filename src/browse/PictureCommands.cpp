// Import and Export of the picture shown.
#include <algorithm>
#include <cctype>

#include "browse/Browsing.h"
#include "browse/FrameAccess.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Messages.h"
#include "picture/BitmapFile.h"

namespace tavrel {

bool AskAndImportCurrentFrame(Session& s, SizeRule rule) {
    BrowseState& st = s.state;
    if (!CurrentFrameLeaf(st)) {
        s.ui->ShowMessage(text::kImportFormatFailed);
        return false;
    }
    if (RefuseChangeOfReadOnlyArchive(s)) return false;
    const auto path = s.ui->AskOpenBitmap();
    if (!path) return false;
    auto imported = ImportIntoFrame(s, st.tree, st.current_frame, *path, rule, s.encode_options);
    if (!imported) {
        s.ui->ShowMessage(ImportErrorText(imported.error()));
        return false;
    }
    return true;
}

void ShowImportedFrame(Session& s) {
    ShowCurrentFrame(s);
    s.state.save_enabled = true;
    s.state.restore_enabled = true;
}

void ImportPicture(Session& s) {
    if (CommandsHeldOff(s)) return;
    if (AskAndImportCurrentFrame(s, SizeRule::SameAsFrame)) ShowImportedFrame(s);
}

namespace {

// The save dialog's name with ".bmp" appended unless its extension already is bmp (any case).
std::filesystem::path WithBitmapExtension(std::filesystem::path path) {
    std::string ext = path.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (ext != "bmp") path += ".bmp";
    return path;
}

}  // namespace

void ExportPicture(Session& s) {
    if (CommandsHeldOff(s)) return;
    ResourceNode* leaf = CurrentFrameLeaf(s.state);
    if (!leaf) {
        s.ui->ShowMessage(text::kUnknownPicture);
        return;
    }
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const std::optional<Picture> picture = DecodeLeaf(*leaf, info);
    const auto chosen = s.ui->AskSaveBitmap();
    if (!chosen) return;
    if (!picture || !WriteBitmapFile(WithBitmapExtension(*chosen), *picture)) {
        s.ui->ShowMessage(text::kExportFailed);
    }
}

}  // namespace tavrel
