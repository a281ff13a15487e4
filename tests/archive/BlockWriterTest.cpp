/*
 * Tests for the block writer: SerializeNode rebuilds a node's bytes into its own data, and
 * SerializeToBytes returns the same bytes as a separate value. Most tests build a block with the
 * container builder, parse it with ParseBlock, and may swap frames with ReplaceFrameData. They
 * then serialize and parse again to compare layouts, offsets and frame contents. A counting test
 * codec shows that only compressed nodes with a changed descendant are encoded again; the others
 * keep their stored stream. The WriteBlockTemp tests check that a failed write keeps any older
 * file and leaves no extra file in the folder.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "TestCodec.h"
#include "archive/BlockWriter.h"
#include "archive/ContainerBuilder.h"
#include "archive/ResourceTree.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::ReadFile;
using test::TestCodec;

// A texture entry of 24 bytes, 16 of them the fill byte; the 8 bytes before the fill come from
// BuildTextureEntry.
Bytes Texture(std::uint8_t fill) { return BuildTextureEntry(1, 1, 1, 1, Bytes(16, fill)); }

// A childless, headerless node whose size is kept equal to its data length, as the writer expects
// of a leaf.
ResourceNode Leaf(NodeKind kind, Bytes data) {
    ResourceNode n;
    n.kind = kind;
    n.size = static_cast<std::uint32_t>(data.size());
    n.data = std::move(data);
    return n;
}

// Reads count consecutive 32-bit words from offset on; the caller must keep offset + 4 * count
// inside b.
std::vector<std::uint32_t> Words(const Bytes& b, std::size_t offset, std::size_t count) {
    std::vector<std::uint32_t> w;
    for (std::size_t i = 0; i < count; ++i) w.push_back(LoadU32(b.data() + offset + 4 * i));
    return w;
}

TEST(BlockWriter, TexturePackIsLaidOutAroundItsEntries) {
    ResourceNode pack;
    pack.kind = NodeKind::TexturePack;
    pack.header_size = 44;
    pack.header = Bytes(44, 0xEE);
    // The word at 16 is the entry count. The table of offsets starts at 36, and the 44-byte header
    // leaves room for two entries.
    StoreU32(pack.header.data(), kMagicGt1g);
    StoreU32(pack.header.data() + 16, 2);
    pack.children.push_back(Leaf(NodeKind::FrameLeaf, Bytes(100, 1)));
    pack.children.push_back(Leaf(NodeKind::FrameLeaf, Bytes(50, 2)));

    ASSERT_TRUE(SerializeNode(pack, nullptr));
    const Bytes out = pack.data.ToBytes();
    // 44 header bytes + 100 + 50 entry bytes = 194, which is also written into the length word at
    // 8.
    ASSERT_EQ(out.size(), 194u);
    EXPECT_EQ(pack.size, 194u);
    EXPECT_EQ(LoadU32(out.data() + 8), 194u);
    // The stored offsets are relative to the table at 36: entry 0 sits at 36 + 8 = 44 and entry 1
    // at 36 + 108 = 144, as out[44] and out[144] show.
    EXPECT_EQ(Words(out, 36, 2), (std::vector<std::uint32_t>{8, 108}));
    EXPECT_EQ(Words(out, 28, 2), (std::vector<std::uint32_t>{0xEEEEEEEE, 0xEEEEEEEE}));  // carried
    EXPECT_EQ(out[44], 1);
    EXPECT_EQ(out[143], 1);
    EXPECT_EQ(out[144], 2);
}

TEST(BlockWriter, LinkContainerIsPackedWithoutGaps) {
    // 32-byte header, entry 1 at 64; the entries had gaps between them.
    Bytes block(64, 0);
    StoreU32(block.data(), kMagicLink);
    StoreU32(block.data() + 4, 3);
    const std::vector<Bytes> entries = {Bytes(10, 0xA1), Bytes{}, Bytes(7, 0xA3)};
    for (std::size_t i = 0; i < 3; ++i) {
        // Each entry gets 5 bytes of 0xFF before it. For entry 0 the resize to 64 takes them back,
        // so entries land at 64, 79 and 84, with gaps between them.
        block.resize(block.size() + 5, 0xFF);
        if (i == 0) block.resize(64);
        // Each table pair at 32 + 8 * i holds the entry's offset, then its length.
        StoreU32(block.data() + 32 + 8 * i, static_cast<std::uint32_t>(block.size()));
        StoreU32(block.data() + 36 + 8 * i, static_cast<std::uint32_t>(entries[i].size()));
        block.insert(block.end(), entries[i].begin(), entries[i].end());
    }
    BlockTree tree;
    ParseBlock(tree, block, nullptr);
    ASSERT_EQ(tree.root.kind, NodeKind::LinkContainer);
    ASSERT_EQ(tree.root.header_size, 64u);

    auto out = SerializeToBytes(tree.root, nullptr);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 81u);
    // Packed end to end: 64 + 10 = 74, the empty entry also takes offset 74, the last entry
    // follows at 74, and 74 + 7 = 81 bytes in all.
    EXPECT_EQ(Words(*out, 32, 6), (std::vector<std::uint32_t>{64, 10, 74, 0, 74, 7}));
    EXPECT_TRUE(
        std::equal(block.begin() + 56, block.begin() + 64, out->begin() + 56));  // header kept
    EXPECT_EQ(Bytes(out->begin() + 74, out->end()), entries[2]);
}

TEST(BlockWriter, ShortHeaderLinkHasEntryOneLengthAtTwenty) {
    BlockTree tree;
    ParseBlock(tree, BuildLink({Bytes(6, 1), Bytes(9, 2)}, LinkHeader::Short16), nullptr);
    FramePath first;
    first.depth = 1;
    ASSERT_TRUE(ReplaceFrameData(tree, first, Bytes(11, 3)));
    auto out = SerializeToBytes(tree.root, nullptr);
    ASSERT_TRUE(out);
    // In the short header the table starts at 16 and the entries at 32: 32 + 11 = 43 for the
    // second entry.
    EXPECT_EQ(Words(*out, 16, 4), (std::vector<std::uint32_t>{32, 11, 43, 9}));

    // A first entry of length 0 turns the word at 20 into the long-header selector: the
    // format then reads the table at 32. The bytes are written as the format has them.
    ASSERT_TRUE(ReplaceFrameData(tree, first, Bytes{}));
    out = SerializeToBytes(tree.root, nullptr);
    ASSERT_TRUE(out);
    EXPECT_EQ(LoadU32(out->data() + 20), 0u);
}

TEST(BlockWriter, UnchangedBlockRoundTripsAndKeepsItsFrames) {
    TestCodec codec;
    const Bytes pack = BuildGt1g({Texture(1), Texture(2)});
    const Bytes block =
        BuildLink({Bytes(13, 0x42), BuildLink({pack, Bytes(3, 9)}, LinkHeader::Short16),
                   TestCodec::MakeStream(pack, static_cast<std::uint32_t>(pack.size()))});
    BlockTree tree;
    ParseBlock(tree, block, &codec);
    // Two frames come from the pack inside the short-header LINK and two from the pack inside the
    // compressed stream.
    ASSERT_EQ(tree.frames.size(), 4u);
    auto out = SerializeToBytes(tree.root, &codec);
    ASSERT_TRUE(out);
    EXPECT_EQ(codec.encodes, 0);  // the unchanged compressed pack keeps its stored stream
    EXPECT_EQ(*out, block);

    BlockTree again;
    ParseBlock(again, *out, &codec);
    // Parsing the written bytes gives the same frame paths, and each path finds the same data.
    EXPECT_EQ(again.frames, tree.frames);
    for (const auto& path : tree.frames) {
        EXPECT_EQ(FindFrameNode(again, path)->data, FindFrameNode(tree, path)->data);
    }
}

TEST(BlockWriter, ReplacedFrameIsWrittenBackAndReadAgain) {
    TestCodec codec;
    const Bytes pack = BuildGt1g({Texture(1), Texture(2)});
    BlockTree tree;
    ParseBlock(tree, BuildLink({TestCodec::MakeStream(pack, 300)}), &codec);
    const Bytes replacement = BuildTextureEntry(1, 1, 2, 1, Bytes(32, 7));  // 4 x 2, 40 bytes
    ASSERT_TRUE(ReplaceFrameData(tree, tree.frames[0], replacement));

    // Writes the whole tree in place into tree.root.data, re-encoding the changed compressed
    // entry.
    ASSERT_TRUE(SerializeNode(tree.root, &codec));
    BlockTree again;
    ParseBlock(again, tree.root.data.ToBytes(), &codec);
    ASSERT_EQ(again.frames.size(), 2u);
    // The entry is still read as compressed after the re-encode, so the writer put a stream back.
    EXPECT_TRUE(again.root.children[0].was_compressed);
    EXPECT_EQ(FindFrameNode(again, again.frames[0])->data, replacement);
    EXPECT_EQ(FindFrameNode(again, again.frames[1])->data, Texture(2));
}

// A stream as another encoder wrote it: header bytes the test codec never writes, so a
// stream encoded anew cannot pass for the stored one.
Bytes ForeignStream(const Bytes& payload) {
    // The two bytes changed below sit at 3 and 100, so the stream must hold more than 100 bytes.
    Bytes s = TestCodec::MakeStream(payload, static_cast<std::uint32_t>(payload.size()));
    s[3] = 0x77;
    s[100] = 0x5A;
    return s;
}

TEST(BlockWriter, OnlyChangedCompressedNodesAreEncodedAnew) {
    const Bytes pack_a = BuildGt1g({Texture(1), Texture(2)});
    const Bytes pack_b = BuildGt1g({Texture(3)});
    const Bytes inner = ForeignStream(pack_b);
    // Entry 0: a compressed pack; entry 1: a compressed LINK holding a compressed pack;
    // entry 2: plain bytes. Frames: 0 and 1 in pack A, 2 in pack B (two streams deep).
    const Bytes stream_a = ForeignStream(pack_a);
    const Bytes outer = ForeignStream(BuildLink({inner}));
    const Bytes block = BuildLink({stream_a, outer, Bytes(7, 3)});
    const Bytes replacement = BuildTextureEntry(1, 1, 2, 1, Bytes(32, 7));
    struct Case {
        const char* name;
        int replaced_frame;  // -1: none
        int encodes;
        bool a_kept, outer_kept;
    };
    // Changing a frame in pack A re-encodes stream_a only. A frame in pack B re-encodes the inner
    // stream and then the outer one that holds it, so there are 2 encodes and stream_a is kept.
    const Case cases[] = {
        {"nothing replaced", -1, 0, true, true},
        {"frame in the first pack", 1, 1, false, true},
        {"frame two streams deep", 2, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCodec codec;
        BlockTree tree;
        ParseBlock(tree, block, &codec);
        ASSERT_EQ(tree.frames.size(), 3u);
        if (c.replaced_frame >= 0)
            ASSERT_TRUE(ReplaceFrameData(tree, tree.frames[c.replaced_frame], replacement));
        auto out = SerializeToBytes(tree.root, &codec);
        ASSERT_TRUE(out);
        EXPECT_EQ(codec.encodes, c.encodes);
        // The root uses the long header, so entry 0's offset and length are at 32 and 36, and
        // entry 1's are at 40 and 44.
        const Bytes entry0(out->begin() + LoadU32(out->data() + 32),
                           out->begin() + LoadU32(out->data() + 32) + LoadU32(out->data() + 36));
        const Bytes entry1(out->begin() + LoadU32(out->data() + 40),
                           out->begin() + LoadU32(out->data() + 40) + LoadU32(out->data() + 44));
        EXPECT_EQ(entry0 == stream_a, c.a_kept);
        EXPECT_EQ(entry1 == outer, c.outer_kept);
        if (c.replaced_frame < 0) EXPECT_EQ(*out, block);

        BlockTree again;
        ParseBlock(again, *out, &codec);
        ASSERT_EQ(again.frames.size(), 3u);
        const Bytes expected[] = {Texture(1), Texture(2), Texture(3)};
        for (int f = 0; f < 3; ++f) {
            EXPECT_EQ(FindFrameNode(again, again.frames[f])->data,
                      f == c.replaced_frame ? replacement : expected[f]);
        }
        // The in-place writer keeps and encodes the same nodes.
        TestCodec in_place;
        ASSERT_TRUE(SerializeNode(tree.root, &in_place));
        // Both writers must give byte-identical output for the same tree.
        EXPECT_EQ(tree.root.data, *out);
        EXPECT_EQ(in_place.encodes, c.encodes);
    }
}

TEST(BlockWriter, LeavesAreWrittenWithTheirSize) {
    // After ReadLeafTextureInfo the size is the entry size: further levels are dropped.
    BlockTree tree;
    Bytes with_levels = Texture(5);
    with_levels.resize(with_levels.size() + 8, 0x33);
    ParseBlock(tree, BuildLink({with_levels}), nullptr);
    ResourceNode& leaf = tree.root.children[0];
    ReadLeafTextureInfo(leaf);
    auto out = SerializeToBytes(tree.root, nullptr);
    ASSERT_TRUE(out);
    // One table pair follows the 32-byte header, so the single entry starts at 40 and holds only
    // the 24 texture bytes, not the 8 trailing ones.
    EXPECT_EQ(Bytes(out->begin() + 32 + 8, out->end()), Texture(5));
}

TEST(BlockWriter, CompressedNodeWithoutWorkingCodecIsAFailure) {
    TestCodec codec;
    const Bytes block = BuildLink({TestCodec::MakeStream(Bytes(30, 1), 30)});
    BlockTree tree;
    ParseBlock(tree, block, &codec);
    ASSERT_TRUE(tree.root.children[0].was_compressed);
    EXPECT_TRUE(SerializeToBytes(tree.root, nullptr));  // unchanged: stored stream, no codec
    FramePath leaf;
    leaf.depth = 1;
    ASSERT_TRUE(ReplaceFrameData(tree, leaf, Bytes(30, 2)));
    // Once the compressed entry has changed, a null codec can no longer be skipped.
    EXPECT_EQ(SerializeToBytes(tree.root, nullptr).error(), SerializeError::NoCodec);
    codec.fail_encode = true;
    // A failing encoder is reported the same way by both entry points.
    EXPECT_EQ(SerializeToBytes(tree.root, &codec).error(), SerializeError::EncodeFailed);
    EXPECT_EQ(SerializeNode(tree.root, &codec).error(), SerializeError::EncodeFailed);
}

TEST(BlockWriter, HeaderTooShortForItsTableIsAFailure) {
    // A pack node built by hand with more children than its header has table room for.
    ResourceNode pack;
    pack.kind = NodeKind::TexturePack;
    pack.header_size = 36;
    pack.header = Bytes(36, 0);
    for (int i = 0; i < 2; ++i) pack.children.push_back(Leaf(NodeKind::FrameLeaf, Texture(1)));
    EXPECT_EQ(SerializeToBytes(pack, nullptr).error(), SerializeError::ShortHeader);
    // With one child the same 36-byte header is enough.
    pack.children.pop_back();
    EXPECT_TRUE(SerializeToBytes(pack, nullptr));
}

TEST(BlockWriter, WriteBlockTempWritesTheBlockAndLeavesTheTreeAsItWas) {
    test::TestDir dir;
    const Bytes block = BuildLink({BuildGt1g({Texture(1)}), Bytes(5, 5)});
    BlockTree tree;
    ParseBlock(tree, block, nullptr);
    ASSERT_TRUE(ReplaceFrameData(tree, tree.frames[0], Texture(2)));
    const auto written = WriteBlockTemp(tree, dir / "00001.data", nullptr);
    ASSERT_TRUE(written.ok()) << ErrorText(written);

    BlockTree again;
    ParseBlock(again, ReadFile(dir / "00001.data"), nullptr);
    EXPECT_EQ(FindFrameNode(again, again.frames[0])->data, Texture(2));
    // Writing to a file does not clear the modified flag or undo the replacement in the tree.
    EXPECT_TRUE(tree.root.modified);
    EXPECT_EQ(FindFrameNode(tree, tree.frames[0])->data, Texture(2));
    // Only the target file is in the folder, so nothing temporary was left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(BlockWriter, FailedWriteBlockTempLeavesNothingHalfWritten) {
    test::TestDir dir;
    BlockTree tree;
    ParseBlock(tree, BuildLink({Bytes(5, 5)}), nullptr);
    // The folder is missing.
    const auto no_folder = WriteBlockTemp(tree, dir / "missing" / "00001.data", nullptr);
    ASSERT_FALSE(no_folder.ok());
    EXPECT_FALSE(ErrorText(no_folder).empty());
    // The name is taken by a folder: the rename fails, the temporary file is removed.
    std::filesystem::create_directory(dir / "00002.data");
    const auto taken = WriteBlockTemp(tree, dir / "00002.data", nullptr);
    ASSERT_FALSE(taken.ok());
    EXPECT_FALSE(ErrorText(taken).empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "00002.data"));
    // The folder that took the name is the only entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // An encoding failure (of a changed compressed entry) writes nothing and keeps an
    // older copy.
    TestCodec codec;
    // The same tree object is parsed again and now holds one compressed entry.
    ParseBlock(tree, BuildLink({TestCodec::MakeStream(Bytes(30, 1), 30)}), &codec);
    FramePath entry;
    entry.depth = 1;
    ASSERT_TRUE(ReplaceFrameData(tree, entry, Bytes(30, 2)));
    { std::ofstream(dir / "00003.data") << "old"; }
    codec.fail_encode = true;
    EXPECT_FALSE(WriteBlockTemp(tree, dir / "00003.data", &codec).ok());
    // The encoding failure happens before anything reaches the file, so the earlier contents stay.
    EXPECT_EQ(ReadFile(dir / "00003.data"), (Bytes{'o', 'l', 'd'}));
}

TEST(BlockWriter, FullDiskKeepsTheOlderCopy) {
    // A file size limit in a child process makes the write fail as a full disk would.
    test::TestDir dir;
    const auto path = dir / "00004.data";
    { std::ofstream(path) << "old"; }
    // The size limit and the signal change apply only to the child, so the test process is
    // unaffected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this, going past the limit would send SIGXFSZ and kill the child instead of
        // making the write return an error.
        signal(SIGXFSZ, SIG_IGN);
        // 100000 bytes is below the 300000-byte entry, so the write must run past the limit.
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        BlockTree tree;
        ParseBlock(tree, BuildLink({Bytes(300000, 7)}), nullptr);
        const auto written = WriteBlockTemp(tree, path, nullptr);
        // The exit code carries the result: 0 if the write succeeded, 1 if it failed with the
        // file-too-large error text, 2 for any other failure; _exit skips the test framework's
        // exit handlers in the child.
        _exit(written ? 0 : ErrorText(written).find("File too large") != std::string::npos ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);  // refused, with the reason
    EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
    // Nothing half-written is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(BlockWriter, BuiltinCodecRoundTripsACompressedPack) {
    auto codec = MakeBuiltinLwCodec();
    std::vector<Bytes> textures;
    for (std::uint8_t i = 0; i < 6; ++i) textures.push_back(Texture(i));
    // The stream is made by the same built-in codec, so parsing can expand it.
    const Bytes stream = *codec->Encode(BuildGt1g(textures));
    const Bytes block = BuildLink({Bytes(9, 1), stream});
    BlockTree tree;
    ParseBlock(tree, block, codec.get());
    ASSERT_EQ(tree.frames.size(), 6u);
    EXPECT_TRUE(tree.root.children[1].was_compressed);
    auto out = SerializeToBytes(tree.root, codec.get());
    ASSERT_TRUE(out);
    // No frame changed, so the stored stream is written back as it was and the block matches byte
    // for byte.
    EXPECT_EQ(*out, block);
}

}  // namespace
}  // namespace tavrel
