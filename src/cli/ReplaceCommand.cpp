// tavrel-cli replace ARCHIVE BLOCK FRAME FILE [--force] (FILE a BMP, PNG or DDS file)
// Replaces one frame as the Import command would (or as the forced portrait import, with
// --force) and writes the block to its temporary copy, as leaving the block would. A file
// that gives back the frame's entry byte for byte leaves everything as it was ("unchanged").
#include <cstdio>

#include "CliCommand.h"
#include "CliUi.h"
#include "base/Utf8Path.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"

namespace tavrel::cli {

int RunReplace(const ReplaceArgs& args) {
    const std::uint32_t block = args.block;
    const std::uint32_t frame = args.frame;
    CliSession cli(args.program_dir);
    Session& s = cli.session;
    BrowseState& st = s.state;
    if (!cli.Open(PathFromUtf8(args.archive))) return kFatal;
    if (block < 1 || block > st.block_count) {
        std::fprintf(stderr, "block %u is outside 1..%u\n", block, st.block_count);
        return kUsage;
    }
    st.current_block = block;
    LoadBlock(s);
    if (st.tree_copy_problem) {
        // The change would have to go to that copy, which stays as it is: the user decides.
        std::fprintf(stderr,
                     "%s\nnothing is replaced until the copy is deleted (restore) or mended\n",
                     CopyProblemText(*st.tree_copy_problem).c_str());
        return kFatal;
    }
    if (frame < 1 || frame > st.frame_count) {
        std::fprintf(stderr, "frame %u is outside 1..%u of block %u\n", frame, st.frame_count,
                     block);
        return kUsage;
    }
    st.current_frame = frame;
    ShowCurrentFrame(s);
    if (args.force && !st.portrait_import_enabled) {
        std::fprintf(stderr, "--force applies to blocks 33..37 of a 49-block archive only\n");
        return kRefused;
    }
    const SizeRule rule = args.force ? SizeRule::AnyPowerOfTwo : SizeRule::SameAsFrame;
    const ImportOutcome outcome = ImportPicture(s, PathFromUtf8(args.bitmap), rule);
    if (outcome == ImportOutcome::Refused) return kRefused;  // the system's message is on stderr
    if (outcome == ImportOutcome::Unchanged) {
        std::printf("block %u frame %u unchanged\n", block, frame);
        return kOk;
    }
    if (!FlushModifiedBlock(s)) return kFatal;
    std::printf("block %u frame %u replaced; block copy %s\n", block, frame,
                PathToUtf8(BlockTempPath(st.archive, s.program_dir, block)).c_str());
    return kOk;
}

}  // namespace tavrel::cli
