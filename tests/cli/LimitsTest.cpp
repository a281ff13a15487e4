#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/ContainerBuilder.h"
#include "archive/LwCodec.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// tavrel-cli against archives that ask for more than a machine has: the pictures an export
// decodes are bounded by --max-output, a block too large to read is refused, and running out
// of memory ends the command with a message instead of an abort.
namespace tavrel {
namespace {

using test::ShellQuote;
using test::WriteFile;

namespace fs = std::filesystem;

// The sanitizers reserve their shadow memory up front, which an address-space limit forbids.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAVREL_SANITIZED 1
#endif
#endif

test::CliRun RunIn(const test::TestDir& dir, const std::string& line,
                   const std::string& prefix = "") {
    return test::RunCliLine(
        dir.path(), "--program-dir " + ShellQuote((dir / "prog").string()) + " " + line, prefix);
}

std::size_t FileCount(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// Each frame is decoded once, and an export stops before the pictures it decodes exceed the
// limit: exactly the pictures' bytes pass, one byte less does not.
TEST(Limits, ExportDecodesEachFrameOnceWithinItsLimit) {
    test::TestDir dir;
    const fs::path archive = dir / "a.bin";
    WriteFile(archive, test::ArchiveBytes(test::StandardBlocks()));
    // Block 1: 8x8 x 3 frames; blocks 3..24: one 4x4 frame each.
    const std::uint64_t total = 3 * 8 * 8 * 4 + 22 * 4 * 4 * 4;
    struct Case {
        std::uint64_t limit;
        int exit_code;
        std::size_t files;
    };
    for (const Case c : {Case{total, 0, 25}, Case{total - 1, 1, 24}, Case{8 * 8 * 4 * 2, 1, 2}}) {
        SCOPED_TRACE(c.limit);
        const fs::path out = dir / ("out" + std::to_string(c.limit));
        fs::create_directory(out);
        const test::CliRun run =
            RunIn(dir, "export " + ShellQuote(archive.string()) + " --out " +
                           ShellQuote(out.string()) + " --max-output " + std::to_string(c.limit));
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_EQ(FileCount(out), c.files);
        if (c.exit_code != 0) {
            EXPECT_NE(run.err.find("--max-output"), std::string::npos) << run.err;
        }
    }
}

// A few kilobytes naming a 2048 x 2048 picture in every block: the export stops at the limit
// instead of writing 16 MiB per block.
TEST(Limits, CompressedPicturesInEveryBlockStopAtTheLimit) {
    test::TestDir dir;
    const Bytes pixels(2048 * 2048 * 4, 0);
    const Bytes pack = BuildGt1g({BuildTextureEntry(1, 1, 11, 11, pixels)});
    const auto stream = MakeBuiltinLwCodec()->Encode(pack);
    ASSERT_TRUE(stream);
    const Bytes block = BuildLink({*stream});
    const fs::path archive = dir / "crafted.bin";
    WriteFile(archive, BuildLink(std::vector<Bytes>(24, block)));
    ASSERT_LT(fs::file_size(archive), 24u * 8192);
    const fs::path out = dir / "out";
    fs::create_directory(out);
    const test::CliRun run = RunIn(dir, "export " + ShellQuote(archive.string()) + " --out " +
                                            ShellQuote(out.string()) + " --max-output 40000000");
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(FileCount(out), 2u);
    EXPECT_NE(run.err.find("40000000"), std::string::npos) << run.err;
}

// A 24-block archive whose block 2 claims `size` bytes of a sparse file.
fs::path SparseArchive(const test::TestDir& dir, std::uint32_t size) {
    std::vector<Bytes> blocks(24, Bytes{1, 2, 3});
    Bytes bytes = BuildLink(blocks);
    const std::uint64_t end = bytes.size();
    StoreU32(bytes.data() + 32 + 8 + 4, size);  // block 2's size
    StoreU32(bytes.data() + 32 + 8, static_cast<std::uint32_t>(end));
    const fs::path archive = dir / "sparse.bin";
    WriteFile(archive, bytes);
    fs::resize_file(archive, end + size);
    return archive;
}

TEST(Limits, BlockLargerThanTheLimitIsRefused) {
    test::TestDir dir;
    const fs::path archive = SparseArchive(dir, (1u << 30) + 1);
    const test::CliRun run = RunIn(dir, "frames " + ShellQuote(archive.string()) + " 2");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("a block may have"), std::string::npos) << run.err;
}

#ifndef TAVREL_SANITIZED
// Out of memory (here: a 900 MB block under a 400 MB address-space limit) is a message and
// exit 1, never an abort.
TEST(Limits, OutOfMemoryEndsTheCommandWithAMessage) {
    test::TestDir dir;
    const fs::path archive = SparseArchive(dir, 900u << 20);
    const test::CliRun run =
        RunIn(dir, "frames " + ShellQuote(archive.string()) + " 2", "ulimit -v 400000; ");
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("out of memory"), std::string::npos) << run.err;
}
#endif

}  // namespace
}  // namespace tavrel
