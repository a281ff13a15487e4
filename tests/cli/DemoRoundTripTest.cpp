// The modder's loop on the demo game (small pictures, every archive): export, import the
// unchanged folder (twice), edit a square in every picture, import, export again, import
// that. Every frame's entry stays byte for byte unless its picture was edited, and then only
// the edited blocks change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "demo/DemoGame.h"
#include "picture/BitmapFile.h"
#include "support/CliRunner.h"
#include "support/Harness.h"

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSquareAt = 6;  // not on a block edge: the square touches five blocks a side
constexpr int kSquare = 16;

using Entries = std::vector<Bytes>;  // every frame of every block, in order

// Reads every frame's entry through the browsing layer (own program folder: no copies).
Entries ReadEntries(const fs::path& archive) {
    Harness h;
    h.Select(archive);
    Entries out;
    EXPECT_TRUE(h.s.state.archive_open) << archive;
    for (std::uint32_t b = 1; b <= h.s.state.block_count; ++b) {
        h.s.state.current_block = b;
        LoadBlock(h.s);
        for (std::uint32_t f = 1; f <= h.s.state.frame_count; ++f) out.push_back(h.LeafBytes(f));
    }
    CloseArchive(h.s.state.archive);  // the command line locks it next
    return out;
}

Picture ReadPicture(const fs::path& path) {
    auto read = ReadReplacementBitmap(path, std::nullopt, std::nullopt);
    EXPECT_TRUE(read) << path;
    return read ? std::move(*read) : Picture();
}

bool InSquare(int x, int y) {
    return x >= kSquareAt && x < kSquareAt + kSquare && y >= kSquareAt && y < kSquareAt + kSquare;
}

// The square's 4 x 4 blocks.
bool InSquareBlocks(int x, int y) {
    const int first = kSquareAt / 4, last = (kSquareAt + kSquare - 1) / 4;
    return x / 4 >= first && x / 4 <= last && y / 4 >= first && y / 4 <= last;
}

void PaintSquare(Picture& p) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!InSquare(x, y)) continue;
            std::uint8_t* px = p.row(y) + x * 4;
            px[0] = static_cast<std::uint8_t>(x * 9);
            px[1] = static_cast<std::uint8_t>(255 - y * 5);
            px[2] = 30;
        }
    }
}

struct DemoRoundTrip : ::testing::Test {
    Harness h;  // for its folders
    fs::path game = h.dir / "demo";
    void SetUp() override { ASSERT_TRUE(demo::WriteDemoGame(game, demo::DemoSize::Fixture).ok); }
    CliRun Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--program-dir", h.program_dir.string()});
        return RunCli(h.dir.path(), args);
    }
    fs::path Folder(const std::string& name) {
        const fs::path folder = h.dir / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        return folder;
    }
    void Export(const fs::path& archive, const fs::path& folder) {
        const CliRun r = Run({"export", archive.string(), "--out", folder.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    // Imports `folder` and returns the command's report line.
    std::string Import(const fs::path& archive, const fs::path& folder) {
        const CliRun r = Run({"import", archive.string(), "--from", folder.string()});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    }
    // Every recognised archive; with `few`, the four of up to 131 blocks, which between them hold
    // every pixel class, long headers and "LWC" entries.
    std::vector<fs::path> Archives(bool few = false) {
        std::vector<fs::path> out;
        const demo::GamePlan plan = demo::MakeGamePlan(demo::DemoSize::Fixture);
        for (const auto& a : plan.archives) {
            if (a.path == plan.unrecognised_archive || (few && a.blocks.size() > 131)) continue;
            out.push_back(demo::PlanPath(game, a.path));
        }
        return out;
    }
};

// The import's report; with nothing changed the archive is left as it was, and it says so.
std::string Report(std::size_t unchanged, std::size_t changed, const fs::path& archive) {
    char line[96];
    std::snprintf(line, sizeof line, "%zu frames unchanged, %zu changed, 0 refused\n", unchanged,
                  changed);
    if (changed != 0) return line;
    return line + ("nothing changed: " + archive.string() + " is left as it was\n");
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(DemoRoundTrip, UnchangedFoldersKeepTheArchiveTwice) {
    for (const fs::path& archive : Archives()) {
        SCOPED_TRACE(archive.string());
        const Entries before = ReadEntries(archive);
        const Bytes bytes = ReadFile(archive);
        const fs::path out = Folder("out");
        Export(archive, out);
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(Import(archive, out), Report(before.size(), 0, archive));
            EXPECT_TRUE(ReadEntries(archive) == before) << "round " << round;
            EXPECT_TRUE(ReadFile(archive) == bytes) << "round " << round;  // not even rebuilt
        }
    }
}

TEST_F(DemoRoundTrip, EditedSquaresChangeTheirBlocksOnlyAndSettle) {
    for (const fs::path& archive : Archives(/*few=*/true)) {
        SCOPED_TRACE(archive.string());
        const fs::path first = Folder("first");
        Export(archive, first);
        const std::vector<fs::path> files = Files(first);
        std::size_t painted = 0;  // pictures of 4 or 6 pixels a side lie outside the square
        for (const fs::path& file : files) {
            Picture p = ReadPicture(file);
            const Bytes old = p.pixels;
            PaintSquare(p);
            painted += p.pixels != old;
            ASSERT_TRUE(WriteBitmapFile(file, p));
        }
        EXPECT_GT(painted, 0u);
        EXPECT_EQ(Import(archive, first), Report(files.size() - painted, painted, archive));
        const Entries edited = ReadEntries(archive);

        const fs::path second = Folder("second");
        Export(archive, second);
        ASSERT_EQ(Files(second).size(), files.size());
        for (const fs::path& file : files) {
            const Picture a = ReadPicture(file);
            const Picture b = ReadPicture(second / file.filename());
            ASSERT_EQ(a.width, b.width);
            ASSERT_EQ(a.height, b.height);
            int differing = 0;
            for (int y = 0; y < a.height; ++y) {
                for (int x = 0; x < a.width; ++x) {
                    if (InSquareBlocks(x, y)) continue;
                    differing += std::memcmp(a.row(y) + x * 4, b.row(y) + x * 4, 4) != 0;
                }
            }
            EXPECT_EQ(differing, 0) << file.filename();
        }

        EXPECT_EQ(Import(archive, second), Report(files.size(), 0, archive));
        EXPECT_TRUE(ReadEntries(archive) == edited);
    }
}

}  // namespace
}  // namespace tavrel::test
