#include "browse/FrameAccess.h"

#include <algorithm>
#include <string>

#include "browse/Messages.h"
#include "picture/TextureDecoder.h"
#include "picture/StoredBlocks.h"
#include "picture/TextureEncoder.h"

namespace tavrel {

ResourceNode* CurrentFrameLeaf(BrowseState& state) {
    const std::uint32_t frame = state.current_frame;
    if (frame == 0 || frame > state.tree.frames.size()) return nullptr;
    ResourceNode* node = FindFrameNode(state.tree, state.tree.frames[frame - 1]);
    if (!node || node->kind != NodeKind::FrameLeaf) return nullptr;
    return node;
}

ByteView LeafEntry(const ResourceNode& leaf) {
    const std::size_t n = std::min<std::size_t>(leaf.size, leaf.data.size());
    return ByteView(leaf.data.data(), n);
}

ByteView LeafTopLevel(const ResourceNode& leaf, const TextureInfo& info) {
    const ByteView entry = LeafEntry(leaf);
    const auto header = static_cast<std::size_t>(info.header_length);
    if (entry.size() <= header) return {};
    return entry.subspan(header);
}

std::optional<Picture> DecodeLeaf(const ResourceNode& leaf, const TextureInfo& info) {
    const std::int64_t bytes = static_cast<std::int64_t>(info.width) * info.height * 4;
    if (bytes > kMaxPictureBytes) return std::nullopt;
    // A damaged header declaring a large picture over a few bytes is not decoded.
    if (!CanDecodeTexture(LeafEntry(leaf), info)) return std::nullopt;
    return DecodeTexture(LeafEntry(leaf), info);
}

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
    if (!entry.ok || entry.unchanged) return entry;
    if (static_cast<std::int64_t>(old_entry.size()) != info.entry_size ||
        entry.bytes.size() < old_entry.size() ||
        !std::equal(old_entry.begin(), old_entry.end(), entry.bytes.begin())) {
        return entry;
    }
    entry.unchanged = true;
    entry.bytes.assign(old_entry.begin(), old_entry.end());
    return entry;
}

namespace {

ReplacementEntry Unchanged(ReplacementEntry result, ByteView old_entry) {
    result.ok = true;
    result.unchanged = true;
    result.bytes.assign(old_entry.begin(), old_entry.end());
    return result;
}

}  // namespace

ReplacementEntry BuildReplacementEntry(const Session& s, const EncodeOptions& options,
                                       ByteView old_entry,
                                       const TextureInfo& info, const Picture& picture) {
    ReplacementEntry result;
    result.bytes = ReplacementHeader(old_entry, info.header_length, picture.width, picture.height);
    const PixelClass c = info.pixel_class;
    if (c == PixelClass::Bgra32) {
        result.bytes.insert(result.bytes.end(), picture.pixels.begin(), picture.pixels.end());
    } else {
        const int levels = LevelCount(old_entry);
        // A level count of 0, or a picture narrower than one block, gives a chain shorter than
        // the top level the header declares: store the top level in any case.
        const std::int64_t n = std::max(LevelChainSize(picture.width, picture.height, levels, c),
                                        TopLevelDataSize(picture.width, picture.height, c));
        StoredBlocksResult encoded =
            EncodeKeepingStoredBlocks(s.program_dir, old_entry, info, picture, levels, n, options);
        if (!encoded.encoded.ok) {
            result.error = std::string(text::kEncodeFailed) + encoded.encoded.error;
            return result;
        }
        result.blocks_kept = encoded.blocks_kept;
        result.blocks_encoded = encoded.blocks_encoded;
        if (encoded.unchanged) return Unchanged(std::move(result), old_entry);
        encoded.encoded.data.resize(static_cast<std::size_t>(n), 0);
        result.bytes.insert(result.bytes.end(), encoded.encoded.data.begin(),
                            encoded.encoded.data.end());
    }
    result.ok = true;
    // Re-encoded blocks can still come out as the bytes they replace.
    return UnchangedWhenSame(std::move(result), old_entry, info);
}

}  // namespace tavrel
