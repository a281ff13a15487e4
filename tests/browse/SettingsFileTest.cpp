/*
 * Tests the settings file kept in a program directory: ReadSettings gives defaults (empty game
 * path, logout "0", file_exists false) when the file is absent, WriteGamePath and WriteSetting
 * create or rewrite it, and ParseSettings parses text with no file at all. Each case works in a
 * fresh TestDir. ReadAll and WriteAll reach the raw bytes, so the tests can plant hand-written
 * files and inspect exactly what a write left behind. The cases cover foreign encodings,
 * byte-exact paths, keeping unrelated content on a rewrite, case-insensitive lookups, two threads
 * writing at once, and reporting a failed write.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "browse/SettingsFile.h"
#include "support/Platform.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

using test::TestDir;

// Binary mode, so no newline translation: the checks see the bytes exactly as they lie on disk.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the next call reads it.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(SettingsFile, MissingFileGivesDefaultsAndWritingCreatesIt) {
    TestDir dir;
    // Nothing has been written yet, so these are the defaults; the check on the next lines also
    // shows that reading alone does not create the file.
    Settings s = ReadSettings(dir.path());
    EXPECT_FALSE(s.file_exists);
    EXPECT_EQ(s.game_path, "");
    EXPECT_EQ(s.logout, "0");
    EXPECT_FALSE(std::filesystem::exists(dir / kSettingsFileName));

    // ASSERT, because every later check reads back this write.
    ASSERT_TRUE(WriteGamePath(dir.path(), "/games/Ostrim/RES/"));
    s = ReadSettings(dir.path());
    EXPECT_TRUE(s.file_exists);
    EXPECT_EQ(s.game_path, "/games/Ostrim/RES/");  // a trailing separator stays as written
    EXPECT_EQ(s.logout, "0");
}

// "[GamePath]\nPATH_Ostrim=D:\游戏\n" as UTF-16 with its byte-order mark.
std::string Utf16Settings(bool big_endian) {
    const std::u16string text = u"[GamePath]\nPATH_Ostrim=D:\\\u6E38\u620F\n";
    // The byte-order mark follows the chosen order: FE FF for big endian, FF FE for little endian.
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t c : text) {
        // Each UTF-16 unit is split into two bytes; for example '[' (0x005B) becomes 00 5B in big
        // endian and 5B 00 in little endian.
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += big_endian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// A hand-edited file in another encoding is read, not refused; the value comes back as UTF-8.
TEST(SettingsFile, HandEditedEncodingsAreRead) {
    // Every case must read back as exactly these UTF-8 bytes, whatever encoding it was stored in.
    const std::string utf8_value = "D:\\\xE6\xB8\xB8\xE6\x88\x8F";  // D:\游戏
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF[GamePath]\nPATH_Ostrim=" + utf8_value + "\n"},
        {"UTF-16 little endian", Utf16Settings(false)},
        {"UTF-16 big endian", Utf16Settings(true)},
    };
    for (const auto& c : cases) {
        // A fresh directory for each case, so no file is left over from the case before.
        TestDir dir;
        WriteAll(dir / kSettingsFileName, c.bytes);
        const Settings s = ReadSettings(dir.path());
        EXPECT_TRUE(s.file_exists) << c.name;
        EXPECT_EQ(s.game_path, utf8_value) << c.name;
    }
    // GBK bytes of 游戏: not UTF-8. Linux keeps file-name bytes as they are; Windows converts
    // from its ANSI code page. Either way the value is read and written back as UTF-8 text.
    TestDir dir;
    WriteAll(dir / kSettingsFileName, "[GamePath]\nPATH_Ostrim=D:\\\xD3\xCE\xCF\xB7\n");
    const Settings s = ReadSettings(dir.path());
    EXPECT_TRUE(s.file_exists);
    if (!test::kWindows) EXPECT_EQ(s.game_path, "D:\\\xD3\xCE\xCF\xB7");
    EXPECT_FALSE(s.game_path.empty());
    // Whatever the read produced must be writable again.
    EXPECT_TRUE(WriteGamePath(dir.path(), s.game_path));
}

TEST(SettingsFile, PathsComeBackByteForByte) {
    // 1 + 150 + 1 + 200 + 4 = 356 bytes; the check below keeps this case above 300 if the parts
    // are ever shortened.
    const std::string long_path =
        "/" + std::string(150, 'a') + "/" + std::string(200, 'b') + "/RES";
    const std::string cases[] = {
        "/home/玩家/游戏/奥斯特姆/RES",
        long_path,
        "/home/me/Ostrim 2/RES",
        "C:\\Games\\Ostrim\\RES\\",
    };
    ASSERT_GT(long_path.size(), 300u);
    for (const std::string& path : cases) {
        TestDir dir;
        ASSERT_TRUE(WriteGamePath(dir.path(), path));
        EXPECT_EQ(ReadSettings(dir.path()).game_path, path);
        // Writing the same key over an existing file must replace the value, not add a second one
        // that the next read would pick up.
        ASSERT_TRUE(WriteGamePath(dir.path(), path));  // overwriting keeps one value
        EXPECT_EQ(ReadSettings(dir.path()).game_path, path);
    }
}

TEST(SettingsFile, WritingKeepsOtherSectionsKeysAndComments) {
    TestDir dir;
    // Lower-case section and key names check that the existing entry is found regardless of case
    // and overwritten; the old value must be gone afterwards.
    WriteAll(dir / kSettingsFileName,
             "; written by hand\n"
             "[toolset]\n"
             "; 1 turns the log on\n"
             "logout = 1\n"
             "Colour=blue\n"
             "\n"
             "[Other]\n"
             "Key=值\n"
             "[gamepath]\n"
             "path_ostrim=/old/RES\n"
             "Extra=kept\n");
    ASSERT_TRUE(WriteGamePath(dir.path(), "/new/RES"));
    const std::string text = ReadAll(dir / kSettingsFileName);
    for (const char* kept : {"; written by hand", "; 1 turns the log on", "Colour", "blue",
                             "[Other]", "Key", "值", "Extra", "kept"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    }
    EXPECT_EQ(text.find("/old/RES"), std::string::npos) << text;
    const Settings s = ReadSettings(dir.path());
    EXPECT_EQ(s.game_path, "/new/RES");
    // "logout = 1" in "[toolset]" is found, with the blanks around '=' trimmed.
    EXPECT_EQ(s.logout, "1");
}

TEST(SettingsFile, LookupsIgnoreCaseAndSurroundingBlanks) {
    struct Case {
        const char* text;
        const char* game_path;
        const char* logout;
    };
    // In order: exact names; mixed case with blanks around key and value, where the inner space of
    // "/b c" stays; an empty value; a key in the wrong section, which is ignored; empty text; a
    // byte-order mark with CRLF line ends, where logout stays the text "yes".
    const Case cases[] = {
        {"[GamePath]\nPATH_Ostrim=/a\n[TOOLSET]\nLOGOUT=1\n", "/a", "1"},
        {"[GAMEPATH]\npath_ostrim =   /b c  \n[Toolset]\nLogOut= 0\n", "/b c", "0"},
        {"[GamePath]\nPATH_Ostrim=\n", "", "0"},
        {"[Elsewhere]\nPATH_Ostrim=/x\n", "", "0"},
        {"", "", "0"},
        {"\xEF\xBB\xBF[GamePath]\r\nPATH_Ostrim=/bom\r\n[TOOLSET]\r\nLOGOUT=yes\r\n", "/bom",
         "yes"},
    };
    for (const Case& c : cases) {
        // Text is parsed directly, so no file is involved and file_exists is not checked.
        const Settings s = ParseSettings(c.text);
        EXPECT_EQ(s.game_path, c.game_path) << c.text;
        EXPECT_EQ(s.logout, c.logout) << c.text;
    }
}

// Two writers of different keys at once (two windows, a window and a script): each
// read-modify-write holds the file, so neither undoes the other's change.
TEST(SettingsFile, WritersOfDifferentKeysAtOnceKeepBoth) {
    TestDir dir;
    // Each thread writes 0 to 39 to its own key; both keys must end at "39", which fails if one
    // write puts back a stale copy of the file that lacks the other thread's latest value.
    auto writer = [&](const char* key) {
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(WriteSetting(dir.path(), "Desktop", key, std::to_string(i)));
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    EXPECT_EQ(ReadSetting(dir.path(), "Desktop", "A", ""), "39");
    EXPECT_EQ(ReadSetting(dir.path(), "Desktop", "B", ""), "39");
}

TEST(SettingsFile, UnwritableProgramDirectoryReportsFailure) {
    TestDir dir;
    // The target directory does not exist, so the write must report false.
    EXPECT_FALSE(WriteGamePath(dir / "missing" / "deeper", "/x"));
    // A directory bearing the settings file's name makes opening it as a file fail.
    std::filesystem::create_directory(dir /
                                      kSettingsFileName);  // a folder where the file should be
    EXPECT_FALSE(WriteGamePath(dir.path(), "/x"));
}

}  // namespace
}  // namespace tavrel
