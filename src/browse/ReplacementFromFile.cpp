// The replacement entry of a picture file: DDS blocks taken as they are where they fit.
#include <algorithm>

#include "ReplacementEntry.h"

namespace tavrel {
namespace {

// The DDS levels one after the other, three-colour DXT1 blocks re-encoded.
Bytes LevelChain(const DdsImage& dds, std::uint32_t& reencoded) {
    Bytes chain;
    for (Bytes level : dds.levels) {
        if (dds.format == DdsFormat::Dxt1 && dds.three_colour_blocks > 0) {
            reencoded += ReencodeThreeColourBlocks(level);
        }
        chain.insert(chain.end(), level.begin(), level.end());
    }
    return chain;
}

bool BlocksFit(const DdsImage& dds, const TextureInfo& info) {
    return info.pixel_class != PixelClass::Bgra32 && dds.format == DdsFormatOf(info.pixel_class) &&
           dds.width == info.width && dds.height == info.height;
}

}  // namespace

Result<ReplacementEntry, ImportError> BuildReplacementEntry(
    const Session& s, const EncodeOptions& options, ByteView old_entry, const TextureInfo& info,
    const PictureFileRead& read, ChainLevels levels, const StoredBlockMatch* match) {
    if (!read.dds || !BlocksFit(*read.dds, info)) {
        return BuildReplacementEntry(s, options, old_entry, info, read.picture, levels, match);
    }
    std::uint32_t reencoded = 0;
    const Bytes chain = LevelChain(*read.dds, reencoded);
    const PixelClass c = info.pixel_class;
    // As many bytes as the import of a picture stores (the top level at least).
    const auto n =
        static_cast<std::size_t>(ChainBytes(old_entry, info.width, info.height, c, levels));
    ReplacementEntry entry;
    if (chain.size() >= n) {
        // The whole chain is in the file: nothing is encoded.
        entry.bytes = ReplacementHeader(old_entry, info.header_length, info.width, info.height);
        entry.bytes.insert(entry.bytes.end(), chain.begin(),
                           chain.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        // Levels the file lacks are built from its picture as today; the file's own levels
        // then take their places.
        auto built =
            BuildReplacementEntry(s, options, old_entry, info, read.picture, levels, match);
        // Every block of the file shows what the stored block shows: the stored entry stays.
        if (!built || built->unchanged) return built;
        entry = std::move(*built);
        std::copy(
            chain.begin(), chain.end(),
            entry.bytes.begin() + static_cast<std::ptrdiff_t>(info.header_length));  // chain < n
    }
    entry.reencoded_blocks = reencoded;
    // A file of the stored blocks (the tool's own DDS export) changes nothing.
    return UnchangedWhenSame(std::move(entry), old_entry, info);
}

}  // namespace tavrel
