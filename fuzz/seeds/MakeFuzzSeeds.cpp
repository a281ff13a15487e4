// make_fuzz_seeds OUT_DIR: writes a small seed corpus for every fuzz target into
// OUT_DIR/<target>/, built by the same format writers the tests use, so no binary sample
// is ever committed. The fuzzers start from well-formed inputs and damage them from there.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/ContainerBuilder.h"
#include "archive/LwCodec.h"
#include "base/Bytes.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"
#include "picture/DdsFile.h"
#include "picture/PngFile.h"
#include "support/BmpWriter.h"
#include "support/DdsWriter.h"
#include "support/PngWriter.h"
#if TAVREL_WITH_MODPACK
#include "modpack/FrameFile.h"
#include "modpack/PackManifest.h"
#include "modpack/PackWriter.h"
#include "modpack/Sha256.h"
#endif

namespace {

using tavrel::Bytes;
namespace fs = std::filesystem;

// Writes each seed to root/target/name. A failed write is only recorded, so every later seed is
// still attempted and main reports the failure once at the end.
class SeedWriter {
public:
    explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

    // The trunc flag makes a rerun replace seeds of the same name instead of appending to them.
    void Add(const std::string& target, const std::string& name, const Bytes& bytes) {
        const fs::path dir = root_ / target;
        fs::create_directories(dir);
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The stream state covers both a file that would not open and a short write. The flag is
        // never reset, so one failure is enough for failed() to return true.
        if (!out) failed_ = true;
    }
    // Copies text byte for byte, so the UTF-8 settings text is written as is.
    void Add(const std::string& target, const std::string& name, const std::string& text) {
        Add(target, name, Bytes(text.begin(), text.end()));
    }
    bool failed() const { return failed_; }

private:
    fs::path root_;
    bool failed_ = false;
};

// Deterministic pseudo-random bytes, so the corpus comes out the same on every run. Each step is a
// linear congruential update on a wrapping uint32, and the byte taken is bits 16 to 23 of the
// state. For seed 1 the state becomes 1103527590; shifted right by 16 that is 16838, and 16838 mod
// 256 gives a first byte of 198.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    for (auto& b : out) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

// Texture entries of every pixel class, both header lengths, square and oblong.
std::vector<Bytes> TextureEntries() {
    using tavrel::BuildTextureEntry;
    // Each entry uses a distinct Pattern seed, 1 to 6, so no two payloads are alike. Blocks reuses
    // entries 0, 1 and 2, so reordering this list also changes those seeds.
    return {
        BuildTextureEntry(1, 1, 2, 2, Pattern(4 * 4 * 4, 1)),           // Bgra32 4x4
        BuildTextureEntry(3, 6, 3, 3, Pattern(8 * 8 / 2 + 16 + 8, 2)),  // Dxt1 8x8, levels
        BuildTextureEntry(2, 8, 3, 2, Pattern(8 * 4, 3)),               // Dxt5 8x4
        BuildTextureEntry(1, 8, 2, 2, Pattern(16, 4), tavrel::kLongHeaderTags[0]),
        BuildTextureEntry(1, 6, 1, 1, Pattern(2, 5)),  // Dxt1 below 4x4
        BuildTextureEntry(1, 1, 0, 3, Pattern(8 * 4, 6), tavrel::kLongHeaderTags[2]),
    };
}

// Names follow the vector index, entry0 to entry5.
void TextureSeeds(SeedWriter& seeds, const std::vector<Bytes>& entries) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        seeds.Add("TextureDecode", "entry" + std::to_string(i), entries[i]);
}

// The LWC stream of `bytes`; no bytes when the encoder refused them.
Bytes Compressed(tavrel::LwCodec& codec, const Bytes& bytes) {
    // A refused input yields an empty Bytes, so the caller still writes a seed, just an empty one.
    auto encoded = codec.Encode(bytes);
    return encoded ? std::move(*encoded) : Bytes{};
}

// Blocks: packs, nested LINK containers of both header variants, LWC-compressed entries.
std::vector<Bytes> Blocks(const std::vector<Bytes>& entries, tavrel::LwCodec& codec) {
    using tavrel::BuildGt1g;
    using tavrel::BuildLink;
    // pack holds all six entries, small_pack only entries 0 and 2. lwc_pack is the compressed
    // small_pack, and lwc_entry is a pack whose single entry is the compressed entries[1].
    const Bytes pack = BuildGt1g(entries);
    const Bytes small_pack = BuildGt1g({entries[0], entries[2]});
    const Bytes lwc_pack = Compressed(codec, small_pack);
    const Bytes lwc_entry = BuildGt1g({Compressed(codec, entries[1])});
    // Index order matters. ArchiveSeeds takes blocks 0 to 3, LwcSeeds takes block 1, and main
    // names BlockParse seeds by index, so inserting anywhere but the end shifts what those seeds
    // hold.
    return {
        pack,
        BuildLink({Pattern(20, 7), pack, Pattern(9, 8)}),
        BuildLink({small_pack, BuildLink({small_pack}, tavrel::LinkHeader::Short16)},
                  tavrel::LinkHeader::Long32, {}, 4),
        BuildLink({lwc_pack, Pattern(12, 9)}),
        lwc_entry,
        BuildLink({BuildLink({BuildLink({small_pack})})}, tavrel::LinkHeader::Short16),
    };
}

// Archives, for opening and for the rebuild.
void ArchiveSeeds(SeedWriter& seeds, const std::vector<Bytes>& blocks) {
    using tavrel::BuildLink;
    using tavrel::LinkHeader;
    // The first two archive seeds share this tflag; the gaps seed passes its own four bytes.
    const Bytes tflag = {0, 0, 0, 0};
    // Both archive targets get identical files under identical names.
    for (const char* target : {"ArchiveOpen", "ArchiveRebuild"}) {
        seeds.Add(target, "long32", BuildLink(blocks, LinkHeader::Long32, tflag));
        seeds.Add(target, "short16", BuildLink({blocks[1], blocks[3]}, LinkHeader::Short16, tflag));
        seeds.Add(target, "gaps",
                  BuildLink({blocks[0], blocks[2]}, LinkHeader::Long32, {1, 2, 3, 4}, 16));
        // A bare pack with no LINK container around it, handed to the archive readers as is.
        seeds.Add(target, "gt1g", blocks[0]);
    }
}

// Covers an empty stream, 300 pseudo-random bytes, 5000 repeated zeros and a real container block.
// Any stream the encoder refuses is written as an empty file.
void LwcSeeds(SeedWriter& seeds, tavrel::LwCodec& codec, const std::vector<Bytes>& blocks) {
    seeds.Add("LwcDecode", "empty", Compressed(codec, Bytes{}));
    seeds.Add("LwcDecode", "pattern", Compressed(codec, Pattern(300, 10)));
    seeds.Add("LwcDecode", "zeros", Compressed(codec, Bytes(5000, 0)));
    seeds.Add("LwcDecode", "block", Compressed(codec, blocks[1]));
}

// One file comes from the tool's own encoder and the rest from MakeBmp. Where a layout gives a
// third value, it matches the header length the seed name states: 40, 52, 56, 108 and 124 for the
// Windows headers, 12 and 64 for OS/2.
void BitmapSeeds(SeedWriter& seeds) {
    using tavrel::test::BmpLayout;
    using tavrel::test::MakeBmp;
    using tavrel::test::PatternPicture;
    // EncodeBitmapFile returns a std::string, so its characters are copied into Bytes.
    const std::string written = tavrel::EncodeBitmapFile(PatternPicture(8, 4, 1));
    seeds.Add("BitmapRead", "written", Bytes(written.begin(), written.end()));
    seeds.Add("BitmapRead", "bottom_up24", MakeBmp(PatternPicture(5, 3, 2), BmpLayout{24}));
    seeds.Add("BitmapRead", "top_down24", MakeBmp(PatternPicture(3, 2, 3), BmpLayout{24, true}));
    seeds.Add("BitmapRead", "v5_32", MakeBmp(PatternPicture(4, 4, 4), BmpLayout{32, false, 124}));
    seeds.Add("BitmapRead", "bitfields",
              MakeBmp(PatternPicture(4, 2, 5), BmpLayout{32, false, 124, 3}));
    // One 24-bit pixel is 3 bytes, so each row needs BMP's padding to a multiple of 4 bytes.
    seeds.Add("BitmapRead", "one_wide24", MakeBmp(PatternPicture(1, 4, 6), BmpLayout{24}));
    // Bit fields in each place editors write them, and the OS/2 headers.
    BmpLayout masks_behind{32, true, 40, 3};
    seeds.Add("BitmapRead", "bitfields_behind_40", MakeBmp(PatternPicture(4, 3, 7), masks_behind));
    seeds.Add("BitmapRead", "alpha_bitfields_40",
              MakeBmp(PatternPicture(3, 2, 8), BmpLayout{32, false, 40, 6}));
    seeds.Add("BitmapRead", "bitfields_v2_52",
              MakeBmp(PatternPicture(2, 2, 9), BmpLayout{32, false, 52, 3}));
    seeds.Add("BitmapRead", "bitfields_v3_56",
              MakeBmp(PatternPicture(2, 3, 10), BmpLayout{32, true, 56, 3}));
    BmpLayout bgrx{32, false, 108, 3};
    // Red, green and blue masks with a zero alpha mask, giving the BGRX layout in the seed's name.
    bgrx.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    seeds.Add("BitmapRead", "bitfields_bgrx_v4", MakeBmp(PatternPicture(3, 3, 11), bgrx));
    seeds.Add("BitmapRead", "os2_core_24",
              MakeBmp(PatternPicture(5, 3, 12), BmpLayout{24, false, 12}));
    seeds.Add("BitmapRead", "os2_v2_24",
              MakeBmp(PatternPicture(3, 2, 13), BmpLayout{24, false, 64}));
}

// PNG files of several colour types and depths, one interlaced, one with transparency.
void PngSeeds(SeedWriter& seeds) {
    using tavrel::test::AppendPackedRow;
    using tavrel::test::MakePng;
    using tavrel::test::PatternPicture;
    using tavrel::test::PngLayout;
    seeds.Add("PngRead", "rgba8", *tavrel::EncodePng(PatternPicture(9, 5, 1), true, 6));
    seeds.Add("PngRead", "rgb8", *tavrel::EncodePng(PatternPicture(6, 7, 2), false, 1));
    // Colour types follow the PNG standard (0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA),
    // and channels must match the type for the sample count to be right.
    const struct {
        const char* name;
        std::uint8_t colour_type, depth, channels;
        bool interlaced;
    } kinds[] = {{"grey1", 0, 1, 1, false},    {"grey16", 0, 16, 1, true},
                 {"palette4", 3, 4, 1, false}, {"grey_alpha8", 4, 8, 2, false},
                 {"rgb16", 2, 16, 3, true},    {"rgba16", 6, 16, 4, false}};
    for (const auto& k : kinds) {
        PngLayout layout;
        // At 7 pixels wide, a depth-1 row is 7 bits and a depth-4 row is 28 bits, so neither fills
        // whole bytes. An odd 7×5 size also leaves some interlace passes uneven.
        layout.width = 7;
        layout.height = 5;
        layout.colour_type = k.colour_type;
        layout.bit_depth = k.depth;
        layout.interlaced = k.interlaced;
        // Sixteen entries cover every index a depth-4 image can hold. The alpha list covers only
        // the first two entries, a shorter transparency table than the palette.
        if (k.colour_type == 3) {
            for (int i = 0; i < 16; ++i)
                layout.palette.push_back({std::uint8_t(i * 16), 0, std::uint8_t(255 - i)});
            layout.palette_alpha = {0, 128};
        }
        const Bytes values = Pattern(layout.width * layout.height * k.channels, k.depth);
        for (std::uint32_t y = 0; y < layout.height; ++y) {
            std::vector<std::uint16_t> row;
            for (std::uint32_t i = 0; i < layout.width * k.channels; ++i) {
                const std::uint16_t v = values[y * layout.width * k.channels + i];
                // At 16 bits, v*257 spreads 0..255 over 0..65535 (255*257 = 65535). Lower depths
                // keep only the low bits; at depth 4, v = 198 becomes 198 % 16 = 6.
                row.push_back(k.depth == 16 ? std::uint16_t(v * 257)
                                            : std::uint16_t(v % (1u << k.depth)));
            }
            // Samples are packed one row at a time, at the kind's bit depth.
            AppendPackedRow(layout.samples, row, k.depth);
        }
        seeds.Add("PngRead", k.name, MakePng(layout));
    }
    // Ancillary chunks the reader passes over: text before and after the image data, a
    // private chunk, one with a wrong checksum; and tRNS, which it reads.
    using tavrel::test::WithPngChunk;
    const Bytes plain = *tavrel::EncodePng(PatternPicture(6, 4, 3), true, 6);
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    Bytes annotated = WithPngChunk(plain, "tEXt", text);
    annotated = WithPngChunk(annotated, "iTXt", {'X', 'M', 'L', 0, 0, 0, 0, 0, '<', 'x', '/', '>'});
    annotated = WithPngChunk(annotated, "prVt", Pattern(40, 11));
    // The final 12 bytes are the empty IEND chunk (4 length, 4 type, 4 CRC bytes), so inserting at
    // size - 12 places zTXt after the image data.
    annotated =
        WithPngChunk(annotated, "zTXt", {'C', 0, 0, 0x78, 0x01, 0x01, 0, 0, 0xFF, 0xFF, 0, 0, 0, 1},
                     annotated.size() - 12);
    seeds.Add("PngRead", "ancillary_chunks", annotated);
    // Offset 33 is the 8 signature bytes plus the 25-byte IHDR chunk, so the bad chunk sits right
    // after IHDR.
    seeds.Add("PngRead", "ancillary_bad_crc", WithPngChunk(plain, "tEXt", text, 33, true));
    PngLayout keyed;
    keyed.width = 4;
    keyed.height = 2;
    keyed.colour_type = 2;
    // A colour key for an RGB image. The samples give one byte to each of the 3 channels of the
    // 4×2 pixels, 24 bytes in all.
    keyed.transparent = std::array<std::uint16_t, 3>{1, 2, 3};
    keyed.samples = Pattern(2 * 4 * 3, 12);
    seeds.Add("PngRead", "rgb_colour_key", MakePng(keyed));
}

// DDS files: the tool's own, plain headers of each format with levels, and DX10 headers.
void DdsSeeds(SeedWriter& seeds) {
    using tavrel::DdsFormat;
    using tavrel::test::DdsLayout;
    using tavrel::test::FourCc;
    using tavrel::test::MakeDds;
    // Each top level is sized exactly for its format: 8×8 DXT1 is 4 blocks of 8 bytes, 8×4 DXT5 is
    // 2 blocks of 16, and 3×2 BGRA is 6 pixels of 4 bytes.
    seeds.Add("DdsRead", "own_dxt1", tavrel::EncodeDds(DdsFormat::Dxt1, 8, 8, Pattern(32, 1)));
    seeds.Add("DdsRead", "own_dxt5", tavrel::EncodeDds(DdsFormat::Dxt5, 8, 4, Pattern(32, 2)));
    seeds.Add("DdsRead", "own_bgra", tavrel::EncodeDds(DdsFormat::Bgra32, 3, 2, Pattern(24, 3)));
    DdsLayout dxt1;
    dxt1.width = 8;
    dxt1.height = 8;
    dxt1.mip_count = 4;
    dxt1.four_cc = FourCc("DXT1");
    // Four levels, 8×8, 4×4, 2×2 and 1×1, each at least one 8-byte block: 32 + 8 + 8 + 8.
    dxt1.data = Pattern(32 + 8 + 8 + 8, 4);
    seeds.Add("DdsRead", "dxt1_levels", MakeDds(dxt1));
    DdsLayout dxt5 = dxt1;
    dxt5.four_cc = FourCc("DXT5");
    dxt5.mip_count = 2;
    // Two levels: 8×8 is 4 blocks of 16 bytes, plus one block for 4×4.
    dxt5.data = Pattern(64 + 16, 5);
    seeds.Add("DdsRead", "dxt5_levels", MakeDds(dxt5));
    DdsLayout rgba;
    rgba.width = 4;
    rgba.height = 2;
    // Per-channel masks for uncompressed 32-bit pixels; the 4×2 image at 4 bytes each needs 32
    // bytes.
    rgba.masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    rgba.data = Pattern(32, 6);
    seeds.Add("DdsRead", "rgba", MakeDds(rgba));
    DdsLayout dx10 = dxt5;
    // In the DXGI enumeration, 77 is BC3 and 87 is B8G8R8A8. The bgra seed drops to one level
    // because only the 8×8×4 top level is supplied.
    dx10.dxgi_format = 77;
    seeds.Add("DdsRead", "dx10_bc3", MakeDds(dx10));
    dx10.dxgi_format = 87;
    dx10.mip_count = 1;
    dx10.data = Pattern(8 * 8 * 4, 7);
    seeds.Add("DdsRead", "dx10_bgra", MakeDds(dx10));
    // Headers refused for what they hold: a cube map, an array, a volume, in both headers.
    DdsLayout cube = dxt1;
    // DDS caps2 bits: 0x200 marks a cube map, 0xFC00 its six faces, and 0x200000 a volume.
    cube.caps2 = 0x200 | 0xFC00;
    seeds.Add("DdsRead", "cube_map", MakeDds(cube));
    DdsLayout volume = dxt1;
    volume.caps2 = 0x200000;
    seeds.Add("DdsRead", "volume", MakeDds(volume));
    DdsLayout dx10_cube = dxt5;
    dx10_cube.dxgi_format = 77;
    // In the DX10 header, misc flag 4 marks a cube texture, dimension 4 a 3D texture, and an array
    // size of 3 an array.
    dx10_cube.misc_flag = 4;
    seeds.Add("DdsRead", "dx10_cube_map", MakeDds(dx10_cube));
    DdsLayout dx10_array = dxt5;
    dx10_array.dxgi_format = 71;
    dx10_array.array_size = 3;
    seeds.Add("DdsRead", "dx10_array", MakeDds(dx10_array));
    DdsLayout dx10_volume = dxt5;
    dx10_volume.dxgi_format = 77;
    dx10_volume.dimension = 4;
    seeds.Add("DdsRead", "dx10_volume", MakeDds(dx10_volume));
}

// Covers CRLF line ends, a UTF-8 byte-order mark with lowercase names, spaces around '=' and a
// non-ASCII path, a repeated key, and a value given as <<<END up to a closing END line.
void SettingsSeeds(SeedWriter& seeds) {
    seeds.Add("SettingsParse", "plain",
              std::string("[GamePath]\r\nPATH_Ostrim=/games/Ostrim\r\n[TOOLSET]\r\nLOGOUT=1\r\n"));
    seeds.Add("SettingsParse", "utf8",
              std::string("\xEF\xBB\xBF; comment\n[gamepath]\npath_ostrim = /游戏/奥斯特 \n"));
    seeds.Add(
        "SettingsParse", "multi",
        std::string("[A]\nx=1\n[TOOLSET]\nLOGOUT=0\nLOGOUT=1\n[GamePath]\nPATH_Ostrim=<<<END\n"
                    "line\nEND\n"));
}

#if TAVREL_WITH_MODPACK
// Mod packs of the texture entries: each entry replaced by the next one of its size, as
// DDS files or as bytes, with and without the originals.
void PackSeeds(SeedWriter& seeds, const std::vector<Bytes>& entries) {
    // The first pass writes no original files and the second adds them, so the reader sees
    // manifests with and without original_file.
    for (const bool with_originals : {false, true}) {
        tavrel::PackManifest manifest;
        manifest.title = "seed";
        tavrel::PackWriter writer;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Bytes& entry = entries[i];
            const tavrel::TextureInfo info = tavrel::ReadTextureInfo(entry);
            // Entries shorter than their header are skipped. Frame numbers still come from the
            // index, so a pack may skip numbers.
            if (entry.size() < static_cast<std::size_t>(info.header_length)) continue;
            tavrel::PackFrame f;
            f.archive = "Maps/World.bin";
            f.block = 1;
            f.frame = static_cast<std::uint32_t>(i + 1);
            f.width = info.width;
            f.height = info.height;
            f.pixel_class = info.pixel_class;
            f.header.assign(entry.begin(), entry.begin() + info.header_length);
            f.size = entry.size();
            Bytes original = entry;
            // Flipping bits of the last byte keeps the size but changes the digest, so each
            // original differs from its new entry.
            original.back() ^= 0x5A;
            f.original_sha256 = tavrel::Sha256Hex(original);
            f.new_sha256 = tavrel::Sha256Hex(entry);
            f.original_size = original.size();
            const tavrel::FrameFile file = tavrel::FileOfEntry(entry);
            f.levels = file.levels;
            f.file = "frames/" + std::to_string(i) + file.extension;
            (void)writer.Add(f.file, file.bytes);
            if (with_originals) {
                f.original_file = "originals/" + std::to_string(i) + ".entry";
                (void)writer.Add(f.original_file, original);
            }
            manifest.frames.push_back(std::move(f));
        }
        // The manifest is added last, after every file it names.
        const std::string text = tavrel::ManifestText(manifest);
        (void)writer.Add(tavrel::kManifestName, Bytes(text.begin(), text.end()));
        auto pack = writer.Finish();
        // Only a pack that Finish returns becomes a seed.
        if (pack) seeds.Add("PackRead", with_originals ? "with_originals" : "frames", *pack);
    }
}
#endif

}  // namespace

// Returns 2 on wrong usage, 1 if any seed could not be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    SeedWriter seeds{fs::path(argv[1])};
    // One codec serves both the compressed blocks and the LwcDecode seeds.
    auto codec = tavrel::MakeBuiltinLwCodec();
    const std::vector<Bytes> entries = TextureEntries();
    // Blocks is built from the texture entries, and ArchiveSeeds and LwcSeeds both depend on its
    // output, so these steps must stay in this order.
    const std::vector<Bytes> blocks = Blocks(entries, *codec);
    TextureSeeds(seeds, entries);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        seeds.Add("BlockParse", "block" + std::to_string(i), blocks[i]);
    ArchiveSeeds(seeds, blocks);
    LwcSeeds(seeds, *codec, blocks);
    BitmapSeeds(seeds);
    PngSeeds(seeds);
    DdsSeeds(seeds);
    SettingsSeeds(seeds);
#if TAVREL_WITH_MODPACK
    PackSeeds(seeds, entries);
#endif
    // Checked once, after every seed writer has run.
    if (seeds.failed()) {
        std::fprintf(stderr, "make_fuzz_seeds: cannot write under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
