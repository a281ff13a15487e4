/*
 * Re-encodes a picture into a DXT texture while keeping the stored texture's top-level blocks
 * whose pixels did not change. MatchStoredBlocks decodes the stored entry and compares each 4 x 4
 * block with the new picture, giving one keep flag per block in row order.
 * EncodeKeepingStoredBlocks then either runs the converter and copies the kept blocks over its top
 * level, or builds the chain itself from the stored top level, encoding only the changed blocks
 * and appending lower levels.
 */
#include "picture/StoredBlocks.h"

#include <algorithm>
#include <cstring>

#include "picture/TextureDecoder.h"

namespace tavrel {
namespace {

// DXT1 blocks take 8 bytes; every other class reaching here takes 16.
std::size_t BlockBytes(PixelClass c) { return c == PixelClass::Dxt1 ? 8 : 16; }

// Compares bytes 0 to 2 of four 4-byte pixels, leaving byte 3 of each (alpha) out.
bool SameColours(const std::uint8_t* a, const std::uint8_t* b) {
    for (int x = 0; x < 4; ++x) {
        if (a[4 * x] != b[4 * x] || a[4 * x + 1] != b[4 * x + 1] || a[4 * x + 2] != b[4 * x + 2])
            return false;
    }
    return true;
}

// The 4 x 4 pixels of block (bx, by) are the same in both pictures.
bool SameBlock(const Picture& a, const Picture& b, std::int32_t bx, std::int32_t by,
               bool with_alpha) {
    // A block column is 4 pixels of 4 bytes, so block bx starts 16 * bx bytes into each row.
    const std::size_t at = static_cast<std::size_t>(bx) * 16;
    for (std::int32_t y = by * 4; y < by * 4 + 4; ++y) {
        const std::uint8_t* pa = a.row(y) + at;
        const std::uint8_t* pb = b.row(y) + at;
        // DXT5 stores alpha, so all 16 bytes must match; otherwise only the colour bytes count.
        if (with_alpha ? std::memcmp(pa, pb, 16) != 0 : !SameColours(pa, pb)) return false;
    }
    return true;
}

ByteView StoredTopLevel(ByteView stored_entry, const TextureInfo& stored) {
    // The top level starts right after the header and is TopLevelDataSize bytes long.
    return stored_entry.subspan(static_cast<std::size_t>(stored.header_length),
                                static_cast<std::size_t>(TopLevelDataSize(
                                    stored.width, stored.height, stored.pixel_class)));
}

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
    // A negative n is taken as 0; the chain is then cut or zero-padded to exactly n bytes.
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

std::vector<bool> MatchStoredBlocks(ByteView stored_entry, const TextureInfo& stored,
                                    const Picture& picture) {
    // An uncompressed texture has no blocks to keep.
    if (stored.pixel_class == PixelClass::Bgra32) return {};
    if (stored.width != picture.width || stored.height != picture.height) return {};
    // Only whole blocks are compared: 10 x 8 is refused, since 10 % 4 != 0.
    if (stored.width < 4 || stored.height < 4 || stored.width % 4 != 0 || stored.height % 4 != 0)
        return {};
    if (static_cast<std::int64_t>(stored_entry.size()) < stored.entry_size) return {};
    if (picture.pixels.size() <
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4)
        return {};
    const Picture decoded = DecodeTexture(stored_entry, stored);
    if (decoded.empty()) return {};
    const std::int32_t columns = picture.width / 4;
    const std::int32_t rows = picture.height / 4;
    const bool with_alpha = stored.pixel_class == PixelClass::Dxt5;
    std::vector<bool> keep(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    for (std::int32_t by = 0; by < rows; ++by) {
        for (std::int32_t bx = 0; bx < columns; ++bx) {
            keep[static_cast<std::size_t>(by) * columns + bx] =
                SameBlock(picture, decoded, bx, by, with_alpha);
        }
    }
    return keep;
}

Result<KeptBlocksChain, EncodeError> EncodeKeepingStoredBlocks(
    const std::filesystem::path& program_dir, ByteView stored_entry, const TextureInfo& stored,
    const Picture& picture, int levels, std::int64_t n, const EncodeOptions& options) {
    KeptBlocksChain result;
    const PixelClass c = stored.pixel_class;
    const std::vector<bool> keep = MatchStoredBlocks(stored_entry, stored, picture);
    // Without a match the block count rounds each side up: 10 x 6 gives 3 * 2 = 6 blocks, all
    // encoded.
    const auto kept = static_cast<std::int64_t>(std::count(keep.begin(), keep.end(), true));
    const std::int64_t blocks =
        keep.empty() ? std::int64_t{(picture.width + 3) / 4} * ((picture.height + 3) / 4)
                     : static_cast<std::int64_t>(keep.size());
    result.blocks_kept = kept;
    result.blocks_encoded = blocks - kept;
    // Every block matches: nothing is encoded and result.data stays empty.
    if (!keep.empty() && kept == blocks) {
        result.unchanged = true;
        return result;
    }
    const ByteView stored_top = keep.empty() ? ByteView{} : StoredTopLevel(stored_entry, stored);
    // The converter route is taken when nothing is kept, when an external converter is present, or
    // when n cannot hold the stored top level.
    if (kept == 0 || HasExternalConverter(program_dir) ||
        n < static_cast<std::int64_t>(stored_top.size())) {
        auto encoded = EncodeWithTexconv(program_dir, picture, levels, c, n, options);
        if (!encoded) return Fail(encoded.error());
        result.data = std::move(*encoded);
        // Kept blocks are copied in only if the output holds the whole top level; otherwise the
        // counts report every block as encoded.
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
