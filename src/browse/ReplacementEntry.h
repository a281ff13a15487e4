#pragma once

#include <cstdint>

#include "base/Bytes.h"
#include "base/Result.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Session.h"
#include "converter/StoredBlocks.h"
#include "format/TextureInfo.h"
#include "picture/PictureFile.h"
#include "texture/Picture.h"
#include "texture/TextureEncoder.h"

// The entry an import stores in place of a frame's old entry (the import pipeline's inner
// step, see ImportIntoFrame).
namespace tavrel {

struct ReplacementEntry {
    Bytes bytes;
    // The new entry equals the old one (header and top level): nothing to replace. `bytes`
    // is then empty.
    bool unchanged = false;
    std::int64_t blocks_kept = 0;     // top-level blocks taken over from the old entry
    std::int64_t blocks_encoded = 0;  // top-level blocks encoded from the picture
    // DXT1 blocks of a DDS file that were in three-colour mode and were re-encoded.
    std::uint32_t reencoded_blocks = 0;
};

// The header of a replacement entry: the old entry's first header_length bytes (zero where a
// damaged leaf lacks them) with byte 2 rewritten from the new width and height.
Bytes ReplacementHeader(ByteView old_entry, std::int32_t header_length, std::int32_t width,
                        std::int32_t height);

// The entry an import stores for `picture`: the old entry's header (byte 2 rewritten from the
// picture's size), then the pixel data: the picture itself for Bgra32, the level chain for
// Dxt1/Dxt5, in which every top-level block whose pixels equal the old block's decode keeps
// the old bytes (EncodeKeepingStoredBlocks). The chain always holds at least the whole top
// level, so the entry carries every byte its header declares. `options` picks the encoder's
// quality (every import uses the session's encode_options). Fails (ImportFailure::Encode) when the
// external converter gave no data. `levels` says how much of the chain the caller keeps: an entry
// that is shown right away is cut to its header and top level by the display (ReadLeafTextureInfo),
// so its lower levels are never written and need not be encoded.
enum class ChainLevels { All, TopOnly };
// `match`, when given, is MatchStoredBlocks of `old_entry` and `picture`, made earlier.
Result<ReplacementEntry, ImportError> BuildReplacementEntry(
    const Session& s, const EncodeOptions& options, ByteView old_entry, const TextureInfo& info,
    const Picture& picture, ChainLevels levels, const StoredBlockMatch* match = nullptr);

// The same for a picture file read by ReadPictureFile. A DDS file of the frame's block format
// (Dxt1 or Dxt5) and size gives its blocks as they are, no re-encoding: its levels fill the
// chain, and where it has fewer levels than the chain the rest is built from the picture as
// above. Its DXT1 blocks in three-colour mode are re-encoded in four-colour mode (counted in
// reencoded_blocks). A DDS file whose blocks give back the stored entry leaves it unchanged.
// Every other file, and a DDS file of another format, goes through the picture.
// `match` as above, for read.picture.
Result<ReplacementEntry, ImportError> BuildReplacementEntry(
    const Session& s, const EncodeOptions& options, ByteView old_entry, const TextureInfo& info,
    const PictureFileRead& read, ChainLevels levels, const StoredBlockMatch* match = nullptr);

// The chain bytes an entry of `width` x `height` stores: the level chain the old entry's
// level count names, each level as whole blocks (ChainLevels::All, WholeBlockChainSize), or
// the top level alone (TopOnly); the top level at least in any case.
std::int64_t ChainBytes(ByteView old_entry, std::int32_t width, std::int32_t height, PixelClass c,
                        ChainLevels levels);

// `entry` marked unchanged (its bytes then dropped) when it begins with the
// whole old entry and the old entry carries every byte its header declares; otherwise
// `entry` as it is.
ReplacementEntry UnchangedWhenSame(ReplacementEntry entry, ByteView old_entry,
                                   const TextureInfo& info);

}  // namespace tavrel
