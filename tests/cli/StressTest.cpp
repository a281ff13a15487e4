#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "archive/ArchiveIndex.h"
#include "archive/ResourceTree.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

// Several tavrel-cli processes at once on one archive and on same-named archives in other
// folders (one of them moved away mid-run), sharing one program folder, for a fixed number of
// rounds. Commands may be refused as "in use"; a change a command reported as kept must in
// the end be in the archive or in its temporary copy, and no archive ever shows another
// one's change.
namespace tavrel {
namespace {

using test::ShellQuote;
namespace fs = std::filesystem;

constexpr int kRounds = 6;

// The pixels of frame 1 of `block` as the archive and its copies hold them now.
Bytes FramePixels(const fs::path& archive, const fs::path& program, std::uint32_t block) {
    ArchiveIndex index;
    const auto opened = OpenArchive(index, archive, OpenMode::ReadOnly);
    EXPECT_TRUE(opened) << (opened ? "" : ErrorText(opened));
    auto read = ReadBlock(index, program, block);
    CloseArchive(index);
    if (!read) return {};
    BlockTree tree;
    ParseBlock(tree, std::move(read->bytes), nullptr);
    if (tree.frames.empty()) return {};
    const ResourceNode* leaf = FindFrameNode(tree, tree.frames[0]);
    return Bytes(leaf->data.begin() + 8, leaf->data.end());
}

Bytes Pixels(std::uint8_t seed) { return test::PatternPicture(4, 4, seed).pixels; }

TEST(Stress, ConcurrentCommandsNeverLoseAKeptChange) {
    test::TestDir dir;
    const fs::path program = dir / "prog";
    const fs::path shared = dir / "one" / "RES" / "faces.bin";
    const fs::path same_name = dir / "two" / "RES" / "faces.bin";
    const fs::path moving = dir / "three" / "RES" / "faces.bin";
    const fs::path moved = dir / "three-moved" / "RES" / "faces.bin";
    for (const auto& path : {shared, same_name, moving}) {
        fs::create_directories(path.parent_path());
        test::WriteFile(path, test::ArchiveBytes(test::StandardBlocks()));
    }
    std::map<std::uint32_t, Bytes> original;
    for (std::uint32_t b = 3; b <= 4; ++b) original[b] = FramePixels(same_name, program, b);

    auto run = [&](const fs::path& archive, const std::string& scratch, const std::string& line) {
        return test::RunCliLine(scratch,
                                "--program-dir " + ShellQuote(program.string()) + " " + line);
    };
    auto replace = [&](const fs::path& archive, const test::TestDir& scratch, std::uint32_t block,
                       std::uint8_t seed) {
        const fs::path bmp = scratch / ("p" + std::to_string(seed) + ".bmp");
        test::WriteFile(bmp, test::BmpBytes(test::PatternPicture(4, 4, seed), 32, true));
        return run(archive, scratch.path().string(),
                   "replace " + ShellQuote(archive.string()) + " " + std::to_string(block) + " 1 " +
                       ShellQuote(bmp.string()))
                   .exit_code == 0;
    };

    // The last change reported as kept, per block of the shared archive (each block has one
    // writer, so its changes are ordered).
    std::map<std::uint32_t, std::uint8_t> kept;
    std::mutex kept_mutex;
    auto keep = [&](std::uint32_t block, std::uint8_t seed) {
        std::lock_guard<std::mutex> lock(kept_mutex);
        kept[block] = seed;
    };

    // 1: replace blocks 3..5 of the shared archive, then save.
    std::thread saver([&] {
        test::TestDir scratch;
        for (int r = 0; r < kRounds; ++r) {
            for (std::uint32_t b = 3; b <= 5; ++b) {
                const auto seed = static_cast<std::uint8_t>(10 + r * 3 + b);
                if (replace(shared, scratch, b, seed)) keep(b, seed);
            }
            run(shared, scratch.path().string(), "save " + ShellQuote(shared.string()));
        }
    });
    // 2: batch import into blocks 6..8 of the shared archive.
    std::thread importer([&] {
        test::TestDir scratch;
        for (int r = 0; r < kRounds; ++r) {
            const fs::path folder = scratch / ("in" + std::to_string(r));
            fs::create_directories(folder);
            for (std::uint32_t b = 6; b <= 8; ++b) {
                const auto seed = static_cast<std::uint8_t>(100 + r * 3 + b);
                char name[32];
                std::snprintf(name, sizeof name, "%.5u_00001.bmp", b);
                test::WriteFile(folder / name,
                                test::BmpBytes(test::PatternPicture(4, 4, seed), 32, true));
            }
            const test::CliRun imported = run(
                shared, scratch.path().string(),
                "import " + ShellQuote(shared.string()) + " --from " + ShellQuote(folder.string()));
            if (imported.exit_code == 0)
                for (std::uint32_t b = 6; b <= 8; ++b)
                    keep(b, static_cast<std::uint8_t>(100 + r * 3 + b));
        }
    });
    // 3: the same-named archive elsewhere: replace, restore and save in turn.
    std::map<std::uint32_t, std::uint8_t> saved_b, pending_b;
    std::thread other([&] {
        test::TestDir scratch;
        for (int r = 0; r < kRounds; ++r) {
            for (std::uint32_t b = 3; b <= 4; ++b) {
                const auto seed = static_cast<std::uint8_t>(200 + r * 2 + b);
                if (replace(same_name, scratch, b, seed)) pending_b[b] = seed;
            }
            const std::string command = r % 2 == 0 ? "restore " : "save ";
            if (run(same_name, scratch.path().string(), command + ShellQuote(same_name.string()))
                    .exit_code == 0) {
                if (r % 2 != 0)
                    for (const auto& [b, seed] : pending_b) saved_b[b] = seed;
                pending_b.clear();
            }
        }
    });
    // 4: a third same-named archive, its game folder moved away halfway: its pending change
    // goes with it, and no other archive takes it meanwhile.
    std::uint8_t moving_kept = 0;
    std::thread mover([&] {
        test::TestDir scratch;
        fs::path path = moving;
        for (int r = 0; r < kRounds; ++r) {
            const auto seed = static_cast<std::uint8_t>(50 + r);
            if (replace(path, scratch, 3, seed)) moving_kept = seed;
            if (r == kRounds / 2) {
                fs::rename(dir / "three", dir / "three-moved");
                path = moved;
            }
        }
    });
    saver.join();
    importer.join();
    other.join();
    mover.join();

    ASSERT_FALSE(kept.empty());
    for (const auto& [block, seed] : kept)
        EXPECT_EQ(FramePixels(shared, program, block), Pixels(seed)) << "block " << block;
    for (std::uint32_t b = 3; b <= 4; ++b) {
        const Bytes expected = pending_b.count(b) ? Pixels(pending_b[b])
                               : saved_b.count(b) ? Pixels(saved_b[b])
                                                  : original[b];
        EXPECT_EQ(FramePixels(same_name, program, b), expected) << "same-named, block " << b;
    }
    ASSERT_NE(moving_kept, 0);
    EXPECT_EQ(FramePixels(moved, program, 3), Pixels(moving_kept)) << "moved away";
}

}  // namespace
}  // namespace tavrel
