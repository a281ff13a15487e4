/*
 * Finds how the current frame looked before any save. It reads the block's kept original, or the
 * archive's own entry when no original is kept, and parses it into a tree of its own. It then
 * compares that tree's frame at the same number with the frame shown now, and ReadOriginalFrame
 * reports the result as Unreadable, NoOriginal, Unchanged or Shown with the decoded picture.
 */
#include "browse/OriginalFrame.h"

#include <algorithm>
#include <optional>

#include "archive/OriginalsStore.h"
#include "browse/FrameAccess.h"

namespace tavrel {

namespace {

// The block's original bytes: its kept original, else (kept_none set) the archive's entry.
std::optional<Bytes> OriginalBlock(const Session& s, std::uint32_t block, bool& kept_none) {
    const ArchiveIndex& index = s.state.archive;
    if (auto folder = FindOriginals(index, s.program_dir)) {
        auto kept = ReadKeptOriginal(*folder, block);
        // A failed read of the kept original gives up here instead of falling back to the archive
        // entry.
        if (!kept) return std::nullopt;
        if (*kept) return std::move(**kept);
    }
    kept_none = true;
    auto entry = ReadArchiveEntry(index, block);
    if (!entry) return std::nullopt;
    return entry->ToBytes();
}

bool SameEntry(ByteView a, ByteView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

OriginalFrame ReadOriginalFrame(Session& s) {
    OriginalFrame result;
    ResourceNode* leaf = CurrentFrameLeaf(s.state);
    if (!s.state.archive_open || leaf == nullptr) return result;
    bool kept_none = false;
    auto bytes = OriginalBlock(s, s.state.current_block, kept_none);
    if (!bytes) {
        result.look = OriginalLook::Unreadable;
        return result;
    }
    BlockTree original;
    ParseBlock(original, std::move(*bytes), s.codec.get());
    ResourceNode* kept = FrameLeaf(original, s.state.current_frame);
    const ByteView now = LeafEntry(*leaf);
    // When the entries are equal, the result is NoOriginal if the bytes came from the archive
    // itself, and Unchanged if they came from a kept original.
    if (kept != nullptr && SameEntry(LeafEntry(*kept), now)) {
        result.look = kept_none ? OriginalLook::NoOriginal : OriginalLook::Unchanged;
        return result;
    }
    // A frame number past the original's frames counts as unreadable.
    if (kept == nullptr) {
        result.look = OriginalLook::Unreadable;
        return result;
    }
    auto picture = DecodeLeaf(*kept, ReadLeafTextureInfo(*kept));
    if (!picture) {
        result.look = OriginalLook::Unreadable;
        return result;
    }
    result.look = OriginalLook::Shown;
    result.picture = std::move(*picture);
    return result;
}

}  // namespace tavrel
