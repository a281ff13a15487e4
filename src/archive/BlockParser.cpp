#include <memory>
#include <optional>

#include "archive/ResourceTree.h"
#include "format/LinkHeader.h"

// Parsing one data block into its tree. Every table is checked against the container's own
// bytes before any entry is cut out of it; a container that does not pass stays a leaf.
namespace tavrel {
namespace {

struct EntryRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct ContainerLayout {
    NodeKind kind = NodeKind::PlainLeaf;
    std::uint32_t header_size = 0;
    std::vector<EntryRange> entries;
};

bool FitsIn(const EntryRange& r, std::size_t size) {
    return r.offset <= size && r.length <= size - r.offset;
}

// Where the entry starting at `offset` must end at the latest: the next entry's start, or the
// end of the pack.
std::uint64_t NextStart(const std::vector<std::uint64_t>& starts, std::uint64_t offset,
                        std::uint64_t size) {
    std::uint64_t end = size;
    for (std::uint64_t s : starts)
        if (s > offset && s < end) end = s;
    return end;
}

// "GT1G": entry count at 16, per-entry words at 28, offset table at t = 28 + 4n whose values
// count from t; each entry is as long as its texture header says. An entry whose header
// claims more bytes than there are keeps what is there up to the next entry (it stays a frame
// that cannot be shown, and is written back byte for byte); the other entries stay frames.
std::optional<ContainerLayout> ReadPackLayout(ByteView bytes) {
    if (bytes.size() < 20) return std::nullopt;
    const std::uint64_t n = LoadU32(bytes.data() + 16);
    if (n > kMaxChildren) return std::nullopt;
    const std::uint64_t t = 28 + 4 * n;
    const std::uint64_t header_size = 28 + 8 * n;
    if (header_size > bytes.size()) return std::nullopt;
    ContainerLayout layout{NodeKind::TexturePack, static_cast<std::uint32_t>(header_size), {}};
    layout.entries.reserve(n);
    std::vector<std::uint64_t> starts(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        starts[i] = t + LoadU32(bytes.data() + t + 4 * i);
        if (starts[i] > bytes.size()) return std::nullopt;
    }
    for (std::uint64_t i = 0; i < n; ++i) {
        EntryRange r;
        r.offset = starts[i];
        const auto info = ReadTextureInfo(bytes.subspan(r.offset));
        r.length = static_cast<std::uint64_t>(info.entry_size);
        if (!FitsIn(r, bytes.size()))
            r.length = NextStart(starts, r.offset, bytes.size()) - r.offset;
        layout.entries.push_back(r);
    }
    return layout;
}

// "LINK": entry count at 4, the table at 32 when the word at 20 is 0, else at 16; pairs of
// (offset from the container start, size). The header region ends at entry 1's offset and
// must hold the whole table, since writing back rewrites the table inside it.
std::optional<ContainerLayout> ReadLinkLayout(ByteView bytes) {
    if (bytes.size() < 24) return std::nullopt;
    const std::uint64_t n = LoadU32(bytes.data() + 4);
    if (n > kMaxChildren) return std::nullopt;
    const std::uint64_t t = LinkTableOffset(bytes.data());
    if (t + 4 > bytes.size()) return std::nullopt;
    const std::uint64_t header_size = LoadU32(bytes.data() + t);
    if (header_size > bytes.size() || header_size < t + 8 * n || header_size < 24)
        return std::nullopt;
    ContainerLayout layout{NodeKind::LinkContainer, static_cast<std::uint32_t>(header_size), {}};
    layout.entries.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        EntryRange r{LoadU32(bytes.data() + t + 8 * i), LoadU32(bytes.data() + t + 8 * i + 4)};
        if (!FitsIn(r, bytes.size())) return std::nullopt;
        layout.entries.push_back(r);
    }
    return layout;
}

std::optional<ContainerLayout> ReadContainerLayout(ByteView bytes) {
    if (StartsWithMagic(bytes, kMagicGt1g)) return ReadPackLayout(bytes);
    if (StartsWithMagic(bytes, kMagicLink)) return ReadLinkLayout(bytes);
    return std::nullopt;
}

// What the tree being parsed may still hold: bytes (see ParseBudget) and nodes.
class Budget {
public:
    explicit Budget(std::uint64_t bytes) : bytes_(bytes) {}
    std::uint64_t bytes() const { return bytes_; }
    bool Take(std::uint64_t bytes, std::uint64_t nodes = 0) {
        if (bytes > bytes_ || nodes > nodes_) return false;
        bytes_ -= bytes;
        nodes_ -= nodes;
        return true;
    }
    // The header copy and the entries of a container, before any is parsed further.
    bool TakeContainer(const ContainerLayout& layout) {
        std::uint64_t bytes = layout.header_size;
        for (const auto& r : layout.entries) bytes += r.length + sizeof(ResourceNode);
        return Take(bytes, layout.entries.size());
    }

private:
    std::uint64_t bytes_;
    std::uint64_t nodes_ = kMaxParseNodes;
};

// The buffer being parsed: the block, or an expanded stream. Leaves are views into it.
using SharedBuffer = std::shared_ptr<const void>;

void ParseWithin(ResourceNode& node, Bytes bytes, LwCodec* codec, std::vector<FramePath>& frames,
                 Budget& budget);
void ParseEntry(ResourceNode& node, const SharedBuffer& base, ByteView bytes, LwCodec* codec,
                std::vector<FramePath>& frames, Budget& budget);

void MakeLeaf(ResourceNode& node, const SharedBuffer& base, ByteView bytes,
              std::vector<FramePath>& frames) {
    node.size = static_cast<std::uint32_t>(bytes.size());
    node.data = NodeBytes(base, bytes.data(), bytes.size());
    if (node.kind == NodeKind::FrameLeaf) frames.push_back(node.path);
}

void MakeContainer(ResourceNode& node, const ContainerLayout& layout, const SharedBuffer& base,
                   ByteView bytes, LwCodec* codec, std::vector<FramePath>& frames, Budget& budget) {
    node.kind = layout.kind;
    node.header_size = layout.header_size;
    node.header.assign(bytes.begin(), bytes.begin() + layout.header_size);
    node.size = static_cast<std::uint32_t>(bytes.size());
    node.children.reserve(layout.entries.size());
    const NodeKind child_kind =
        layout.kind == NodeKind::TexturePack ? NodeKind::FrameLeaf : NodeKind::PlainLeaf;
    for (std::size_t i = 0; i < layout.entries.size(); ++i) {
        const auto& r = layout.entries[i];
        const ByteView entry = bytes.subspan(r.offset, r.length);
        // Entries that are not streams are parsed where they lie: nothing is copied.
        const bool stream = codec && StartsWithLwc(entry);
        ExpandedLeaf expanded;
        std::shared_ptr<const Bytes> stored;
        if (stream) {
            expanded = ExpandLeaf(Bytes(entry.begin(), entry.end()), codec, budget.bytes());
            if (expanded.was_compressed) {
                budget.Take(expanded.bytes.size());  // fits: checked
                // Kept for writing back unchanged; without room it is encoded anew instead.
                if (budget.Take(r.length))
                    stored = std::make_shared<const Bytes>(entry.begin(), entry.end());
            }
        }

        ResourceNode& child = node.children.emplace_back();
        child.kind = child_kind;
        child.depth = node.depth + 1;
        child.path.depth = child.depth;
        for (std::uint32_t level = 0; level <= node.depth; ++level) {
            child.path.index[level] = node.path.index[level];
        }
        child.path.index[child.depth] = static_cast<std::uint16_t>(i);
        child.was_compressed = expanded.was_compressed;
        child.stored = std::move(stored);
        if (stream) {
            ParseWithin(child, std::move(expanded.bytes), codec, frames, budget);
        } else {
            ParseEntry(child, base, entry, codec, frames, budget);
        }
    }
}

// The node as a container when its bytes read as one the budget can hold.
bool TryContainer(ResourceNode& node, const SharedBuffer& base, ByteView bytes, LwCodec* codec,
                  std::vector<FramePath>& frames, Budget& budget) {
    node.modified = false;
    node.data.clear();
    node.header.clear();
    node.header_size = 0;
    node.children.clear();
    // Entries of a texture pack come in as FrameLeaf and are never parsed as containers; a
    // container whose entries would lie deeper than a FramePath can name stays plain bytes.
    if (node.kind != NodeKind::PlainLeaf || node.depth >= static_cast<std::uint32_t>(kMaxDepth))
        return false;
    // A container whose entries the budget cannot hold stays plain bytes.
    auto layout = ReadContainerLayout(bytes);
    if (!layout || !budget.TakeContainer(*layout)) return false;
    MakeContainer(node, *layout, base, bytes, codec, frames, budget);
    return true;
}

void ParseWithin(ResourceNode& node, Bytes bytes, LwCodec* codec, std::vector<FramePath>& frames,
                 Budget& budget) {
    const auto owned = std::make_shared<const Bytes>(std::move(bytes));
    ParseEntry(node, owned, *owned, codec, frames, budget);
}

void ParseEntry(ResourceNode& node, const SharedBuffer& base, ByteView bytes, LwCodec* codec,
                std::vector<FramePath>& frames, Budget& budget) {
    if (!TryContainer(node, base, bytes, codec, frames, budget))
        MakeLeaf(node, base, bytes, frames);
}

}  // namespace

void ParseNode(ResourceNode& node, Bytes bytes, LwCodec* codec, std::vector<FramePath>& frames) {
    Budget budget(ParseBudget(bytes.size()));
    ParseWithin(node, std::move(bytes), codec, frames, budget);
}

void ParseBlock(BlockTree& tree, SharedBytes bytes, LwCodec* codec) {
    tree.frames.clear();
    tree.root = ResourceNode{};
    Budget budget(ParseBudget(bytes.size()));
    ParseEntry(tree.root, bytes.owner(), bytes, codec, tree.frames, budget);
}

void ParseBlock(BlockTree& tree, Bytes bytes, LwCodec* codec) {
    tree.frames.clear();
    tree.root = ResourceNode{};
    ParseNode(tree.root, std::move(bytes), codec, tree.frames);
}

}  // namespace tavrel
