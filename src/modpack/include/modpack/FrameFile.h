#pragma once

#include <string>

#include "base/Bytes.h"
#include "base/Result.h"
#include "modpack/PackManifest.h"

// The file of a pack that holds one frame's entry, in a format a common viewer opens: a DDS
// file of the stored blocks exactly (Dxt1, Dxt5: every level the entry holds) or of the 32-bit
// pixels (Bgra32). An entry whose data is no whole chain of levels is kept as its bytes
// (".entry"). The entry's header is the manifest's.
namespace tavrel {

struct FrameFile {
    std::string extension;  // ".dds" or ".entry"
    int levels = 0;         // levels in the DDS file; 0 for ".entry"
    Bytes bytes;
};

// The file for `entry` (header and data as the frame's leaf stores them).
FrameFile FileOfEntry(ByteView entry);

// True when the frame's `size` is what a file of its `levels` holds after its header.
bool FrameFileFits(const PackFrame& frame);

// Largest file `name` may be for the frame: what the zip may declare before it is read.
std::uint64_t FrameFileLimit(const PackFrame& frame, const std::string& name);

// The new entry from the frame's file `name` (".dds", ".png" for Bgra32, ".entry"): the
// manifest's header followed by the file's data, checked against the frame's size, class and
// levels and against its new_sha256. Fails naming the file and what is wrong.
Result<Bytes> EntryOfFile(const PackFrame& frame, const std::string& name, ByteView file);

}  // namespace tavrel
