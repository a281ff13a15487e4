/*
 * Walks, edits and frees a tree of ResourceNode values. FindFrameNode follows a FramePath from the
 * root, one child index per level. ReplaceFrameData uses it to swap a leaf's bytes and flags the
 * leaf and the root as modified, which IsUnchanged then sees.
 */
#include "archive/ResourceTree.h"

#include <algorithm>
#include <limits>

namespace tavrel {

ResourceNode* FindFrameNode(BlockTree& tree, const FramePath& path) {
    if (path.depth > static_cast<std::uint32_t>(kMaxDepth)) return nullptr;
    ResourceNode* node = &tree.root;
    // Levels start at 1, so index[0] is never read and depth 0 yields the root. For example, depth
    // 2 with index[1]=3 and index[2]=0 reaches child 0 of the root's child 3.
    for (std::uint32_t level = 1; level <= path.depth; ++level) {
        const std::size_t position = path.index[level];
        if (position >= node->children.size()) return nullptr;
        node = &node->children[position];
    }
    return node;
}

bool ReplaceFrameData(BlockTree& tree, const FramePath& path, ByteView bytes) {
    ResourceNode* node = FindFrameNode(tree, path);
    // A container's bytes are rebuilt from its children when written back, so new bytes
    // installed there would be lost silently.
    if (!node || node->IsContainer()) return false;
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    node->data.assign(bytes.begin(), bytes.end());
    node->size = static_cast<std::uint32_t>(bytes.size());
    node->modified = true;
    tree.root.modified = true;
    return true;
}

bool IsUnchanged(const ResourceNode& node) {
    // A leaf whose size no longer equals its held bytes also counts as changed.
    if (!node.IsContainer()) return !node.modified && node.size == node.data.size();
    return std::all_of(node.children.begin(), node.children.end(),
                       [](const ResourceNode& child) { return IsUnchanged(child); });
}

void FreeNode(ResourceNode& node) {
    node.data = Bytes{};
    node.stored.reset();
    node.header = Bytes{};
    // Assigning fresh empty containers releases their storage, which clear() need not do.
    node.children = std::vector<ResourceNode>{};
    node.kind = NodeKind::PlainLeaf;
}

void FreeBlockTree(BlockTree& tree) {
    tree.frames = std::vector<FramePath>{};
    FreeNode(tree.root);
}

TextureInfo ReadLeafTextureInfo(ResourceNode& leaf) {
    const TextureInfo info = ReadTextureInfo(leaf.data);
    const auto held = static_cast<std::int64_t>(leaf.data.size());
    const std::int64_t limit = std::numeric_limits<std::uint32_t>::max();
    // For example, entry_size 5000 with 4096 held bytes sets size to 4096.
    leaf.size = static_cast<std::uint32_t>(std::min({info.entry_size, held, limit}));
    return info;
}

bool LeafHoldsEntry(const ResourceNode& leaf) {
    return ReadTextureInfo(leaf.data).entry_size <= static_cast<std::int64_t>(leaf.data.size());
}

}  // namespace tavrel
