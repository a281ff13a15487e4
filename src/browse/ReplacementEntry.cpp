// The replacement entry of a picture: stored blocks kept where the picture still shows them.
#include "ReplacementEntry.h"

#include <algorithm>

#include "converter/StoredBlocks.h"

namespace tavrel {

Bytes ReplacementHeader(ByteView old_entry, std::int32_t header_length, std::int32_t width,
                        std::int32_t height) {
    // A damaged leaf shorter than its header contributes what it has; the rest reads as zero.
    Bytes header(static_cast<std::size_t>(header_length), 0);
    std::copy_n(old_entry.begin(), std::min(old_entry.size(), header.size()), header.begin());
    header[2] = static_cast<std::uint8_t>((SizeExponent(height) << 4) | SizeExponent(width));
    return header;
}

ReplacementEntry UnchangedWhenSame(ReplacementEntry entry, ByteView old_entry,
                                   const TextureInfo& info) {
    if (entry.unchanged) return entry;
    if (static_cast<std::int64_t>(old_entry.size()) != info.entry_size ||
        entry.bytes.size() < old_entry.size() ||
        !std::equal(old_entry.begin(), old_entry.end(), entry.bytes.begin())) {
        return entry;
    }
    entry.unchanged = true;
    entry.bytes = Bytes{};
    return entry;
}

std::int64_t ChainBytes(ByteView old_entry, std::int32_t width, std::int32_t height, PixelClass c,
                        ChainLevels levels) {
    const std::int64_t top = TopLevelDataSize(width, height, c);
    if (levels == ChainLevels::TopOnly) return top;
    // Every level as whole blocks, so that no level is cut inside a block. A level count of
    // 0 gives a chain shorter than the top level the header declares: store the top level in
    // any case.
    return std::max(WholeBlockChainSize(width, height, LevelCount(old_entry), c), top);
}

Result<ReplacementEntry, ImportError> BuildReplacementEntry(
    const Session& s, const EncodeOptions& options, ByteView old_entry, const TextureInfo& info,
    const Picture& picture, ChainLevels levels, const StoredBlockMatch* match) {
    ReplacementEntry result;
    result.bytes = ReplacementHeader(old_entry, info.header_length, picture.width, picture.height);
    const PixelClass c = info.pixel_class;
    if (!Traits(c).block_compressed) {
        result.bytes.insert(result.bytes.end(), picture.pixels.begin(), picture.pixels.end());
    } else {
        // The external converter is asked for the level count the entry declares either way.
        const std::int64_t n = ChainBytes(old_entry, picture.width, picture.height, c, levels);
        auto chain = EncodeKeepingStoredBlocks(s.program_dir, old_entry, info, picture,
                                               LevelCount(old_entry), n, options, match);
        if (!chain) return Fail(ImportError{ImportFailure::Encode, {}, chain.error()});
        result.blocks_kept = chain->blocks_kept;
        result.blocks_encoded = chain->blocks_encoded;
        if (chain->unchanged) {
            result.unchanged = true;
            result.bytes = Bytes{};
            return result;
        }
        chain->data.resize(static_cast<std::size_t>(n), 0);
        result.bytes.insert(result.bytes.end(), chain->data.begin(), chain->data.end());
    }
    // Re-encoded blocks can still come out as the bytes they replace.
    return UnchangedWhenSame(std::move(result), old_entry, info);
}

}  // namespace tavrel
