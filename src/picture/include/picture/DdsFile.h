#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/Bytes.h"
#include "format/TextureInfo.h"
#include "texture/Picture.h"

// DDS files: the plain 128-byte header, and the DX10 extended header on reading.
namespace tavrel {

inline constexpr std::size_t kDdsHeaderSize = 128;  // magic and the 124-byte header
inline constexpr std::size_t kDdsDx10HeaderSize = 20;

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
    // DXT1 blocks of the top level in three-colour mode: colour 0 <= colour 1, whatever
    // indices they use (another tool's decoder reads such a block with index 2 halfway
    // between the colours and index 3 transparent black). The tool's decoder has no such
    // mode, so an import re-encodes them. Always 0 for a file with the four-colour mark: its
    // blocks mean what the tool shows.
    std::uint32_t three_colour_blocks = 0;
};

// Bytes of one level of `format` and that size.
std::uint64_t DdsLevelSize(DdsFormat format, std::int32_t width, std::int32_t height);

enum class DdsOutcome {
    Success,
    NotDds,       // no "DDS " magic, or a header that is not a DDS header
    Unsupported,  // another pixel format (DXT3, BC7, 16-bit ...) or a 1D texture
    CubeMap,      // six faces of a cube map
    Array,        // an array of several pictures
    Volume,       // a volume (3D) texture
    Damaged,  // a side of 0 or above kPictureFileMaxSide, or the file is shorter than its levels
};

// What the header of a DDS file says, read from its first bytes alone (the 128-byte header
// and the DX10 extension behind it), so that a file's size and format are checked before any
// of its data is read or allocated.
struct DdsHeader {
    DdsOutcome outcome = DdsOutcome::NotDds;  // Success: a file this reader takes
    DdsFormat format = DdsFormat::Bgra32;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The header's mip-map count (1 when it is 0), cut to the levels a full chain of that
    // size has.
    int levels = 0;
    bool four_colour_palette = false;            // DdsImage::four_colour_palette
    std::uint64_t data_offset = kDdsHeaderSize;  // where the first level starts
    std::uint64_t data_size = 0;                 // bytes of all the levels together
    // Bgra32: the shift of blue, green, red and alpha within the little-endian 32-bit
    // pixel; an alpha shift of -1 means the file has no alpha (255).
    std::array<int, 4> channel_shifts = {0, 8, 16, 24};
};

// Reads the header from `start`, the file's first bytes (kDdsHeaderSize +
// kDdsDx10HeaderSize are enough; fewer when the file is shorter). A cube map, an array of
// more than one picture and a volume texture are refused with their own outcome, before the
// pixel format is looked at.
DdsHeader ReadDdsHeader(ByteView start);

struct DdsDecode {
    DdsOutcome outcome = DdsOutcome::NotDds;
    DdsImage image;
};

// The levels of a file whose header is `header` (outcome Success) from `data`, the bytes from
// header.data_offset on: Damaged when fewer than header.data_size are there; bytes past them
// are not looked at.
DdsDecode DecodeDdsLevels(const DdsHeader& header, ByteView data);

// A whole DDS file held in memory: ReadDdsHeader, then DecodeDdsLevels.
DdsDecode DecodeDds(ByteView file);

// The top level as a picture: blocks decoded as the tool displays them, except the DXT1
// blocks in three-colour mode of a file without the four-colour mark, which get their
// standard meaning (index 2 halfway between the two colours, index 3 transparent black),
// since that is what the file's author saw.
Picture DdsPicture(const DdsImage& image);

// Re-encodes every DXT1 block of `blocks` in three-colour mode (colour 0 <= colour 1) as a
// four-colour block of what it meant (DdsPicture's reading), since the tool's decoder has no
// three-colour mode. Other blocks stay as they are. Returns how many blocks were re-encoded.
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

// The DDS format of a pixel class, and back.
DdsFormat DdsFormatOf(PixelClass c);
PixelClass PixelClassOf(DdsFormat format);

}  // namespace tavrel
