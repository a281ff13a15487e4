#pragma once

#include <cstdint>
#include <vector>

#include "format/Bytes.h"
#include "format/TextureInfo.h"
#include "picture/Picture.h"

// DDS files: the plain 128-byte header, and the DX10 extended header on reading.
namespace tavrel {

// What a DDS file holds: DXT1 (BC1) or DXT5 (BC3) blocks, or uncompressed 32-bit pixels.
enum class DdsFormat { Dxt1, Dxt5, Bgra32 };

// The levels of a DDS file, from the largest down, as stored: block formats as whole 4x4
// blocks in row-major order (a side below 4 still takes one block), Bgra32 as rows of
// width * 4 bytes converted to blue, green, red, alpha (alpha 255 where the file has none).
struct DdsImage {
    DdsFormat format = DdsFormat::Bgra32;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Bytes> levels;
    // The file was written by this tool (its mark in the header's reserved fields): its DXT1
    // blocks are meant with the tool's four-colour palette, the order of the colours aside.
    bool four_colour_palette = false;
    // DXT1 blocks of any level in three-colour mode: colour 0 <= colour 1 with some pixel
    // using index 3. The tool's decoder has no such mode, so an import re-encodes them.
    // Always 0 for a file with the four-colour mark: its blocks mean what the tool shows.
    std::uint32_t three_colour_blocks = 0;
};

// Bytes of one level of `format` and that size.
std::uint64_t DdsLevelSize(DdsFormat format, std::int32_t width, std::int32_t height);

enum class DdsOutcome {
    Success,
    NotDds,       // no "DDS " magic, or a header that is not a DDS header
    Unsupported,  // another pixel format (DXT3, BC7, 16-bit, arrays, volumes ...)
    Damaged,  // a side of 0 or above kPictureFileMaxSide, or the file is shorter than its levels
};

struct DdsDecode {
    DdsOutcome outcome = DdsOutcome::NotDds;
    DdsImage image;
};

// Parses a whole DDS file held in memory. The level count is the header's mip-map count
// (1 when it is 0, cut to the levels a full chain of that size has); every level must be in
// the file, which is checked before anything is allocated. Of a cube map or an array only
// the first picture with its levels is taken.
DdsDecode DecodeDds(ByteView file);

// The top level as a picture: blocks decoded as the tool displays them, except DXT1 blocks
// counted in three_colour_blocks, which get their standard meaning (index 2 halfway between
// the two colours, index 3 transparent black), since that is what the file's author saw.
Picture DdsPicture(const DdsImage& image);

// Re-encodes every DXT1 block of `blocks` in three-colour mode (colour 0 <= colour 1 with
// index 3 used) as a four-colour block of what it meant (DdsPicture's reading), since the
// tool's decoder has no three-colour mode. Other blocks stay as they are. Returns how many
// blocks were re-encoded.
std::uint32_t ReencodeThreeColourBlocks(Bytes& blocks);

// A DDS file of one level with the plain 128-byte header, marked as written by this tool
// (so its DXT1 blocks read back as they are, see four_colour_palette): DXT1 or DXT5 `data` as
// stored (padded with zero bytes to whole blocks when shorter), or Bgra32 `data` as 32-bit pixels
// with the masks of blue, green, red, alpha in byte order.
Bytes EncodeDds(DdsFormat format, std::int32_t width, std::int32_t height, ByteView data);

// The same for a chain of levels from the largest down (level i of max(1, side >> i)): the
// header's mip-map count is levels.size(), and every level follows the one before.
Bytes EncodeDdsChain(DdsFormat format, std::int32_t width, std::int32_t height,
                     const std::vector<ByteView>& levels);
inline constexpr std::size_t kDdsHeaderSize = 128;  // magic and the 124-byte header
inline constexpr std::size_t kDdsDx10HeaderSize = 20;

// The DDS format of a pixel class, and back.
DdsFormat DdsFormatOf(PixelClass c);
PixelClass PixelClassOf(DdsFormat format);

}  // namespace tavrel
