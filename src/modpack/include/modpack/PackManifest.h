#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"
#include "format/TextureInfo.h"

// manifest.json of a mod pack: what the pack is, and per changed frame where it goes, what it
// was made against and which file of the pack holds it.
//
// {"format": "tavrel-modpack", "format_version": 1, "title": "...", "author": "...",
//  "tool": "Tavrel 1.0", "frames": [{"archive": "Interface/Icons.kx4", "block": 2,
//  "frame": 1, "width": 16, "height": 16, "pixel_class": "Dxt1", "levels": 1,
//  "header": "<hex>", "size": 136, "file": "frames/Interface/Icons.kx4/00002_00001.dds",
//  "original_sha256": "<hex>", "new_sha256": "<hex>",
//  "original_size": 264, "original_file": "originals/..."  (only with --with-originals)}]}
namespace tavrel {

inline constexpr const char* kManifestName = "manifest.json";
inline constexpr int kPackFormatVersion = 1;

struct PackFrame {
    std::string archive;  // relative to RES, "/" between parts
    std::uint32_t block = 0;
    std::uint32_t frame = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelClass pixel_class = PixelClass::Dxt5;
    // Levels the frame's file holds (a DDS file's mip-map count); 0 for a file of the
    // entry's bytes as they are (".entry").
    int levels = 0;
    Bytes header;            // the new entry's header (8 or 20 bytes)
    std::uint64_t size = 0;  // bytes of the new entry, header included
    std::string file;        // the pack's file of the new entry
    std::string original_sha256;
    std::string new_sha256;
    std::uint64_t original_size = 0;
    std::string original_file;  // the pack's file of the original entry; "" when not carried
};

struct PackManifest {
    int format_version = kPackFormatVersion;
    std::string title;
    std::string author;
    std::string tool;
    std::vector<PackFrame> frames;
};

// Most frames one pack may name, and the largest manifest read.
inline constexpr std::size_t kMaxPackFrames = 20000;
inline constexpr std::uint64_t kMaxManifestBytes = 8u << 20;
// Largest entry (and frame file) a pack may carry: far above any frame of the game.
inline constexpr std::uint64_t kMaxPackEntryBytes = 256u << 20;

std::string ManifestText(const PackManifest& manifest);

// Reads manifest.json and checks every field: types and ranges, file and archive names
// (EntryNameProblem), digests of 64 hex digits, the header agreeing with width, height and
// pixel class, the size fitting the header and the levels, no frame named twice. Fails with
// a message naming the frame (by its place in "frames") and the field.
Result<PackManifest> ParseManifest(ByteView text);

// "<archive> block B frame F": how messages name a frame.
std::string FrameName(const PackFrame& frame);

}  // namespace tavrel
