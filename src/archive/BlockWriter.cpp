/*
 * Turns a tree of ResourceNode back into block bytes. A container is written as its header copy
 * followed by its children, patching the header's table as each child lands. SerializeNode
 * rewrites the tree bottom-up, installing each node's bytes into its data and size.
 * SerializeToBytes uses AppendNode to build one buffer and leaves the tree untouched. Compressed
 * nodes are encoded through LwCodec unless they are unchanged and their stored stream can be
 * reused. WriteBlockTemp serializes a tree's root and writes it atomically, alone or through a
 * group.
 */
#include "archive/BlockWriter.h"

#include <algorithm>
#include <limits>

#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "format/LinkHeader.h"

namespace tavrel {
namespace {

// Table fields and node.size are 32-bit, so no entry may go past this length.
constexpr std::uint64_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

using Written = Result<void, SerializeError>;
using ChildWriter = Written (*)(const ResourceNode& child, Bytes& out, LwCodec* codec);

// The first `size` bytes of a leaf's data (a size beyond the data reads as zero bytes).
void AppendLeafBytes(const ResourceNode& leaf, Bytes& out) {
    // A short size truncates and a long one pads with zeros. With size 10 and 6 data bytes, 6 are
    // copied and 4 zeros added; with size 4 and 6 data bytes, 4 are copied and none added.
    const std::size_t held = std::min<std::size_t>(leaf.size, leaf.data.size());
    out.insert(out.end(), leaf.data.begin(), leaf.data.begin() + static_cast<std::ptrdiff_t>(held));
    out.resize(out.size() + (leaf.size - held), 0);
}

Written AppendEncoded(ByteView bytes, Bytes& out, LwCodec* codec) {
    // transform appends only on success; a SerializeError passes through unchanged.
    return CompressLeaf(bytes, true, codec).transform([&](const Bytes& encoded) {
        out.insert(out.end(), encoded.begin(), encoded.end());
    });
}

// Offset of the table inside the header copy, or nullopt when the copy cannot hold it.
std::optional<std::size_t> TableOffset(const ResourceNode& node) {
    const std::uint64_t n = node.children.size();
    // The header must hold the header_size bytes copied below, and at least 24.
    if (node.header.size() < node.header_size || node.header_size < 24) return std::nullopt;
    if (node.kind == NodeKind::TexturePack) {
        // A texture pack's table of n 32-bit offsets starts at 28 + 4n and ends by 28 + 8n. With n
        // = 3 the table starts at 40 and header_size must be at least 52.
        if (28 + 8 * n > node.header_size) return std::nullopt;
        return static_cast<std::size_t>(28 + 4 * n);
    }
    // Other containers keep an offset/length pair per child, 8 bytes each, where the header itself
    // says.
    const std::size_t t = LinkTableOffset(node.header.data());
    if (t + 8 * n > node.header_size) return std::nullopt;
    return t;
}

// Header copy, then every child through `write_child`, patching the table as they land.
Written AppendContainer(const ResourceNode& node, Bytes& out, LwCodec* codec,
                        ChildWriter write_child) {
    const auto t = TableOffset(node);
    if (!t) return Fail(SerializeError::ShortHeader);
    // Positions are counted from the container's own start, so they hold even when out already has
    // bytes before it.
    const std::size_t start = out.size();
    out.insert(out.end(), node.header.begin(), node.header.begin() + node.header_size);
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const std::uint64_t pos = out.size() - start;
        if (auto written = write_child(node.children[i], out, codec); !written) return written;
        const std::uint64_t length = out.size() - start - pos;
        if (pos + length > kMaxLength) return Fail(SerializeError::TooLarge);
        // Taken anew for each child because writing a child can grow out and move its storage.
        std::uint8_t* base = out.data() + start;
        if (node.kind == NodeKind::TexturePack) {
            // A texture pack stores offsets from the table's start: with t = 40 and a child at
            // position 52, it stores 12.
            StoreU32(base + *t + 4 * i, static_cast<std::uint32_t>(pos - *t));
        } else {
            StoreU32(base + *t + 8 * i, static_cast<std::uint32_t>(pos));
            StoreU32(base + *t + 8 * i + 4, static_cast<std::uint32_t>(length));
        }
    }
    if (node.kind == NodeKind::TexturePack) {
        // A texture pack's total length goes at byte 8, known only once every child is written.
        StoreU32(out.data() + start + 8, static_cast<std::uint32_t>(out.size() - start));
    }
    return {};
}

// Child writer for a subtree that is already serialized: its data are its bytes.
Written AppendSerializedChild(const ResourceNode& child, Bytes& out, LwCodec*) {
    // Relies on the child's data already being serialized and encoded, as SerializeNode prepares
    // it before using this writer.
    AppendLeafBytes(child, out);
    return {};
}

// A compressed node with nothing changed in it is written back as the stream it was read
// from: the stored bytes stay as they were, and nothing is encoded.
bool KeepsStoredStream(const ResourceNode& node) {
    return node.was_compressed && node.stored && IsUnchanged(node);
}

// Child writer that serializes as it goes, leaving the tree unchanged.
Written AppendNode(const ResourceNode& node, Bytes& out, LwCodec* codec) {
    if (KeepsStoredStream(node)) {
        out.insert(out.end(), node.stored->begin(), node.stored->end());
        return {};
    }
    if (!node.IsContainer()) {
        if (!node.was_compressed) {
            AppendLeafBytes(node, out);
            return {};
        }
        Bytes plain;
        AppendLeafBytes(node, plain);
        return AppendEncoded(plain, out, codec);
    }
    if (!node.was_compressed) return AppendContainer(node, out, codec, AppendNode);
    Bytes plain;
    // A compressed container is built whole in its own buffer, then encoded as one stream;
    // and_then encodes only if building succeeded.
    return AppendContainer(node, plain, codec, AppendNode).and_then([&] {
        return AppendEncoded(plain, out, codec);
    });
}

// Bytes the node takes before encoding: room reserved up front so the output buffer is not
// copied again and again while it grows.
std::uint64_t PlainSize(const ResourceNode& node) {
    // Only a size hint for reserve: a compressed node counts its plain size, not its encoded size.
    if (KeepsStoredStream(node)) return node.stored->size();
    if (!node.IsContainer()) return node.size;
    std::uint64_t total = node.header_size;
    for (const auto& child : node.children) total += PlainSize(child);
    return total;
}

Written Install(ResourceNode& node, Bytes bytes) {
    if (bytes.size() > kMaxLength) return Fail(SerializeError::TooLarge);
    node.size = static_cast<std::uint32_t>(bytes.size());
    node.data = std::move(bytes);
    return {};
}

}  // namespace

const char* SerializeErrorText(SerializeError error) {
    switch (error) {
        case SerializeError::NoCodec:
            return "a compressed entry must be encoded and no codec is at hand";
        case SerializeError::EncodeFailed:
            return "the codec could not encode a compressed entry";
        case SerializeError::ShortHeader:
            return "a container's header is too short for its table";
        case SerializeError::TooLarge:
            return "an entry would exceed 4 GiB";
    }
    // Reached only for a value outside the listed enumerators.
    return "the block cannot be written back";
}

Result<Bytes, SerializeError> CompressLeaf(ByteView bytes, bool was_compressed, LwCodec* codec) {
    // Uncompressed bytes are copied as they are, so no codec is needed and a null one is fine.
    if (!was_compressed) return Bytes(bytes.begin(), bytes.end());
    if (!codec) return Fail(SerializeError::NoCodec);
    auto encoded = codec->Encode(bytes);
    if (!encoded) return Fail(SerializeError::EncodeFailed);
    return std::move(*encoded);
}

Result<void, SerializeError> SerializeNode(ResourceNode& node, LwCodec* codec) {
    if (KeepsStoredStream(node)) return Install(node, Bytes(*node.stored));
    Bytes plain;
    if (node.IsContainer()) {
        for (auto& child : node.children) {
            // Children go first so AppendSerializedChild finds their data ready. The first failure
            // stops here, leaving the children before it already rewritten.
            if (auto done = SerializeNode(child, codec); !done) return done;
        }
        plain.reserve(static_cast<std::size_t>(std::min(PlainSize(node), kMaxLength)));
        if (auto packed = AppendContainer(node, plain, codec, AppendSerializedChild); !packed)
            return packed;
    } else {
        if (!node.was_compressed) {
            // An uncompressed leaf keeps its data, padded with zeros up to size but never cut;
            // size is left as it is.
            if (node.data.size() < node.size) node.data.resize(node.size, 0);
            return {};
        }
        AppendLeafBytes(node, plain);
    }
    if (!node.was_compressed) return Install(node, std::move(plain));
    return CompressLeaf(plain, true, codec).and_then([&](Bytes encoded) {
        return Install(node, std::move(encoded));
    });
}

Result<Bytes, SerializeError> SerializeToBytes(const ResourceNode& node, LwCodec* codec) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(std::min(PlainSize(node), kMaxLength)));
    if (auto written = AppendNode(node, out, codec); !written) return Fail(written.error());
    // Checks lengths AppendContainer does not, such as a leaf's or an encoded root's.
    if (out.size() > kMaxLength) return Fail(SerializeError::TooLarge);
    return out;
}

Result<void> WriteBlockTemp(const BlockTree& tree, const std::filesystem::path& path,
                            LwCodec* codec, AtomicWriteGroup* group) {
    auto bytes = SerializeToBytes(tree.root, codec);
    if (!bytes) {
        return MakeError(std::string("the block cannot be written back: ") +
                         SerializeErrorText(bytes.error()));
    }
    // With a group the write joins it, otherwise the file is written atomically on its own.
    return group ? group->Add(path, *bytes) : WriteFileAtomically(path, *bytes);
}

}  // namespace tavrel
