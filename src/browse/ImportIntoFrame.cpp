#include "browse/ImportIntoFrame.h"

#include <algorithm>

#include "browse/FrameAccess.h"
#include "browse/Messages.h"

namespace tavrel {

namespace {

constexpr std::int32_t kMaxSide = 32768;  // the largest side the size byte can express

bool PowerOfTwoSide(std::int32_t n) { return n > 0 && n <= kMaxSide && (n & (n - 1)) == 0; }

Failure<ImportError> Refuse(ImportFailure kind) { return Fail(ImportError{kind}); }

Bytes EntryHeader(ByteView old_entry, std::int32_t header_length) {
    // A damaged leaf shorter than its header contributes what it has; the rest reads as zero.
    Bytes header(static_cast<std::size_t>(header_length), 0);
    std::copy_n(old_entry.begin(), std::min(old_entry.size(), header.size()), header.begin());
    return header;
}

// The pixel data of the new entry: the picture itself, or its level chain encoded. The chain
// always holds at least the whole top level (a level count of 0, or a picture narrower than
// one block, would give less than the header declares).
Result<Bytes, ImportError> PixelData(const Session& s, const EncodeOptions& options,
                                     ByteView old_entry, PixelClass c, const Picture& picture) {
    if (!Traits(c).block_compressed) return picture.pixels;
    const int levels = LevelCount(old_entry);
    const std::int64_t n = std::max(LevelChainSize(picture.width, picture.height, levels, c),
                                    TopLevelDataSize(picture.width, picture.height, c));
    auto encoded = EncodeWithTexconv(s.program_dir, picture, levels, c, n, options);
    if (!encoded) return Fail(ImportError{ImportFailure::Encode, {}, encoded.error()});
    encoded->resize(static_cast<std::size_t>(n), 0);
    return std::move(*encoded);
}

}  // namespace

std::string ImportErrorText(const ImportError& error) {
    switch (error.kind) {
        case ImportFailure::NotAFrame: return text::kImportFormatFailed;
        case ImportFailure::Bitmap: return text::ForBitmapError(error.bitmap);
        case ImportFailure::NotPowerOfTwo: return text::kPortraitSize;
        case ImportFailure::Encode:
            return std::string(text::kEncodeFailed) + text::ForEncodeError(error.encode);
        case ImportFailure::Refused: return text::kImportFormatFailed;
    }
    return text::kImportFormatFailed;
}

Result<void, ImportError> ImportIntoFrame(const Session& s, BlockTree& tree, std::uint32_t frame,
                                          const std::filesystem::path& file, SizeRule rule,
                                          const EncodeOptions& options) {
    ResourceNode* leaf = FrameLeaf(tree, frame);
    if (!leaf) return Refuse(ImportFailure::NotAFrame);
    const TextureInfo info = ReadLeafTextureInfo(*leaf);
    const bool same_size = rule == SizeRule::SameAsFrame;
    auto picture = ReadReplacementBitmap(file, same_size ? std::optional(info.width) : std::nullopt,
                                         same_size ? std::optional(info.height) : std::nullopt);
    if (!picture) return Fail(ImportError{ImportFailure::Bitmap, picture.error()});
    // The size byte holds exponents only: any other side would promise bytes the entry lacks.
    if (!PowerOfTwoSide(picture->width) || !PowerOfTwoSide(picture->height)) {
        return Refuse(ImportFailure::NotPowerOfTwo);
    }
    const ByteView old_entry = LeafEntry(*leaf);
    auto pixels = PixelData(s, options, old_entry, info.pixel_class, *picture);
    if (!pixels) return Fail(pixels.error());
    Bytes entry = EntryHeader(old_entry, info.header_length);
    entry.insert(entry.end(), pixels->begin(), pixels->end());
    entry[2] = static_cast<std::uint8_t>((SizeExponent(picture->height) << 4) |
                                         SizeExponent(picture->width));
    if (!ReplaceFrameData(tree, tree.frames[frame - 1], entry)) {
        return Refuse(ImportFailure::Refused);
    }
    return {};
}

}  // namespace tavrel
