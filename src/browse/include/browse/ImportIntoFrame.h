#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "archive/ResourceTree.h"
#include "base/Result.h"
#include "browse/Browsing.h"
#include "browse/Session.h"
#include "converter/ExternalConverter.h"
#include "converter/StoredBlocks.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"
#include "texture/TextureEncoder.h"

// The one import pipeline: a picture file replaces one frame of a block tree. The single
// import, the batch import and the forced portrait import all go through it.
namespace tavrel {

enum class ImportFailure {
    NotAFrame,      // the frame number names no FrameLeaf
    PictureFile,    // the picture file was refused (see `picture_file`)
    NotPowerOfTwo,  // AnyPowerOfTwo: a side is not a power of two up to 32768
    Encode,         // the external converter gave no data (see `encode`)
    Refused,        // the tree refused the new entry (larger than 4 GiB)
    // A Dxt1/Dxt5 frame would take a picture with a side below 4: its entry's top level,
    // w * h or w * h / 2 bytes, holds no whole 4x4 block, so the frame could show nothing.
    TooSmallForBlocks,
};

struct ImportError {
    ImportFailure kind = ImportFailure::NotAFrame;
    PictureFileError picture_file = PictureFileError::OpenFailed;
    EncodeError encode = EncodeError::NoOutput;
    // With PictureFileError::SizeMismatch: the frame's size, which the file should have had.
    std::int32_t frame_width = 0;
    std::int32_t frame_height = 0;
};

// The system's text for an import error; a size refusal is followed by the size the frame
// needs (kSizeNeededFormat).
std::string ImportErrorText(const ImportError& error);

// What an import did to a frame that took the file.
struct FrameImport {
    // The file gave back the frame's entry byte for byte (every block of the picture shows
    // what its stored block shows, or a DDS file holds the stored blocks): the tree was left
    // as it was.
    bool unchanged = false;
    // DXT1 blocks of a DDS file that were in three-colour mode and were re-encoded.
    std::uint32_t reencoded_blocks = 0;
};

// Replaces frame `frame` (1-based) of `tree` by the picture in `file` (BMP, PNG or DDS, see
// ReadPictureFile): the frame's header is read, the file read under `rule` (its declared size
// checked before it is decoded), a Dxt1/Dxt5 picture with a side below 4 refused
// (TooSmallForBlocks) unless it shows what the frame shows already, the new entry
// built (the old header with byte 2 rewritten from the picture's size, then the picture for
// Bgra32 or its level chain, never shorter than the top level, in which every block whose
// pixels still are the stored block's decode keeps its stored bytes; a DDS file of the
// frame's block format and size gives its blocks as they are) and installed with
// ReplaceFrameData, unless it equals the old entry. On any failure the tree is unchanged.
// Nothing is shown: the caller updates the display and the enabling flags.
Result<FrameImport, ImportError> ImportIntoFrame(const Session& s, BlockTree& tree,
                                                 std::uint32_t frame,
                                                 const std::filesystem::path& file, SizeRule rule,
                                                 const EncodeOptions& options);

// The two halves of ImportIntoFrame, for callers that build several frames' entries at once
// and install them one after the other (the batch import): BuildFrameImport reads `file` and
// makes the new entry of `leaf` (a FrameLeaf of some tree), touching nothing but that leaf
// (its size fixed as ReadLeafTextureInfo does); PlaceFrameImport installs it as frame `frame`
// of `tree`. Build leaves the tree as it was on any failure.
struct FrameEntry {
    Bytes bytes;  // empty when the frame keeps its entry (outcome.unchanged)
    FrameImport outcome;
};
Result<FrameEntry, ImportError> BuildFrameImport(const Session& s, ResourceNode& leaf,
                                                 const std::filesystem::path& file, SizeRule rule,
                                                 const EncodeOptions& options);
Result<FrameImport, ImportError> PlaceFrameImport(BlockTree& tree, std::uint32_t frame,
                                                  FrameEntry entry);

// After a forced portrait import replaced the current frame: with LOGOUT on, the frame is
// dumped as a one-entry texture pack to
// PortraitDumpPath; a failed dump is reported and leaves the replacement in place.
void DumpReplacedPortrait(Session& s);

}  // namespace tavrel
