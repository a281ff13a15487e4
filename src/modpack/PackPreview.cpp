/*
 * Produces the two pictures of one pack frame. After rebuilds the frame's new entry from the pack
 * through the PackReader. Before finds the frame's stored entry in the game folder's archive as
 * saved. Block keeps one archive open and one block parsed, so frames asked for in archive and
 * block order reuse them, while a change of either reopens or reparses. Both pictures go through
 * Shown.
 */
#include "modpack/PackPreview.h"

#include "GameFrames.h"
#include "archive/LwCodec.h"
#include "browse/FrameAccess.h"
#include "modpack/EntryName.h"
#include "modpack/PackReader.h"

namespace tavrel {
namespace {

// The decoded picture of a frame's entry; nullopt when it cannot be shown.
std::optional<Picture> Shown(ByteView entry) {
    // The texture info is read from the entry itself and tells DecodeEntry how to decode it. A
    // failed decode gives nullopt, not an error, so the preview simply shows nothing for that
    // frame.
    auto picture = DecodeEntry(entry, ReadTextureInfo(entry));
    if (!picture) return std::nullopt;
    return std::move(*picture);
}

}  // namespace

Result<std::unique_ptr<PackPreview>> PackPreview::Open(const std::filesystem::path& pack,
                                                       const std::filesystem::path& res,
                                                       const std::filesystem::path& program_dir) {
    auto reader = PackReader::Open(pack);
    // The pack is refused whole here when the reader's checks of names, entry count or manifest
    // fail.
    if (!reader) return Fail(reader.error());
    return std::unique_ptr<PackPreview>(
        new PackPreview(std::move(*reader), res, LoadLwCodec(program_dir)));
}

PackPreview::PackPreview(std::unique_ptr<PackReader> reader, std::filesystem::path res,
                         std::unique_ptr<LwCodec> codec)
    : reader_(std::move(reader)), res_(std::move(res)), codec_(std::move(codec)) {}

PackPreview::~PackPreview() = default;

BlockTree* PackPreview::Block(const std::string& archive, std::uint32_t block) {
    // Before opening the new archive, the old index is closed and the name and block are cleared.
    // A failed open then leaves nothing that a later call could mistake for the current archive or
    // its parsed block.
    if (archive != archive_name_) {
        CloseArchive(index_);
        archive_name_.clear();
        block_ = 0;
        auto path = ArchiveBelow(res_, archive);
        // ArchiveBelow fails for a refused name or a path leading outside res. The archive is
        // opened read-only, so previews never change the game folder.
        if (!path || !OpenArchive(index_, *path, OpenMode::ReadOnly).ok()) return nullptr;
        archive_name_ = archive;
    }
    if (block != block_) {
        // block_ is zeroed before the read. After a failed parse, tree_ may still hold an older
        // block, but no call returns it, because valid blocks start at 1.
        block_ = 0;
        // Blocks run from 1 to entry_count. With entry_count 5, block 6 or block 0 gives nullptr
        // without reading.
        if (block == 0 || block > index_.entry_count) return nullptr;
        auto tree = ReadSavedBlock(index_, block, codec_.get());
        if (!tree) return nullptr;
        tree_ = std::move(*tree);
        block_ = block;
    }
    // The pointer is to the member tree, and it stays meaningful only until a call asks for
    // another block.
    return &tree_;
}

std::optional<Picture> PackPreview::Before(const PackFrame& frame) {
    BlockTree* tree = Block(frame.archive, frame.block);
    if (!tree) return std::nullopt;
    // A frame number the block does not hold gives no entry and so no picture.
    const auto entry = StoredEntry(*tree, frame.frame);
    if (!entry) return std::nullopt;
    return Shown(*entry);
}

std::optional<Picture> PackPreview::After(const PackFrame& frame) {
    // NewEntry's checks against the manifest still apply, but their error text is dropped here for
    // nullopt.
    auto entry = reader_->NewEntry(frame);
    if (!entry) return std::nullopt;
    return Shown(*entry);
}

}  // namespace tavrel
