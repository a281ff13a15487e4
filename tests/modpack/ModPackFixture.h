#pragma once

// Game folders made by the demo generator and tavrel-cli run on them, for the mod pack
// tests: game A is modded (frames replaced in two archives, saved), B is an untouched copy a
// pack is applied to, and `untouched` stays as generated to compare with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive/ArchiveIndex.h"
#include "archive/LwCodec.h"
#include "archive/ResourceTree.h"
#include "base/Utf8Path.h"
#include "browse/FrameAccess.h"
#include "demo/DemoGame.h"
#include "picture/BitmapFile.h"
#include "support/BmpWriter.h"
#include "support/CliRunner.h"
#include "support/Fixtures.h"
#include "support/Platform.h"
#include "support/TestDir.h"

namespace tavrel::test {

namespace fs = std::filesystem;

// Every file below a folder, by relative name (with "/" on every system), with its bytes.
inline std::map<std::string, Bytes> FolderBytes(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string name = PathToUtf8(e.path().lexically_relative(folder));
        std::replace(name.begin(), name.end(), '\\', '/');
        files[name] = ReadFile(e.path());
    }
    return files;
}

// Every frame's stored entry of an archive, block by block (the archive as saved).
inline std::vector<Bytes> FrameEntries(const fs::path& archive) {
    ArchiveIndex index;
    EXPECT_TRUE(OpenArchive(index, archive, OpenMode::ReadOnly).ok()) << archive;
    auto codec = MakeBuiltinLwCodec();
    std::vector<Bytes> entries;
    for (std::uint32_t block = 1; block <= index.entry_count; ++block) {
        auto read = ReadBlockWithCopyAt(index, fs::path(), block);
        EXPECT_TRUE(read.ok());
        if (!read) continue;
        BlockTree tree;
        ParseBlock(tree, std::move(read->bytes), codec.get());
        for (std::uint32_t f = 1; f <= tree.frames.size(); ++f) {
            const ResourceNode* leaf = FrameLeaf(tree, f);
            entries.emplace_back(leaf->data.begin(), leaf->data.begin() + leaf->size);
        }
    }
    return entries;
}

// A frame the tests change: archive below RES, block, frame.
struct FrameRef {
    std::string archive;
    std::uint32_t block;
    std::uint32_t frame;
};

// Dxt1, Dxt5 and Bgra32 frames of one archive (one with a 20-byte header), and a frame of a
// second archive.
inline const std::vector<FrameRef> kModdedFrames = {{"Interface/Icons.kx4", 2, 1},
                                                    {"Interface/Icons.kx4", 2, 2},
                                                    {"Interface/Icons.kx4", 2, 3},
                                                    {"Maps/World.bin", 1, 1}};

struct ModPackGames : ::testing::Test {
    TestDir dir;
    fs::path a = dir / "a", b = dir / "b", untouched = dir / "untouched";
    fs::path program_a = dir / "program-a", program_b = dir / "program-b";
    fs::path pack = dir / "mod.zip";

    void SetUp() override {
        for (const fs::path& game : {a, b, untouched})
            ASSERT_TRUE(demo::WriteDemoGame(game, demo::DemoSize::Fixture).ok);
        fs::create_directories(program_a);
        fs::create_directories(program_b);
    }

    fs::path Res(const fs::path& game) const { return game / "RES"; }
    fs::path Archive(const fs::path& game, const std::string& name) const {
        return Res(game) / name;
    }

    CliRun Run(const fs::path& program_dir, std::vector<std::string> args) {
        args.insert(args.begin(), {"--program-dir", program_dir.string()});
        return RunCli(dir.path(), args);
    }

    // Replaces the frame in `game` by a pattern picture of its size (seeded), leaving the
    // block's copy pending.
    void Replace(const fs::path& game, const fs::path& program_dir, const FrameRef& f,
                 std::uint32_t seed) {
        const fs::path out = dir / ("export-" + std::to_string(seed));
        fs::create_directories(out);
        const std::string archive = Archive(game, f.archive).string();
        const std::string block = std::to_string(f.block);
        CliRun r = Run(program_dir, {"export", archive, "--out", out.string(), "--first", block,
                                     "--last", block});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        char name[32];
        std::snprintf(name, sizeof name, "%05u_%05u.bmp", f.block, f.frame);
        const auto old = ReadReplacementBitmap(out / name, std::nullopt, std::nullopt);
        ASSERT_TRUE(old.ok());
        const fs::path bmp = out / ("new-" + std::string(name));
        WriteFile(bmp, MakeBmp(PatternPicture(old->width, old->height, seed)));
        r = Run(program_dir, {"replace", archive, block, std::to_string(f.frame), bmp.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        ASSERT_NE(r.out.find("replaced"), std::string::npos) << r.out;
    }

    void Save(const fs::path& game, const fs::path& program_dir, const std::string& archive) {
        const CliRun r = Run(program_dir, {"save", Archive(game, archive).string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }

    // Game A modded: every frame of kModdedFrames replaced, both archives saved.
    void ModGameA() {
        std::uint32_t seed = 11;
        for (const FrameRef& f : kModdedFrames) Replace(a, program_a, f, seed++);
        Save(a, program_a, "Interface/Icons.kx4");
        Save(a, program_a, "Maps/World.bin");
    }

    void PackGameA(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"pack",     "--game",      Res(a).string(),
                                         "--out",    pack.string(), "--title",
                                         "Test mod", "--author",    "Tester"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliRun r = Run(program_a, args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
    }
};

}  // namespace tavrel::test
