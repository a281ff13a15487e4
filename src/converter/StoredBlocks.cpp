#include "converter/StoredBlocks.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "converter/ExternalConverter.h"
#include "texture/TextureDecoder.h"

namespace tavrel {
namespace {

std::size_t BlockBytes(PixelClass c) { return c == PixelClass::Dxt1 ? 8 : 16; }

ByteView StoredTopLevel(ByteView stored_entry, const TextureInfo& stored) {
    return stored_entry.subspan(static_cast<std::size_t>(stored.header_length),
                                static_cast<std::size_t>(TopLevelDataSize(
                                    stored.width, stored.height, stored.pixel_class)));
}

// The bytes of a pixel pair that take part in a comparison: blue, green and red always,
// alpha only where the entry stores it. Built from bytes, so it fits any byte order.
std::uint64_t PairMask(bool with_alpha) {
    const std::uint8_t a = with_alpha ? 0xFF : 0x00;
    const std::uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, a, 0xFF, 0xFF, 0xFF, a};
    std::uint64_t mask = 0;
    std::memcpy(&mask, bytes, sizeof mask);
    return mask;
}

// True when the `n` bytes (whole pixel pairs) at `a` and `b` agree in every byte of `mask`.
bool SamePixels(const std::uint8_t* a, const std::uint8_t* b, std::size_t n, std::uint64_t mask) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    return (differ & mask) == 0;
}

// The picture's rows y0 .. y0 + 3 against the decoded block row `decoded` (same stride),
// `n` bytes from byte `at` of each row.
// The bytes are compared whole first: that is the answer for Dxt5, and for Dxt1 whenever the
// picture's alpha is 255 as the decode's (an export, a 24-bit file).
bool SameRows(const Picture& picture, std::int32_t y0, const std::uint8_t* decoded,
              std::size_t stride, std::size_t at, std::size_t n, std::uint64_t mask) {
    for (std::int32_t y = 0; y < 4; ++y) {
        const std::uint8_t* a = picture.row(y0 + y) + at;
        const std::uint8_t* b = decoded + y * stride + at;
        if (std::memcmp(a, b, n) != 0 && (mask == ~std::uint64_t{0} || !SamePixels(a, b, n, mask)))
            return false;
    }
    return true;
}

}  // namespace

// Each row of stored blocks is decoded by the export's own decoder into one small buffer and
// compared there with the picture's four rows: a row the picture shows unchanged costs one
// pass over it, only a row that differs is compared block by block.
StoredBlockMatch MatchStoredBlocks(ByteView stored_entry, const TextureInfo& stored,
                                   const Picture& picture) {
    StoredBlockMatch match;
    const PixelClass c = stored.pixel_class;
    if (c == PixelClass::Bgra32) return match;
    if (stored.width != picture.width || stored.height != picture.height) return match;
    if (stored.width < 4 || stored.height < 4 || stored.width % 4 != 0 || stored.height % 4 != 0)
        return match;
    if (static_cast<std::int64_t>(stored_entry.size()) < stored.entry_size) return match;
    if (picture.pixels.size() <
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return match;
    const ByteView top = StoredTopLevel(stored_entry, stored);
    const auto columns = static_cast<std::size_t>(picture.width / 4);
    const auto rows = static_cast<std::size_t>(picture.height / 4);
    const std::size_t row_bytes = columns * BlockBytes(c);
    if (top.size() < rows * row_bytes) return match;
    const std::uint64_t mask = PairMask(c == PixelClass::Dxt5);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 4;
    std::vector<std::uint8_t> decoded(stride * 4);
    match.keep.assign(columns * rows, false);
    for (std::size_t by = 0; by < rows; ++by) {
        const ByteView blocks = top.subspan(by * row_bytes, row_bytes);
        if (c == PixelClass::Dxt1) {
            DecodeDxt1Blocks(decoded.data(), blocks, picture.width, 4);
        } else {
            DecodeBlocks(decoded.data(), blocks, picture.width, 4, AlphaMode::InterpolatedAlpha);
        }
        const auto y0 = static_cast<std::int32_t>(by * 4);
        const auto first = match.keep.begin() + static_cast<std::ptrdiff_t>(by * columns);
        if (SameRows(picture, y0, decoded.data(), stride, 0, stride, mask)) {
            std::fill(first, first + static_cast<std::ptrdiff_t>(columns), true);
            match.kept += static_cast<std::int64_t>(columns);
            continue;
        }
        for (std::size_t bx = 0; bx < columns; ++bx) {
            if (SameRows(picture, y0, decoded.data(), stride, bx * 16, 16, mask)) {
                first[static_cast<std::ptrdiff_t>(bx)] = true;
                ++match.kept;
            }
        }
    }
    return match;
}

namespace {

// Copies every kept block of the stored top level over `top` (the same layout).
void CopyKeptBlocks(ByteView stored_top, const std::vector<bool>& keep, std::size_t block_bytes,
                    std::uint8_t* top) {
    for (std::size_t i = 0; i < keep.size(); ++i) {
        if (keep[i])
            std::memcpy(top + i * block_bytes, stored_top.data() + i * block_bytes, block_bytes);
    }
}

// Built-in route: only the blocks that changed are encoded; the lower levels come from the
// picture as EncodeLevelChain makes them.
Bytes BuiltInChain(ByteView stored_top, const std::vector<bool>& keep, PixelClass c,
                   const Picture& picture, std::int64_t n, const EncodeOptions& options) {
    Bytes chain(stored_top.begin(), stored_top.end());
    EncodeBlocksExcept(picture, c, keep, chain, options);
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    if (limit > chain.size()) {
        const Bytes lower = EncodeLevelChain(
            HalvePicture(picture), c, static_cast<std::int64_t>(limit - chain.size()), options);
        chain.insert(chain.end(), lower.begin(), lower.end());
    }
    chain.resize(limit, 0);
    return chain;
}

}  // namespace

Result<KeptBlocksChain, EncodeError> EncodeKeepingStoredBlocks(
    const std::filesystem::path& program_dir, ByteView stored_entry, const TextureInfo& stored,
    const Picture& picture, int levels, std::int64_t n, const EncodeOptions& options,
    const StoredBlockMatch* matched) {
    KeptBlocksChain result;
    const PixelClass c = stored.pixel_class;
    std::optional<StoredBlockMatch> own;
    if (!matched) matched = &own.emplace(MatchStoredBlocks(stored_entry, stored, picture));
    const std::vector<bool>& keep = matched->keep;
    const std::int64_t kept = matched->kept;
    const std::int64_t blocks =
        keep.empty() ? std::int64_t{(picture.width + 3) / 4} * ((picture.height + 3) / 4)
                     : static_cast<std::int64_t>(keep.size());
    result.blocks_kept = kept;
    result.blocks_encoded = blocks - kept;
    if (!keep.empty() && kept == blocks) {
        result.unchanged = true;
        return result;
    }
    const ByteView stored_top = keep.empty() ? ByteView{} : StoredTopLevel(stored_entry, stored);
    if (kept == 0 || HasExternalConverter(program_dir) ||
        n < static_cast<std::int64_t>(stored_top.size())) {
        auto encoded = EncodeWithTexconv(program_dir, picture, levels, c, n, options);
        if (!encoded) return Fail(encoded.error());
        result.data = std::move(*encoded);
        if (kept > 0 && result.data.size() >= stored_top.size()) {
            CopyKeptBlocks(stored_top, keep, BlockBytes(c), result.data.data());
        } else {
            result.blocks_kept = 0;
            result.blocks_encoded = blocks;
        }
        return result;
    }
    result.data = BuiltInChain(stored_top, keep, c, picture, n, options);
    return result;
}

}  // namespace tavrel
