#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/ResourceTree.h"
#include "browse/Session.h"
#include "format/TextureInfo.h"
#include "texture/Picture.h"

// Access to the frames of a block tree and to the current frame of the browsing state.
namespace tavrel {

// Largest picture the tool decodes (w * h * 4 bytes); a header promising more is treated as
// a picture that cannot be shown rather than an allocation of gigabytes.
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{1} << 30;

// The FrameLeaf of frame `frame` (1-based) of `tree`; nullptr when the frame number is out of
// range or its path names no FrameLeaf.
ResourceNode* FrameLeaf(BlockTree& tree, std::uint32_t frame);
// The same for `current_frame` of the browsing state's tree.
ResourceNode* CurrentFrameLeaf(BrowseState& state);
// The leaf's bytes as far as its `size` says (never beyond what it holds).
ByteView LeafEntry(const ResourceNode& leaf);
// The pixel data of the leaf's top level as stored (what its header declares, as far as the
// leaf holds it).
ByteView LeafTopLevel(const ResourceNode& leaf, const TextureInfo& info);
// Why a frame's entry was not decoded.
enum class FrameDecodeError {
    TooLarge,  // the picture would take more than kMaxPictureBytes
    Refused,   // CanDecodeTexture refuses the entry (a short entry of a large picture)
};
// Decodes a leaf whose header was read into `info`.
Result<Picture, FrameDecodeError> DecodeLeaf(const ResourceNode& leaf, const TextureInfo& info);
// DecodeLeaf for a frame's entry bytes (LeafEntry, or an entry read from elsewhere).
Result<Picture, FrameDecodeError> DecodeEntry(ByteView entry, const TextureInfo& info);
// DecodeLeaf for a leaf's entry (LeafEntry) into `picture`, reusing its buffer
// (DecodeTextureInto); fails where DecodeLeaf fails.
Result<void, FrameDecodeError> DecodeEntryInto(ByteView entry, const TextureInfo& info,
                                               Picture& picture);
// LeafTopLevel for a leaf's entry.
ByteView EntryTopLevel(ByteView entry, const TextureInfo& info);

}  // namespace tavrel
