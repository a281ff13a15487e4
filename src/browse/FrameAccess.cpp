/*
 * Finds a block's frame leaves by 1-based frame number, clamps their entries to the bytes actually
 * held, and decodes them into pictures after a size check.
 */
#include "browse/FrameAccess.h"

#include <algorithm>

#include "texture/TextureDecoder.h"

namespace tavrel {

// Frame 0, a frame past the list, or a node that is not a FrameLeaf gives null.
ResourceNode* FrameLeaf(BlockTree& tree, std::uint32_t frame) {
    if (frame == 0 || frame > tree.frames.size()) return nullptr;
    ResourceNode* node = FindFrameNode(tree, tree.frames[frame - 1]);
    if (!node || node->kind != NodeKind::FrameLeaf) return nullptr;
    return node;
}

ResourceNode* CurrentFrameLeaf(BrowseState& state) {
    return FrameLeaf(state.tree, state.current_frame);
}

ByteView LeafEntry(const ResourceNode& leaf) {
    // The leaf's declared size is capped at the bytes it holds, so a declared size over the data
    // never reads past it.
    const std::size_t n = std::min<std::size_t>(leaf.size, leaf.data.size());
    return ByteView(leaf.data.data(), n);
}

ByteView EntryTopLevel(ByteView entry, const TextureInfo& info) {
    const auto header = static_cast<std::size_t>(info.header_length);
    // An entry no longer than its header has no top level and gives an empty view.
    if (entry.size() <= header) return {};
    return entry.subspan(header);
}

ByteView LeafTopLevel(const ResourceNode& leaf, const TextureInfo& info) {
    return EntryTopLevel(LeafEntry(leaf), info);
}

Result<void, FrameDecodeError> DecodeEntryInto(ByteView entry, const TextureInfo& info,
                                               Picture& picture) {
    // The product is taken in 64 bits, so 8192x8192 gives 268435456 bytes without overflow, and a
    // picture over kMaxPictureBytes is refused before decoding.
    const std::int64_t bytes = static_cast<std::int64_t>(info.width) * info.height * 4;
    if (bytes > kMaxPictureBytes) return Fail(FrameDecodeError::TooLarge);
    // A damaged header declaring a large picture over a few bytes is not decoded.
    if (!DecodeTextureInto(entry, info, picture)) return Fail(FrameDecodeError::Refused);
    return {};
}

Result<Picture, FrameDecodeError> DecodeLeaf(const ResourceNode& leaf, const TextureInfo& info) {
    return DecodeEntry(LeafEntry(leaf), info);
}

Result<Picture, FrameDecodeError> DecodeEntry(ByteView entry, const TextureInfo& info) {
    Picture picture;
    return DecodeEntryInto(entry, info, picture).transform([&] { return std::move(picture); });
}

}  // namespace tavrel
