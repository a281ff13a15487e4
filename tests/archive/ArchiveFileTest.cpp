/*
 * Tests for OpenArchive and ReadBlock on container files built in memory (BuildLink, BuildGt1g),
 * written to a fresh folder and opened from disk. Each test checks the index OpenArchive fills
 * (entry count, offsets, sizes, the truncation flag, whether the file stays open) and the blocks
 * ReadBlock returns for it. OpenedArchive keeps the index and the open result together so the
 * archive is closed on every way out of a test. The cases cover both header lengths, files too
 * short for a table, foreign magic, the recognised entry counts, damaged tables, a second opener
 * of a held file and a read-only file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::TestDir;

// Truncating lets the loops below reuse one file name, each write fully replacing the last; the
// path is returned so the call can sit inside OpenArchive's argument.
std::filesystem::path WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes Filled(std::size_t size, std::uint8_t value) { return Bytes(size, value); }

struct OpenedArchive {
    ArchiveIndex index;
    bool opened = false;
    // Runs even when an ASSERT leaves the test early, so the file is released before the next case
    // or test opens the same name; it also runs for indexes that never opened, which CloseArchive
    // accepts (see the second-opener test).
    ~OpenedArchive() { CloseArchive(index); }
};

TEST(ArchiveFile, ReadsBothHeaderVariantsAndTheirBlocks) {
    const std::vector<Bytes> entries = {Filled(5, 0xA1), Filled(9, 0xB2), Filled(1, 0xC3)};
    // The whole check runs once per header length; SCOPED_TRACE tags any failure with the variant
    // it came from.
    for (LinkHeader header : {LinkHeader::Long32, LinkHeader::Short16}) {
        SCOPED_TRACE(header == LinkHeader::Long32 ? "32-byte header" : "16-byte header");
        TestDir dir;
        // A two-byte tflag and a 3-byte gap after each block, so block offsets are not packed back
        // to back and the table must be followed exactly.
        const Bytes file = BuildLink(entries, header, Bytes{'T', 'F'}, 3);
        const auto path = WriteFile(dir / "a.bin", file);
        OpenedArchive a{{}, {}};
        a.opened = OpenArchive(a.index, path).ok();
        ASSERT_TRUE(a.opened);
        EXPECT_TRUE(a.index.file_open());
        EXPECT_EQ(a.index.archive_name, "a.bin");
        EXPECT_EQ(a.index.file_length, file.size());
        ASSERT_EQ(a.index.entry_count, 3u);
        EXPECT_FALSE(a.index.table_truncated);
        for (std::uint32_t n = 1; n <= 3; ++n) {
            // Blocks are numbered from 1; no temporary copies exist under dir, so every block must
            // come from the archive itself.
            const auto read = ReadBlock(a.index, dir.path(), n);
            ASSERT_TRUE(read.ok()) << ErrorText(read);
            EXPECT_FALSE(read->from_temp);
            EXPECT_EQ(read->bytes, entries[n - 1]);
        }
    }
}

// The word at 20 picks the layout: with the short header it is entry 1's size, so an empty
// first entry makes the table be read from 32, where this file's second block begins. That
// block's bytes are made to read as the pair (32, 8), and the count is cut to the one pair.
TEST(ArchiveFile, ShortHeaderWithEmptyFirstEntryIsReadAsLongHeader) {
    TestDir dir;
    Bytes second(8);
    StoreU32(second.data(), 32);
    StoreU32(second.data() + 4, 8);
    Bytes file = BuildLink({Bytes{}, second}, LinkHeader::Short16);
    ASSERT_EQ(LoadU32(file.data() + 20), 0u);
    StoreU32(file.data() + 4, 1);
    OpenedArchive a{{}, {}};
    a.opened = OpenArchive(a.index, WriteFile(dir / "a.bin", file)).ok();
    ASSERT_EQ(a.index.entry_count, 1u);
    EXPECT_EQ(a.index.entry_offsets[0], 32u);
    EXPECT_EQ(a.index.entry_sizes[0], 8u);
}

TEST(ArchiveFile, FilesOf32BytesOrLessHaveNoEntries) {
    TestDir dir;
    const Bytes file = BuildLink({Bytes{0x42}}, LinkHeader::Short16);
    ASSERT_EQ(file.size(), 33u);
    {
        OpenedArchive a{{}, {}};
        a.opened = OpenArchive(a.index, WriteFile(dir / "33.bin", file)).ok();
        EXPECT_TRUE(a.opened);
        EXPECT_TRUE(a.index.file_open());
        ASSERT_EQ(a.index.entry_count, 1u);
        EXPECT_EQ(ReadBlock(a.index, dir.path(), 1)->bytes, Bytes{0x42});
    }
    // Cut copies of the same file: the open still succeeds, but no file is held open and no
    // entries are listed, so even block 1 cannot be read.
    for (std::size_t size : {32, 4, 0}) {
        OpenedArchive a{{}, {}};
        a.opened = OpenArchive(a.index, WriteFile(dir / "short.bin",
                                                  Bytes(file.begin(), file.begin() + size)))
                       .ok();
        EXPECT_TRUE(a.opened) << size;
        EXPECT_FALSE(a.index.file_open()) << size;
        EXPECT_EQ(a.index.entry_count, 0u) << size;
        EXPECT_FALSE(ReadBlock(a.index, dir.path(), 1).ok());
    }
}

TEST(ArchiveFile, TopLevelTexturePackIsOneUnrecognisedEntry) {
    TestDir dir;
    // A texture pack opened directly is listed as one entry covering the whole file from offset 0;
    // a count of 1 is not recognised, which sets it apart from a LINK archive.
    const Bytes file = BuildGt1g({BuildTextureEntry(1, 0, 2, 2, Filled(64, 7))});
    OpenedArchive a{{}, {}};
    a.opened = OpenArchive(a.index, WriteFile(dir / "pack.kx4", file)).ok();
    ASSERT_EQ(a.index.entry_count, 1u);
    EXPECT_EQ(a.index.entry_offsets[0], 0u);
    EXPECT_EQ(a.index.entry_sizes[0], file.size());
    EXPECT_FALSE(IsRecognisedCount(a.index.entry_count));
    EXPECT_EQ(ReadBlock(a.index, dir.path(), 1)->bytes, file);
}

TEST(ArchiveFile, OtherMagicIsOpenWithoutEntries) {
    TestDir dir;
    // Only the first three bytes differ from zeros; the file is held open all the same, just with
    // no entries.
    Bytes file = Filled(64, 0);
    file[0] = 'D';
    file[1] = 'D';
    file[2] = 'S';
    OpenedArchive a{{}, {}};
    a.opened = OpenArchive(a.index, WriteFile(dir / "x.bin", file)).ok();
    EXPECT_TRUE(a.opened);
    EXPECT_TRUE(a.index.file_open());
    EXPECT_EQ(a.index.entry_count, 0u);
}

TEST(ArchiveFile, OnlySixEntryCountsAreRecognised) {
    struct Case {
        std::uint32_t count;
        bool recognised;
    };
    // Exactly six counts are recognised; the neighbours 295, 48 and 500, and 0 and 1, are not.
    // entry_count reports every count as built, so recognition is a separate check.
    const Case cases[] = {{294, true}, {131, true}, {49, true},   {24, true},
                          {30, true},  {499, true}, {295, false}, {0, false},
                          {1, false},  {48, false}, {500, false}};
    TestDir dir;
    for (const Case& c : cases) {
        std::vector<Bytes> entries(c.count, Bytes{1, 2});
        OpenedArchive a{{}, {}};
        a.opened = OpenArchive(a.index, WriteFile(dir / "n.bin", BuildLink(entries))).ok();
        EXPECT_EQ(a.index.entry_count, c.count);
        EXPECT_EQ(IsRecognisedCount(a.index.entry_count), c.recognised) << c.count;
    }
}

// Damaged tables: nothing is read outside the file and the archive is not browsed.
TEST(ArchiveFile, TablesOrEntriesPastTheEndAreUnrecognised) {
    const Bytes good = BuildLink({Filled(40, 1), Filled(40, 2)});
    struct Case {
        const char* name;
        // Byte offset of the u32 to overwrite: 4 is the count; 32 onwards is the table of (offset,
        // size) pairs, so 32 is entry 1's offset and 40 and 44 are entry 2's offset and size.
        std::size_t field;  // u32 to overwrite
        std::uint32_t value;
    };
    const Case cases[] = {
        {"count larger than the table fits", 4, 1000},
        {"absurd count", 4, 0xFFFFFFFFu},
        {"entry offset past the end", 32 + 8, static_cast<std::uint32_t>(good.size())},
        {"entry size past the end", 32 + 12, 41},
        {"offset + size wraps 32 bits", 32, 0xFFFFFFF0u},
    };
    TestDir dir;
    // In every case the open succeeds but the table is dropped whole: no entries, no offsets, the
    // truncated flag set, and block 1 unreadable.
    for (const Case& c : cases) {
        Bytes file = good;
        StoreU32(file.data() + c.field, c.value);
        OpenedArchive a{{}, {}};
        a.opened = OpenArchive(a.index, WriteFile(dir / "bad.bin", file)).ok();
        EXPECT_TRUE(a.opened) << c.name;
        EXPECT_EQ(a.index.entry_count, 0u) << c.name;
        EXPECT_TRUE(a.index.table_truncated) << c.name;
        EXPECT_TRUE(a.index.entry_offsets.empty()) << c.name;
        EXPECT_FALSE(ReadBlock(a.index, dir.path(), 1).ok()) << c.name;
    }
    // The unchanged file opens with both entries and no flag, so each failure above comes from its
    // one overwritten field.
    OpenedArchive a{{}, {}};
    a.opened = OpenArchive(a.index, WriteFile(dir / "good.bin", good)).ok();
    EXPECT_EQ(a.index.entry_count, 2u);
    EXPECT_FALSE(a.index.table_truncated);
}

TEST(ArchiveFile, SecondOpenerIsRefusedUntilTheFirstCloses) {
    TestDir dir;
    const auto path = WriteFile(dir / "a.bin", BuildLink({Filled(3, 3)}));
    ArchiveIndex first;
    ASSERT_TRUE(OpenArchive(first, path).ok());
    ArchiveIndex second;
    // The first index still holds the file, so the second open fails and leaves the second index
    // without a file.
    EXPECT_FALSE(OpenArchive(second, path).ok());
    EXPECT_FALSE(second.file_open());
    CloseArchive(first);
    CloseArchive(first);  // safe when nothing is open
    EXPECT_TRUE(OpenArchive(second, path).ok());
    // Reopening with the same index releases its own lock first.
    EXPECT_TRUE(OpenArchive(second, path).ok());
    CloseArchive(second);
}

TEST(ArchiveFile, MissingFileOrDirectoryFailsToOpen) {
    TestDir dir;
    ArchiveIndex index;
    EXPECT_FALSE(OpenArchive(index, dir / "missing.bin").ok());
    // A directory is refused as well as a missing path.
    EXPECT_FALSE(OpenArchive(index, dir.path()).ok());
    EXPECT_FALSE(index.file_open());
}

// Holding an archive changes nothing about it: only a rebuild (which writes a new file) may
// make it writable.
TEST(ArchiveFile, HoldingAReadOnlyArchiveLeavesItsMode) {
    TestDir dir;
    const auto path = WriteFile(dir / "ro.bin", BuildLink({Filled(3, 3)}));
    // Mode 0440: readable by owner and group, writable by nobody.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    OpenedArchive a{{}, {}};
    a.opened = OpenArchive(a.index, path).ok();
    ASSERT_TRUE(a.opened);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ArchiveIndex second;
    EXPECT_FALSE(OpenArchive(second, path).ok());  // held all the same
    // A refusal because the file is held sets in_use on the index that was refused.
    EXPECT_TRUE(second.in_use);
}

}  // namespace
}  // namespace tavrel
