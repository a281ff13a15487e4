/*
 * Converts between a frame's stored entry, a texture header followed by pixel data, and the file a
 * mod pack carries for it. FileOfEntry writes a DDS file when the data is exactly a chain of mip
 * levels, and otherwise an .entry file of the bytes after the header. EntryOfFile reverses this
 * from a .dds, .png or .entry file, rebuilding header plus data and checking it against the
 * manifest's frame. FrameFileFits and FrameFileLimit give size checks that need no file.
 */
#include "modpack/FrameFile.h"

#include <algorithm>

#include "modpack/Sha256.h"
#include "picture/DdsFile.h"
#include "picture/PngFile.h"

namespace tavrel {

namespace {

bool EndsWith(const std::string& text, const char* tail) {
    const std::string t(tail);
    return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

// Levels a full chain of this size has (down to 1 x 1).
int FullChainLevels(std::int32_t width, std::int32_t height) {
    // Counts levels while either side, halved levels-1 times, is still above 1: 8 x 2 gives 8x2,
    // 4x1, 2x1 and 1x1, so 4.
    int levels = 1;
    while ((width >> (levels - 1)) > 1 || (height >> (levels - 1)) > 1) ++levels;
    return levels;
}

std::uint64_t ChainBytes(PixelClass c, std::int32_t width, std::int32_t height, int levels) {
    std::uint64_t total = 0;
    // Each level halves both sides, clamped at 1, so a 4 x 1 level is followed by 2 x 1 and then 1
    // x 1.
    for (int i = 0; i < levels; ++i)
        total += DdsLevelSize(DdsFormatOf(c), std::max(width >> i, 1), std::max(height >> i, 1));
    return total;
}

// The level count whose chain is exactly `data` bytes (1 only for Bgra32); 0 when none is.
int LevelsHolding(const TextureInfo& info, std::uint64_t data) {
    const bool blocks = Traits(info.pixel_class).block_compressed;
    // Only block-compressed classes may hold a partial or full mip chain; other classes are only
    // matched as a single level.
    const int most = blocks ? FullChainLevels(info.width, info.height) : 1;
    for (int levels = 1; levels <= most; ++levels)
        if (ChainBytes(info.pixel_class, info.width, info.height, levels) == data) return levels;
    return 0;
}

Failure<Error> Refuse(const std::string& name, const std::string& why) {
    return MakeError("entry \"" + name + "\": " + why);
}

}  // namespace

FrameFile FileOfEntry(ByteView entry) {
    const TextureInfo info = ReadTextureInfo(entry);
    const std::size_t header = static_cast<std::size_t>(info.header_length);
    // Sides above kPictureFileMaxSide are never split into levels and fall to the .entry form.
    const bool sized = info.width <= kPictureFileMaxSide && info.height <= kPictureFileMaxSide;
    const int levels =
        entry.size() >= header && sized ? LevelsHolding(info, entry.size() - header) : 0;
    // The header is dropped here too; min keeps an entry shorter than its header from reading past
    // its end, giving an empty file.
    if (levels == 0)
        return FrameFile{".entry", 0,
                         Bytes(entry.begin() + std::min(header, entry.size()), entry.end())};
    std::vector<ByteView> chain;
    std::size_t at = header;
    for (int i = 0; i < levels; ++i) {
        const auto size = static_cast<std::size_t>(DdsLevelSize(DdsFormatOf(info.pixel_class),
                                                                std::max(info.width >> i, 1),
                                                                std::max(info.height >> i, 1)));
        // Each level's view follows the previous one; LevelsHolding already proved these sizes sum
        // to exactly the data length.
        chain.push_back(entry.subspan(at, size));
        at += size;
    }
    return FrameFile{".dds", levels,
                     EncodeDdsChain(DdsFormatOf(info.pixel_class), info.width, info.height, chain)};
}

bool FrameFileFits(const PackFrame& frame) {
    const std::uint64_t data = frame.size - frame.header.size();
    // An .entry frame only has to stay within the per-entry limit; a DDS frame's data must equal
    // its level chain exactly.
    if (frame.levels == 0) return frame.size <= kMaxPackEntryBytes;
    if (!Traits(frame.pixel_class).block_compressed && frame.levels != 1) return false;
    if (frame.levels > FullChainLevels(frame.width, frame.height)) return false;
    return ChainBytes(frame.pixel_class, frame.width, frame.height, frame.levels) == data;
}

std::uint64_t FrameFileLimit(const PackFrame& frame, const std::string& name) {
    const std::uint64_t data = frame.size - frame.header.size();
    if (EndsWith(name, ".entry")) return data;
    // PNG size does not follow from the data, so a quarter more plus 1 MiB is allowed: 4 MiB of
    // pixels allows 6 MiB.
    if (EndsWith(name, ".png")) return data + data / 4 + (1u << 20);  // a badly packed PNG
    // A DDS file is at most its basic and DX10 headers plus the level data.
    return kDdsHeaderSize + kDdsDx10HeaderSize + data;
}

Result<Bytes> EntryOfFile(const PackFrame& frame, const std::string& name, ByteView file) {
    const std::uint64_t data_size = frame.size - frame.header.size();
    // The entry is rebuilt as the manifest's header followed by the payload from the file, then
    // checked as a whole below.
    Bytes entry(frame.header.begin(), frame.header.end());
    if (EndsWith(name, ".entry")) {
        if (frame.levels != 0) return Refuse(name, "an .entry file for a frame of DDS levels");
        entry.insert(entry.end(), file.begin(), file.end());
    } else if (EndsWith(name, ".dds")) {
        if (frame.levels == 0) return Refuse(name, "a DDS file for a frame without levels");
        const DdsDecode dds = DecodeDds(file);
        if (dds.outcome != DdsOutcome::Success) return Refuse(name, "not a readable DDS file");
        const DdsImage& image = dds.image;
        if (image.format != DdsFormatOf(frame.pixel_class) || image.width != frame.width ||
            image.height != frame.height ||
            image.levels.size() != static_cast<std::size_t>(frame.levels))
            return Refuse(name, "the DDS file's format, size or levels are not the frame's");
        for (const Bytes& level : image.levels)
            entry.insert(entry.end(), level.begin(), level.end());
    } else if (EndsWith(name, ".png")) {
        if (frame.pixel_class != PixelClass::Bgra32 || frame.levels != 1)
            return Refuse(name, "a PNG file for a frame that is not Bgra32");
        // The decoder is given the expected size; SizeMismatch and a returned picture of another
        // size both get the same message.
        const PngDecode png = DecodePng(file, frame.width, frame.height);
        if (png.outcome == PngOutcome::SizeMismatch)
            return Refuse(name, "the PNG file's size is not the frame's");
        if (png.outcome != PngOutcome::Success) return Refuse(name, "not a readable PNG file");
        if (png.picture.width != frame.width || png.picture.height != frame.height)
            return Refuse(name, "the PNG file's size is not the frame's");
        entry.insert(entry.end(), png.picture.pixels.begin(), png.picture.pixels.end());
    } else {
        return Refuse(name, "not a .dds, .png or .entry file");
    }
    if (entry.size() - frame.header.size() != data_size)
        return Refuse(name, "holds " + std::to_string(entry.size() - frame.header.size()) +
                                " bytes of data, the frame " + std::to_string(data_size));
    // Whatever the file type, only the exact entry whose hash the manifest records is accepted.
    if (Sha256Hex(entry) != frame.new_sha256)
        return Refuse(name, "its entry does not match the manifest's new_sha256");
    return entry;
}

}  // namespace tavrel
