// The replacement entry of a picture file: DDS blocks taken as they are where they fit.
#include <algorithm>

#include "ReplacementEntry.h"

namespace tavrel {
namespace {

// The DDS levels one after the other, as far as the `n` bytes the entry stores reach, their
// three-colour DXT1 blocks re-encoded. Only the top level's are counted in `reencoded`: the
// lower levels are never written back with the frame.
Bytes LevelChain(const DdsImage& dds, std::size_t n, std::uint32_t& reencoded) {
    Bytes chain;
    const bool reencode = dds.format == DdsFormat::Dxt1 && !dds.four_colour_palette;
    for (std::size_t i = 0; i < dds.levels.size() && chain.size() < n; ++i) {
        Bytes level = dds.levels[i];
        if (reencode) {
            const std::uint32_t count = ReencodeThreeColourBlocks(level);
            if (i == 0) reencoded += count;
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
    const PixelClass c = info.pixel_class;
    // As many bytes as the import of a picture stores (the top level at least).
    const auto n =
        static_cast<std::size_t>(ChainBytes(old_entry, info.width, info.height, c, levels));
    std::uint32_t reencoded = 0;
    const Bytes chain = LevelChain(*read.dds, n, reencoded);
    ReplacementEntry entry;
    if (chain.size() >= n) {
        // The whole chain is in the file: nothing is encoded.
        entry.bytes = ReplacementHeader(old_entry, info.header_length, info.width, info.height);
        entry.bytes.insert(entry.bytes.end(), chain.begin(),
                           chain.begin() + static_cast<std::ptrdiff_t>(n));
    } else {
        // Levels the file lacks are built from its top picture, as for a plain picture file;
        // the file's own levels then take their places.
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
