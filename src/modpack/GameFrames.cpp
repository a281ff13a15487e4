/*
 * Lists a game folder's archives and reads their blocks into parsed trees, either as saved or
 * through the session's temporary copy, and hands out frame entries as views into those trees.
 */
#include "GameFrames.h"

#include <algorithm>
#include <system_error>

#include "base/Utf8Path.h"
#include "browse/FrameAccess.h"
#include "modpack/EntryName.h"

namespace tavrel {

namespace fs = std::filesystem;

std::vector<std::string> ArchivesBelow(const fs::path& res) {
    std::vector<std::string> names;
    std::error_code ec;
    fs::recursive_directory_iterator it(res, fs::directory_options::skip_permission_denied, ec);
    // A failed step of the walk ends it quietly with the names found so far; links are skipped
    // even when they point at a regular file.
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec) || !IsArchiveFileName(it->path()))
            continue;
        // The generic form puts '/' between parts; its UTF-8 bytes are copied into a std::string
        // unchanged.
        const std::u8string name = it->path().lexically_relative(res).generic_u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

BlockTree ParsedBlock(Bytes bytes, LwCodec* codec) {
    BlockTree tree;
    ParseBlock(tree, std::move(bytes), codec);
    return tree;
}

Result<BlockTree> ReadSavedBlock(const ArchiveIndex& index, std::uint32_t block, LwCodec* codec) {
    auto read = ReadBlockWithCopyAt(index, fs::path(), block);
    if (!read) return Fail(read.error());
    BlockTree tree;
    ParseBlock(tree, std::move(read->bytes), codec);
    return tree;
}

Result<BlockTree> ReadCurrentBlock(const ArchiveIndex& index, const fs::path& program_dir,
                                   std::uint32_t block, LwCodec* codec) {
    auto read = ReadBlock(index, program_dir, block);
    if (!read) return Fail(read.error());
    // A temporary copy that exists but cannot be read is an error, not a fall back to the saved
    // block.
    if (read->unread_copy) return MakeError(CopyProblemText(*read->unread_copy));
    BlockTree tree;
    ParseBlock(tree, std::move(read->bytes), codec);
    return tree;
}

std::optional<ByteView> StoredEntry(BlockTree& tree, std::uint32_t frame) {
    const ResourceNode* leaf = FrameLeaf(tree, frame);
    if (!leaf) return std::nullopt;
    // The view is clamped to the bytes actually held, so a leaf whose size exceeds its data never
    // reads past it.
    return ByteView(leaf->data.data(), std::min<std::size_t>(leaf->size, leaf->data.size()));
}

}  // namespace tavrel
