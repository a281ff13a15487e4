// Packs from strangers: each hostile or damaged pack is refused whole, with a message naming
// the entry or frame, and nothing in the game folder or the program folder is written.
#include <zip.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "ModPackFixture.h"

namespace tavrel::test {
namespace {

using Json = nlohmann::json;

struct ZipEntry {
    std::string name;
    Bytes bytes;
    std::uint32_t unix_mode = 0;  // 0: none recorded
};

std::vector<ZipEntry> ReadZip(const fs::path& path) {
    int code = 0;
    zip_t* zip = zip_open(PathToUtf8(path).c_str(), ZIP_RDONLY, &code);
    EXPECT_NE(zip, nullptr);
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, i, 0, &st);
        ZipEntry e{st.name, Bytes(st.size)};
        zip_file_t* file = zip_fopen_index(zip, i, 0);
        EXPECT_EQ(zip_fread(file, e.bytes.data(), e.bytes.size()),
                  static_cast<zip_int64_t>(e.bytes.size()));
        zip_fclose(file);
        entries.push_back(std::move(e));
    }
    if (zip) zip_discard(zip);
    return entries;
}

// The entries as a ZIP file written by libzip (names and sizes as given).
void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* zip = zip_open(PathToUtf8(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_source_t* source = zip_source_buffer(zip, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name;
        if (e.unix_mode)
            zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, e.unix_mode << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct HostilePacks : ModPackGames {
    std::vector<ZipEntry> entries;  // the good pack's
    Json manifest;

    void SetUp() override {
        ModPackGames::SetUp();
        ModGameA();
        PackGameA();
        entries = ReadZip(pack);
        for (const ZipEntry& e : entries)
            if (e.name == "manifest.json") manifest = Json::parse(e.bytes.begin(), e.bytes.end());
    }
    ZipEntry& Entry(const std::string& name) {
        for (ZipEntry& e : entries)
            if (e.name == name) return e;
        throw std::runtime_error("no entry " + name);
    }
    Json& Frame0() { return manifest["frames"][0]; }
    ZipEntry& Frame0File() { return Entry(Frame0()["file"].get<std::string>()); }
};

struct HostileCase {
    const char* what;
    std::function<void(HostilePacks&)> spoil;  // changes entries and manifest
    const char* message;                       // part of the refusal on stderr
};

const HostileCase kCases[] = {
    {"a .. entry",
     [](HostilePacks& t) {
         t.entries.push_back({"frames/../../evil.dds", {1}});
     },
     "entry \"frames/../../evil.dds\" refused: a \"..\" part"},
    {"an absolute entry",
     [](HostilePacks& t) {
         t.entries.push_back({"/tmp/evil.dds", {1}});
     },
     "entry \"/tmp/evil.dds\" refused: an absolute path"},
    {"a drive letter",
     [](HostilePacks& t) {
         t.entries.push_back({"C:/evil.dds", {1}});
     },
     "entry \"C:/evil.dds\" refused: a drive letter"},
    {"a backslash",
     [](HostilePacks& t) {
         t.entries.push_back({"..\\evil.dds", {1}});
     },
     "entry \"..\\evil.dds\" refused: a backslash"},
    {"a link entry",
     [](HostilePacks& t) {
         t.entries.push_back({"frames/link.dds", TextBytes("/etc"), 0120777});
     },
     "entry \"frames/link.dds\" refused: a link"},
    {"an archive outside RES",
     [](HostilePacks& t) { t.Frame0()["archive"] = "../../untouched/RES/Maps/World.bin"; },
     "\"archive\" \"../../untouched/RES/Maps/World.bin\" has a \"..\" part"},
    {"an archive that is not there",
     [](HostilePacks& t) { t.Frame0()["archive"] = "Maps/Nowhere.bin"; },
     "archive \"Maps/Nowhere.bin\" is not a file"},
    {"a file that is no archive", [](HostilePacks& t) { t.Frame0()["archive"] = "Readme.txt"; },
     "not an archive file name"},
    {"a block that does not exist", [](HostilePacks& t) { t.Frame0()["block"] = 9999; },
     "block 9999 does not exist"},
    {"a frame that does not exist", [](HostilePacks& t) { t.Frame0()["frame"] = 99; },
     "block 2 frame 99 does not exist"},
    {"a size that does not fit the frame",
     [](HostilePacks& t) { t.Frame0()["size"] = t.Frame0()["size"].get<int>() + 16; },
     "\"size\" does not fit"},
    {"a header of another size",
     [](HostilePacks& t) {
         std::string header = t.Frame0()["header"];
         header[4] = header[4] == '4' ? '5' : '4';  // the size byte's height exponent
         t.Frame0()["header"] = header;
     },
     "\"header\" does not give the frame's width, height"},
    {"a negative block", [](HostilePacks& t) { t.Frame0()["block"] = -1; },
     "\"block\" is not a whole number"},
    {"a frame named twice", [](HostilePacks& t) { t.manifest["frames"].push_back(t.Frame0()); },
     "is named twice"},
    {"a frame file missing", [](HostilePacks& t) { t.Frame0()["file"] = "frames/none.dds"; },
     "entry \"frames/none.dds\" is missing"},
    {"a damaged DDS file", [](HostilePacks& t) { t.Frame0File().bytes.resize(100); },
     "not a readable DDS file"},
    {"a DDS file of other pixels", [](HostilePacks& t) { t.Frame0File().bytes.back() ^= 0xFF; },
     "does not match the manifest's new_sha256"},
    {"a ZIP bomb", [](HostilePacks& t) { t.Frame0File().bytes.assign(std::size_t{64} << 20, 0); },
     "declares 67108864 bytes, more than the"},
    {"thousands of entries",
     [](HostilePacks& t) {
         for (int i = 0; i < 41000; ++i) t.entries.push_back({"pad/" + std::to_string(i), {}});
     },
     "entries, more than the"},
    {"a manifest of 9 MiB",
     [](HostilePacks& t) { t.manifest["title"] = std::string(std::size_t{9} << 20, ' '); },
     "entry \"manifest.json\" declares"},
    {"a manifest nested deeply",
     [](HostilePacks& t) {
         t.manifest["title"] = Json::array();
         Json* at = &t.manifest["title"];
         for (int i = 0; i < 100; ++i) at = &(*at)[0];
     },
     "nested too deeply"},
    {"a manifest that is no JSON", [](HostilePacks& t) { t.manifest = "not an object"; },
     "not a JSON object"},
};

TEST_F(HostilePacks, EachIsRefusedNamingItWithNothingWritten) {
    const auto game_before = FolderBytes(Res(b));
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto good_entries = entries;
        const Json good_manifest = manifest;
        c.spoil(*this);
        Entry("manifest.json").bytes = TextBytes(manifest.dump());
        const fs::path hostile = dir / "hostile.zip";
        WriteZip(hostile, entries);
        const CliRun r = Run(program_b, {"apply", hostile.string(), "--game", Res(b).string()});
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(FolderBytes(Res(b)), game_before);
        EXPECT_TRUE(!fs::exists(program_b / "originals") && !fs::exists(program_b / "temppacks"));
        entries = good_entries;
        manifest = good_manifest;
    }
    // The good pack still applies.
    const CliRun r = Run(program_b, {"apply", pack.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

// An archive reached through a link that leads out of the game folder is never written.
TEST_F(HostilePacks, AnArchiveLinkedFromOutsideTheGameFolderIsRefused) {
    const fs::path outside = Archive(untouched, "Maps/World.bin");
    std::error_code ec;
    fs::create_symlink(outside, Res(b) / "Linked.bin", ec);
    if (ec)
        GTEST_SKIP() << "no link can be made here (Windows without the right): " << ec.message();
    for (auto& f : manifest["frames"])
        if (f["archive"] == "Maps/World.bin") f["archive"] = "Linked.bin";
    Entry("manifest.json").bytes = TextBytes(manifest.dump());
    const fs::path hostile = dir / "hostile.zip";
    WriteZip(hostile, entries);
    const Bytes before = ReadFile(outside);
    const CliRun r = Run(program_b, {"apply", hostile.string(), "--game", Res(b).string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("archive \"Linked.bin\" leads outside"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(outside), before);
}

TEST_F(HostilePacks, AFileThatIsNoZipIsRefused) {
    const fs::path junk = dir / "junk.zip";
    WriteFile(junk, TextBytes("PK\x03\x04 this is not a zip file"));
    const CliRun r = Run(program_b, {"packinfo", junk.string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("not a readable mod pack"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tavrel::test
