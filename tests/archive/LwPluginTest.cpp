/*
 * Exercises LoadLwCodec with a test plug-in copied to Plugins/VESKLW.so in a program folder. It
 * falls back to the built-in codec when the library is missing, lacks an entry or is not a
 * library, and it loads the library only on first use. It refuses a library or folder that group
 * or others can write. InstalledPlugin opens the same file again, so the plug-in's exported
 * FakeLw_ functions report on the instance the codec calls, letting tests count encode, decode and
 * free calls.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "archive/LwCodec.h"
#include "support/TestDir.h"

// LoadLwCodec with the stand-in plug-in of tests/archive/plugin installed under Plugins/.
namespace tavrel {
namespace {

using test::TestDir;
namespace fs = std::filesystem;

// A snapshot of the plug-in's call counts and last lengths; tests compare two snapshots, since the
// counts need not start at zero.
struct Counters {
    int decode_calls = 0;
    int encode_calls = 0;
    int free_calls = 0;
    std::uint32_t last_encode_length = 0;
    std::uint32_t last_decode_preset = 0;
};

// The plug-in as installed, opened a second time by path: the same loaded instance as the
// codec's, so its counters show what the loader did.
class InstalledPlugin {
public:
    // The handle may be null, and SetRefusals and Read call the dlsym result directly, so callers
    // check ok() first.
    explicit InstalledPlugin(const fs::path& library)
        : handle_(::dlopen(library.c_str(), RTLD_NOW)) {}
    ~InstalledPlugin() {
        if (handle_) ::dlclose(handle_);
    }
    bool ok() const { return handle_ != nullptr; }
    // Per the retry test, the next n encode calls answer 1; SetRefusals(2) leads to three encode
    // calls.
    void SetRefusals(int n) {
        reinterpret_cast<void (*)(int)>(::dlsym(handle_, "FakeLw_SetRefusals"))(n);
    }
    Counters Read() {
        Counters c;
        using Fn = void (*)(int*, int*, int*, std::uint32_t*, std::uint32_t*);
        // The out-parameters are filled in the same order as the Counters fields.
        reinterpret_cast<Fn>(::dlsym(handle_, "FakeLw_Counters"))(
            &c.decode_calls, &c.encode_calls, &c.free_calls, &c.last_encode_length,
            &c.last_decode_preset);
        return c;
    }

private:
    void* handle_;
};

fs::path Install(const TestDir& program, const char* built) {
    fs::create_directories(program / "Plugins");
    const auto target = program / "Plugins" / "VESKLW.so";
    fs::copy_file(built, target, fs::copy_options::overwrite_existing);
    // Writable by the owner only, whatever the umask: the loader refuses anything else.
    const auto mode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(target, mode);
    fs::permissions(program / "Plugins", mode);
    return target;
}

Bytes Sample(std::size_t size) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return b;
}

TEST(LwPlugin, MissingLibraryOrEntryGivesTheBuiltinCodec) {
    TestDir program;
    EXPECT_STREQ(LoadLwCodec(program.path())->Name(), "built-in");
    // The library built without the free entry is refused as a whole, as is the text file written
    // over it next.
    Install(program, TAVREL_FAKE_LW_PLUGIN_NO_FREE);
    EXPECT_STREQ(LoadLwCodec(program.path())->Name(), "built-in");
    fs::create_directories(program / "Plugins");
    std::ofstream(program / "Plugins" / "VESKLW.so") << "not a library";
    EXPECT_STREQ(LoadLwCodec(program.path())->Name(), "built-in");
}

// The library is loaded only when a compressed entry is met, and never when users other
// than its owner could have changed it.
TEST(LwPlugin, LoadedOnFirstUseAndOnlyWhenOnlyItsOwnerCanChangeIt) {
    TestDir program;
    const auto library = Install(program, TAVREL_FAKE_LW_PLUGIN);
    auto codec = LoadLwCodec(program.path());
    // RTLD_NOLOAD returns null unless the library is already loaded, so it is not loaded until the
    // first Encode; dlclose then balances the NOLOAD handle.
    EXPECT_EQ(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    ASSERT_TRUE(codec->Encode(Sample(100)));
    void* loaded = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(loaded, nullptr);
    if (loaded) ::dlclose(loaded);
    EXPECT_STREQ(codec->Name(), "plug-in");
    codec.reset();

    // Each refusal uses a fresh folder with its own copy; `path == library` picks whether the
    // copied library or its Plugins folder gets the extra write bit, and a refused copy must never
    // be loaded at all.
    for (const auto& [path, writable] : {std::pair{library, fs::perms::others_write},
                                         std::pair{program / "Plugins", fs::perms::group_write}}) {
        TestDir other;
        const auto copy = Install(other, TAVREL_FAKE_LW_PLUGIN);
        const auto target = path == library ? copy : other / "Plugins";
        fs::permissions(target, writable, fs::perm_options::add);
        auto refused = LoadLwCodec(other.path());
        EXPECT_STREQ(refused->Name(), "built-in") << target;
        EXPECT_EQ(::dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
}

TEST(LwPlugin, LoaderCallsThroughThePlugin) {
    TestDir program;
    const auto library = Install(program, TAVREL_FAKE_LW_PLUGIN);
    auto codec = LoadLwCodec(program.path());
    ASSERT_STREQ(codec->Name(), "plug-in");
    InstalledPlugin plugin(library);
    ASSERT_TRUE(plugin.ok());
    // Clears refusals left by any earlier use of the same loaded instance so that encode succeeds
    // on its first call.
    plugin.SetRefusals(0);
    const Counters before = plugin.Read();

    const Bytes input = Sample(1000);
    auto stream = codec->Encode(input);
    ASSERT_TRUE(stream);
    EXPECT_EQ(std::memcmp(stream->data(), "LWCF", 4), 0);  // the plug-in's own stream
    auto back = codec->Decode(*stream, 1000);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, input);

    const Counters after = plugin.Read();
    EXPECT_EQ(after.encode_calls - before.encode_calls, 1);
    EXPECT_EQ(after.decode_calls - before.decode_calls, 1);
    // Two frees: one for the encode output and one for the decode output.
    EXPECT_EQ(after.free_calls - before.free_calls, 2);  // every output handed back
    EXPECT_EQ(after.last_encode_length, 1000u);
    // The expected length 1000 passed to Decode reaches the plug-in as its preset.
    EXPECT_EQ(after.last_decode_preset, 1000u);  // expected length set before decoding
}

// While encode answers 1 the input grows by 256 zero bytes per call, within a bound.
TEST(LwPlugin, EncodeRetriesWithLongerInputAndGivesUp) {
    TestDir program;
    const auto library = Install(program, TAVREL_FAKE_LW_PLUGIN);
    auto codec = LoadLwCodec(program.path());
    ASSERT_STREQ(codec->Name(), "plug-in");
    InstalledPlugin plugin(library);
    const Bytes input = Sample(300);

    // Two refusals give three encode calls, the last one with 300 + 2 * 256 = 812 bytes; decoding
    // 812 bytes returns the input followed by 512 zeros.
    plugin.SetRefusals(2);
    Counters before = plugin.Read();
    auto stream = codec->Encode(input);
    ASSERT_TRUE(stream);
    Counters after = plugin.Read();
    EXPECT_EQ(after.encode_calls - before.encode_calls, 3);
    EXPECT_EQ(after.last_encode_length, 300u + 2 * 256);
    auto back = codec->Decode(*stream, 300 + 512);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 300u + 512);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), back->begin()));
    EXPECT_TRUE(
        std::all_of(back->begin() + 300, back->end(), [](std::uint8_t b) { return b == 0; }));

    // With 1000 refusals the loader gives up after 17 calls, the first plus 16 retries, the last
    // with 300 + 16 * 256 = 4396 bytes; refusals are cleared afterwards so the shared instance
    // does not keep them.
    plugin.SetRefusals(1000);
    before = plugin.Read();
    EXPECT_FALSE(codec->Encode(input));
    after = plugin.Read();
    EXPECT_EQ(after.encode_calls - before.encode_calls, 17);
    EXPECT_EQ(after.last_encode_length, 300u + 16 * 256);
    plugin.SetRefusals(0);
}

TEST(LwPlugin, DecodeRefusesStreamsShorterThanTheyDeclare) {
    TestDir program;
    const auto library = Install(program, TAVREL_FAKE_LW_PLUGIN);
    auto codec = LoadLwCodec(program.path());
    InstalledPlugin plugin(library);
    plugin.SetRefusals(0);
    const Bytes whole = *codec->Encode(Sample(50));
    // One byte short of what the stream declares; the codec rejects it without a plug-in decode
    // call.
    const Bytes stream(whole.begin(), whole.end() - 1);
    const Counters before = plugin.Read();
    EXPECT_FALSE(codec->Decode(stream, 50));
    EXPECT_EQ(plugin.Read().decode_calls, before.decode_calls);  // never handed to the plug-in
}

}  // namespace
}  // namespace tavrel
