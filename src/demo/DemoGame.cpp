/*
 * Writes a demo game folder from a GamePlan. Each archive's blocks are rendered recursively into
 * bytes: plain data, packs of texture entries, or link containers, each optionally compressed with
 * the built-in LWC codec. The rendered blocks are joined into one link container per archive and
 * written to disk, followed by the plan's other text files. A DemoResult gathers the file, byte
 * and frame counts and the error text, and writing stops at the first failure with ok left false.
 */
#include "demo/DemoGame.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "archive/LwCodec.h"
#include "base/Utf8Path.h"
#include "texture/TextureEncoder.h"

namespace tavrel::demo {
namespace {

namespace fs = std::filesystem;

// Plain data: a readable line followed by a counting pattern. It starts with "DATA", so it
// is never taken for a container or a compressed stream.
Bytes RenderPlain(std::uint32_t size, std::uint32_t seed) {
    // 64 bytes hold the fixed text, the seed padded to at least five digits, and the newline. When
    // `size` is smaller than the line, the line is cut at `size` bytes.
    char line[64];
    std::snprintf(line, sizeof line, "DATA demo block data %05u\n", seed);
    Bytes out;
    out.reserve(size);
    for (const char* p = line; *p && out.size() < size; ++p)
        out.push_back(static_cast<std::uint8_t>(*p));
    // The fill byte is seed * 7 + i wrapped to 8 bits. For seed 3 and size 30 the 27-byte line is
    // followed by 21, 22, 23.
    for (std::uint32_t i = 0; out.size() < size; ++i)
        out.push_back(static_cast<std::uint8_t>(seed * 7 + i));
    return out;
}

// Bgra32 frames store the generated pixels as they are, while Dxt1 and Dxt5 frames store the
// block-encoded picture.
Bytes PixelData(const FramePlan& frame) {
    const Picture picture = MakePicture(frame.picture, frame.Width(), frame.Height(), frame.seed);
    // The fast mode keeps the demo quick to write; it is plenty for smooth pictures.
    const EncodeOptions options{EncodeQuality::Fast, 0};
    switch (frame.Class()) {
        case PixelClass::Bgra32:
            return picture.pixels;
        case PixelClass::Dxt1:
            return EncodeBc1(picture, options);
        case PixelClass::Dxt5:
            return EncodeBc3(picture, options);
    }
    // A pixel class outside the switch gives empty pixel data.
    return {};
}

bool WriteFile(const fs::path& path, ByteView bytes, DemoResult& result) {
    std::error_code ec;
    // Parent folders are created first so that nested plan paths such as RES/Interface/Menus/Old
    // can be written into an empty directory.
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        result.error =
            "cannot create folder " + PathToUtf8(path.parent_path()) + ": " + ec.message();
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // close() flushes the stream, so a failed write only shows in the stream state after this
    // line; checking before it could miss the error.
    out.close();
    if (!out) {
        result.error = "cannot write " + PathToUtf8(path);
        return false;
    }
    // The counters grow only for files that were written completely.
    ++result.files;
    result.bytes += bytes.size();
    return true;
}

// Counts the frames of this node and of every nested child, compressed ones included.
std::size_t CountFrames(const NodePlan& node) {
    std::size_t n = node.frames.size();
    for (const NodePlan& child : node.children) n += CountFrames(child);
    return n;
}

}  // namespace

Bytes RenderFrame(const FramePlan& frame) {
    return BuildTextureEntry(frame.levels, frame.format_code, frame.width_exp, frame.height_exp,
                             PixelData(frame), frame.tag);
}

// Rendering is recursive. A failing child leaves its message in `error` and the failure is passed
// up unchanged. Compression is applied last to this node's whole bytes, so a compressed link also
// compresses children that are already compressed.
std::optional<Bytes> RenderNode(const NodePlan& node, LwCodec& codec, std::string& error) {
    Bytes bytes;
    switch (node.type) {
        case NodeType::Plain:
            bytes = RenderPlain(node.plain_size, node.seed);
            break;
        case NodeType::Pack: {
            std::vector<Bytes> entries;
            for (const FramePlan& f : node.frames) entries.push_back(RenderFrame(f));
            bytes = BuildGt1g(entries);
            break;
        }
        case NodeType::Link: {
            std::vector<Bytes> entries;
            for (const NodePlan& child : node.children) {
                auto entry = RenderNode(child, codec, error);
                if (!entry) return std::nullopt;
                entries.push_back(std::move(*entry));
            }
            bytes = BuildLink(entries, node.header);
            break;
        }
    }
    if (!node.compressed) return bytes;
    auto stream = codec.Encode(bytes);
    if (!stream) {
        error = "the LWC codec could not compress an entry";
        return std::nullopt;
    }
    return std::move(*stream);
}

// One codec instance serves every archive. The failing archive's plan path is appended to the
// renderer's message, e.g. "... an entry (RES/Maps/World.bin)".
DemoResult WriteGame(const GamePlan& plan, const fs::path& dir) {
    DemoResult result;
    auto codec = MakeBuiltinLwCodec();
    for (const ArchivePlan& archive : plan.archives) {
        std::vector<Bytes> blocks;
        for (const NodePlan& block : archive.blocks) {
            auto bytes = RenderNode(block, *codec, result.error);
            if (!bytes) {
                result.error += " (" + archive.path + ")";
                return result;
            }
            blocks.push_back(std::move(*bytes));
            result.frames += CountFrames(block);
        }
        if (!WriteFile(PlanPath(dir, archive.path),
                       BuildLink(blocks, archive.header, archive.tflag), result))
            return result;
    }
    for (const OtherFile& file : plan.other_files) {
        const Bytes text(file.text.begin(), file.text.end());
        if (!WriteFile(PlanPath(dir, file.path), text, result)) return result;
    }
    // ok is set only after every archive and every other file was written.
    result.ok = true;
    return result;
}

DemoResult WriteDemoGame(const fs::path& dir, DemoSize size) {
    return WriteGame(MakeGamePlan(size), dir);
}

}  // namespace tavrel::demo
