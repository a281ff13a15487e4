#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/Bytes.h"
#include "converter/ExternalConverter.h"
#include "format/TextureInfo.h"
#include "texture/Picture.h"
#include "texture/TextureEncoder.h"

// Imports that change only what the modder changed.
//
// An exported picture is the tool's own decode of the stored blocks. Encoding that picture
// anew would not give the stored blocks back: the export widens 5-bit colours the tool's
// way (31 -> 247) while the encoder aims at the standard decoder (30 -> 247), so every round
// trip would darken the picture a little more. A block whose pixels are exactly the decode
// of its stored block therefore keeps the stored bytes; only the other blocks are encoded.
// A re-encoded block, exported and imported again, is then kept in its turn, so repeated
// round trips settle after the first.
namespace tavrel {

// One flag per top-level block of `stored_entry` (row-major), set when the picture's 16
// pixels equal the stored block's decode (DecodeTexture): blue, green and red always, alpha
// for Dxt5 only (a Dxt1 block stores no alpha: it decodes as 255 and the encoder ignores the
// picture's alpha, so the picture's alpha cannot change the block). A 24-bit file reads with
// alpha 255 and so matches a Dxt5 block of alpha 255.
// `keep` is empty when no block can be kept: the stored entry is Bgra32, lacks part of its
// top level, has another width or height than the picture, or a side below 4.
struct StoredBlockMatch {
    std::vector<bool> keep;
    std::int64_t kept = 0;  // flags set
};
StoredBlockMatch MatchStoredBlocks(ByteView stored_entry, const TextureInfo& stored,
                                   const Picture& picture);

struct KeptBlocksChain {
    Bytes data;  // the n bytes of the chain; empty when `unchanged`
    // Every top-level block kept: the stored entry stays as it is and nothing was encoded
    // (no lower levels either: the stored entry carries its top level only).
    bool unchanged = false;
    std::int64_t blocks_kept = 0;
    std::int64_t blocks_encoded = 0;
};

// The level chain an import of `picture` into the Dxt1/Dxt5 entry `stored_entry` stores
// (n bytes, `levels` as EncodeWithTexconv takes them): the top level with every block that
// MatchStoredBlocks flags copied from the stored entry and every other block encoded, then
// the lower levels encoded from the picture as EncodeLevelChain does. With an external
// converter installed, the converter encodes the whole chain and the kept blocks are copied
// over its top level; its failures are EncodeWithTexconv's. When no block matches this is
// exactly EncodeWithTexconv. `matched`, when given, is MatchStoredBlocks of the same entry and
// picture, made earlier (the batch import compares on another thread ahead of the encoding).
Result<KeptBlocksChain, EncodeError> EncodeKeepingStoredBlocks(
    const std::filesystem::path& program_dir, ByteView stored_entry, const TextureInfo& stored,
    const Picture& picture, int levels, std::int64_t n, const EncodeOptions& options = {},
    const StoredBlockMatch* matched = nullptr);

}  // namespace tavrel
