/*
 * Lists the frames of one archive block, taken from its temporary copy when one exists, with each
 * frame's texture header fields. RunFrames opens the archive read-only, checks the block number,
 * parses the block through ParseCheckedBlock and closes the archive before ReadFrames walks the
 * parsed tree into rows. A problem with the copy goes to stderr, but the listing still runs and
 * exits with kOk. The rows are then printed as JSON or as aligned text.
 */
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "ArchiveArgument.h"
#include "CliCommand.h"
#include "JsonOutput.h"
#include "archive/LwCodec.h"
#include "archive/ResourceTree.h"
#include "browse/CopyCheck.h"

// tavrel-cli frames ARCHIVE BLOCK [--json]: the frames of one block (its temporary copy when
// one exists) with what their texture headers say.
namespace tavrel::cli {

namespace {

// One printed line: the 1-based frame number, the texture header fields, the level count and the
// path code (twelve hex digits plus the terminating NUL).
struct FrameRow {
    std::uint32_t frame = 0;
    TextureInfo info;
    int levels = 0;
    char debug_code[13] = {};
};

// Index levels 0, 1 and 2 of the frame's path, each as "%.4X".
void DebugCode(const FramePath& path, char (&out)[13]) {
    // Example: indices 1, 42 and 3 give "0001002A0003". snprintf cuts off anything past twelve
    // characters, so the buffer always ends in a NUL.
    std::snprintf(out, sizeof out, "%.4X%.4X%.4X", path.index[0], path.index[1], path.index[2]);
}

std::vector<FrameRow> ReadFrames(BlockTree& tree) {
    std::vector<FrameRow> rows;
    for (std::size_t k = 0; k < tree.frames.size(); ++k) {
        ResourceNode* leaf = FindFrameNode(tree, tree.frames[k]);
        if (!leaf) continue;
        FrameRow row;
        // Frames are numbered by their position in tree.frames, so a frame whose node is not found
        // leaves a gap in the numbers instead of shifting the later frames.
        row.frame = static_cast<std::uint32_t>(k + 1);
        row.info = ReadLeafTextureInfo(*leaf);
        row.levels = LevelCount(leaf->data);
        DebugCode(tree.frames[k], row.debug_code);
        rows.push_back(row);
    }
    return rows;
}

void PrintFramesJson(std::uint32_t block, bool from_temp, const std::vector<FrameRow>& rows) {
    nlohmann::ordered_json frames = nlohmann::ordered_json::array();
    for (const auto& r : rows) {
        frames.push_back({{"frame", r.frame},
                          {"width", r.info.width},
                          {"height", r.info.height},
                          {"class", PixelClassName(r.info.pixel_class)},
                          {"header_length", r.info.header_length},
                          {"entry_size", r.info.entry_size},
                          {"levels", r.levels},
                          {"debug_code", r.debug_code}});
    }
    PrintJson({{"block", block}, {"from_temp", from_temp}, {"frames", std::move(frames)}});
}

void PrintText(std::uint32_t block, bool from_temp, const std::vector<FrameRow>& rows) {
    std::printf("block %u%s: %zu frames\n", block, from_temp ? " (temporary copy)" : "",
                rows.size());
    for (const auto& r : rows) {
        std::printf("frame %5u  %5d x %-5d  %-6s  header %2d  entry %10lld  levels %2d  %s\n",
                    r.frame, r.info.width, r.info.height, PixelClassName(r.info.pixel_class),
                    r.info.header_length, static_cast<long long>(r.info.entry_size), r.levels,
                    r.debug_code);
    }
}

}  // namespace

int RunFrames(const FramesArgs& args) {
    const std::uint32_t block = args.block;
    ArchiveIndex index;
    if (int code = OpenArchiveArgument(index, args.archive, OpenMode::ReadOnly); code != kOk)
        return code;
    // The argument parser already refuses block 0, so only the upper bound needs checking here.
    if (block > index.entry_count) {
        std::fprintf(stderr, "block %u does not exist: the archive has %u blocks\n", block,
                     index.entry_count);
        CloseArchive(index);
        return kFatal;
    }
    auto read = ReadBlock(index, args.program_dir, block);
    if (!read) {
        CloseArchive(index);
        std::fprintf(stderr, "cannot read block %u: %s\n", block, ErrorText(read).c_str());
        return kFatal;
    }
    auto codec = LoadLwCodec(args.program_dir);
    CheckedBlock checked =
        ParseCheckedBlock(index, args.program_dir, block, std::move(*read), codec.get());
    CloseArchive(index);
    if (checked.copy_problem)
        std::fprintf(stderr, "%s\n", CopyProblemText(*checked.copy_problem).c_str());
    const auto rows = ReadFrames(checked.tree);
    if (args.json) {
        PrintFramesJson(block, checked.from_temp, rows);
    } else {
        PrintText(block, checked.from_temp, rows);
    }
    return kOk;
}

}  // namespace tavrel::cli
