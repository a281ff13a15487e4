#include "browse/ImportIntoFrame.h"

#include <algorithm>
#include <cstdio>

#include "ReplacementEntry.h"
#include "browse/FrameAccess.h"
#include "browse/Messages.h"
#include "converter/ExternalConverter.h"
#include "texture/TextureDecoder.h"

namespace tavrel {

namespace {

constexpr std::int32_t kMaxSide = 32768;  // the largest side the size byte can express

bool PowerOfTwoSide(std::int32_t n) { return n > 0 && n <= kMaxSide && (n & (n - 1)) == 0; }

Failure<ImportError> Refuse(ImportFailure kind) { return Fail(ImportError{kind}); }

// A block-compressed frame of this picture's size would hold no whole 4x4 block.
bool TooSmallForBlocks(PixelClass c, const Picture& picture) {
    return Traits(c).block_compressed && (picture.width < 4 || picture.height < 4);
}

// The picture is the frame's own decode (blue, green, red, and alpha where the class keeps
// it): the export of a frame too small for blocks, imported back.
bool ShowsStoredFrame(ByteView entry, const TextureInfo& info, const Picture& picture) {
    if (picture.width != info.width || picture.height != info.height) return false;
    const Picture shown = DecodeTexture(entry, info);
    if (shown.pixels.size() != picture.pixels.size()) return false;
    const bool alpha = info.pixel_class != PixelClass::Dxt1;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
        if ((alpha || i % 4 != 3) && shown.pixels[i] != picture.pixels[i]) return false;
    }
    return true;
}

std::string SizeNeeded(const ImportError& error) {
    char text[96];
    std::snprintf(text, sizeof text, text::kSizeNeededFormat, error.frame_width,
                  error.frame_height);
    return text;
}

}  // namespace

std::string ImportErrorText(const ImportError& error) {
    switch (error.kind) {
        case ImportFailure::NotAFrame:
            return text::kImportFormatFailed;
        case ImportFailure::PictureFile:
            if (error.picture_file == PictureFileError::SizeMismatch && error.frame_width > 0)
                return text::ForPictureFileError(error.picture_file) + SizeNeeded(error);
            return text::ForPictureFileError(error.picture_file);
        case ImportFailure::TooSmallForBlocks:
            return text::kBlockSideTooSmall;
        case ImportFailure::NotPowerOfTwo:
            return text::kPortraitSize;
        case ImportFailure::Encode:
            return std::string(text::kEncodeFailed) + text::ForEncodeError(error.encode);
        case ImportFailure::Refused:
            return text::kImportFormatFailed;
    }
    return text::kImportFormatFailed;
}

Result<FrameEntry, ImportError> BuildFrameImport(const Session& s, ResourceNode& leaf,
                                                 const std::filesystem::path& file, SizeRule rule,
                                                 const EncodeOptions& options) {
    const TextureInfo info = ReadLeafTextureInfo(leaf);
    const bool same_size = rule == SizeRule::SameAsFrame;
    auto read = ReadPictureFile(file, same_size ? std::optional(info.width) : std::nullopt,
                                same_size ? std::optional(info.height) : std::nullopt);
    if (!read) {
        return Fail(ImportError{ImportFailure::PictureFile, read.error(), EncodeError::NoOutput,
                                info.width, info.height});
    }
    // The size byte holds exponents only: any other side would promise bytes the entry lacks.
    if (!PowerOfTwoSide(read->picture.width) || !PowerOfTwoSide(read->picture.height)) {
        return Refuse(ImportFailure::NotPowerOfTwo);
    }
    const ByteView old_entry = LeafEntry(leaf);
    const bool too_small = TooSmallForBlocks(info.pixel_class, read->picture);
    if (too_small && !read->dds) {
        if (ShowsStoredFrame(old_entry, info, read->picture)) return FrameEntry{{}, {true, 0}};
        return Refuse(ImportFailure::TooSmallForBlocks);
    }
    std::optional<StoredBlockMatch> match;
    if (!read->dds && Traits(info.pixel_class).block_compressed)
        match = MatchStoredBlocks(old_entry, info, read->picture);
    // A frame of its own size is shown right after the import by every caller, which cuts it
    // to its top level; the forced portrait import first records the whole entry it stored.
    const ChainLevels levels =
        rule == SizeRule::SameAsFrame ? ChainLevels::TopOnly : ChainLevels::All;
    auto entry = BuildReplacementEntry(s, options, old_entry, info, *read, levels,
                                       match ? &*match : nullptr);
    if (!entry) return Fail(entry.error());
    if (entry->unchanged) return FrameEntry{{}, {true, 0}};
    // A DDS file of such a size is refused unless it holds the stored blocks (above).
    if (too_small) return Refuse(ImportFailure::TooSmallForBlocks);
    return FrameEntry{std::move(entry->bytes), {false, entry->reencoded_blocks}};
}

Result<FrameImport, ImportError> ImportIntoFrame(const Session& s, BlockTree& tree,
                                                 std::uint32_t frame,
                                                 const std::filesystem::path& file, SizeRule rule,
                                                 const EncodeOptions& options) {
    ResourceNode* leaf = FrameLeaf(tree, frame);
    if (!leaf) return Refuse(ImportFailure::NotAFrame);
    return BuildFrameImport(s, *leaf, file, rule, options).and_then([&](FrameEntry entry) {
        return PlaceFrameImport(tree, frame, std::move(entry));
    });
}

Result<FrameImport, ImportError> PlaceFrameImport(BlockTree& tree, std::uint32_t frame,
                                                  FrameEntry entry) {
    if (entry.outcome.unchanged) return entry.outcome;
    if (!FrameLeaf(tree, frame) || !ReplaceFrameData(tree, tree.frames[frame - 1], entry.bytes)) {
        return Refuse(ImportFailure::Refused);
    }
    return entry.outcome;
}

}  // namespace tavrel
