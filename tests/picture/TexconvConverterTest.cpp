#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "EncoderTestSupport.h"
#include "converter/ExternalConverter.h"
#include "support/Platform.h"
#include "support/TestDir.h"
#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// A program directory (with a blank in its name) holding the stand-in converter as
// Plugins/texconv, told what to do through the file "stand-in-mode".
class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        program_dir_ = dir_.path() / "Mod Tools";
        fs::create_directories(program_dir_ / "Plugins");
        fs::copy_file(TAVREL_STAND_IN_TEXCONV, converter());
        fs::permissions(converter(), fs::perms::owner_all);
    }
    fs::path converter() const {
        return program_dir_ / "Plugins" / (std::string("texconv") + test::kProgramSuffix);
    }
    void SetMode(const std::string& mode) { std::ofstream(program_dir_ / "stand-in-mode") << mode; }
    std::string Arguments() const {
        std::ifstream in(program_dir_ / "stand-in-args");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Nothing is left in the program directory but what the test put there.
    void ExpectNoTemporaryFiles() const {
        for (const auto& entry : fs::directory_iterator(program_dir_)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "Plugins" || name.rfind("stand-in-", 0) == 0 || name == "temp.dds")
                << name;
        }
    }
    static EncodeOptions Options(int timeout_ms = 20000) {
        EncodeOptions o;
        o.quality = EncodeQuality::Fast;
        o.converter_timeout = std::chrono::milliseconds(timeout_ms);
        return o;
    }

    test::TestDir dir_;
    fs::path program_dir_;
    const Picture picture_ = test::SolidPicture(16, 16, 42, 1, 2);
    // 16 x 16 Dxt5 with 3 levels: 256 + 64 + 16 bytes.
    const std::int64_t n_ = LevelChainSize(16, 16, 3, PixelClass::Dxt5);
};

Bytes StandInBytes(std::size_t count, int blue) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + blue) & 0xFF);
    return b;
}

TEST_F(Converter, ReadsTheLevelsBehindTheHeaderAndCleansUp) {
    ASSERT_EQ(n_, 336);
    SetMode("ok 400");
    const auto r = EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, StandInBytes(336, 42));  // the BMP's first pixel reached the converter
    // The command line keeps its shape; the files live in a folder of this run's own.
    std::istringstream args(Arguments());
    std::string f, format, bmp, o, out;
    std::getline(args, f);
    std::getline(args, format);
    std::getline(args, bmp);
    std::getline(args, o);
    std::getline(args, out);
    EXPECT_EQ(f + format + o, "-fDXT5-o");
    EXPECT_EQ(fs::path(out).parent_path(), program_dir_);
    EXPECT_EQ(fs::path(bmp), fs::path(out) / "temp.bmp");
    ExpectNoTemporaryFiles();

    const auto dxt1 =
        EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt1, n_ / 2, Options());
    ASSERT_TRUE(dxt1.ok());
    EXPECT_EQ(*dxt1, StandInBytes(168, 42));
    EXPECT_EQ(Arguments().substr(0, 8), "-f\nDXT1\n");
}

// "temp.dds" and "temp.bmp" of another run (another process sharing the program folder)
// are neither taken for this run's result nor removed.
TEST_F(Converter, OtherRunsFilesAreNeitherTakenNorRemoved) {
    std::ofstream(program_dir_ / "temp.dds", std::ios::binary) << std::string(1000, 'x');
    std::ofstream(program_dir_ / "temp.bmp", std::ios::binary) << "another run's picture";
    SetMode("none");
    const auto r = EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), EncodeError::NoOutput);
    EXPECT_EQ(fs::file_size(program_dir_ / "temp.dds"), 1000u);
    EXPECT_EQ(fs::file_size(program_dir_ / "temp.bmp"), 21u);
    fs::remove(program_dir_ / "temp.bmp");
    ExpectNoTemporaryFiles();

    SetMode("ok 336");
    const auto fresh =
        EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
    ASSERT_TRUE(fresh.ok());
    EXPECT_EQ(*fresh, StandInBytes(336, 42));
}

// Runs at the same moment each get their own picture back.
TEST_F(Converter, ConcurrentRunsKeepTheirOwnPictures) {
    SetMode("ok 336");
    const Picture other = test::SolidPicture(16, 16, 99, 1, 2);
    for (int round = 0; round < 4; ++round) {
        std::optional<Result<Bytes, EncodeError>> b;
        std::thread t([&] {
            b.emplace(EncodeWithTexconv(program_dir_, other, 3, PixelClass::Dxt5, n_, Options()));
        });
        const auto a =
            EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
        t.join();
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(b && b->ok());
        EXPECT_EQ(*a, StandInBytes(336, 42));
        EXPECT_EQ(**b, StandInBytes(336, 99));
    }
    ExpectNoTemporaryFiles();
}

TEST_F(Converter, ShortOutputIsAnError) {
    SetMode("ok 335");
    const auto r = EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), EncodeError::OutputTooShort);
    ExpectNoTemporaryFiles();
    SetMode("ok 0");  // the header alone
    EXPECT_EQ(EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options()).error(),
              EncodeError::OutputTooShort);

    // Dxt1 with sides that are not powers of two: the converter owes only the Dxt1 count
    // (117 of the 118 bytes for 20 x 9 with 3 levels); the byte it does not owe is zero.
    const Picture odd = test::SolidPicture(20, 9, 42, 1, 2);
    const std::int64_t n = LevelChainSize(20, 9, 3, PixelClass::Dxt1);
    SetMode("ok 117");
    const auto r117 = EncodeWithTexconv(program_dir_, odd, 3, PixelClass::Dxt1, n, Options());
    ASSERT_TRUE(r117.ok());
    Bytes expected = StandInBytes(117, 42);
    expected.push_back(0);
    EXPECT_EQ(*r117, expected);
    SetMode("ok 116");
    EXPECT_EQ(EncodeWithTexconv(program_dir_, odd, 3, PixelClass::Dxt1, n, Options()).error(),
              EncodeError::OutputTooShort);
}

TEST_F(Converter, AConverterThatHangsIsStoppedAfterTheTimeOut) {
    SetMode("sleep");
    const auto start = std::chrono::steady_clock::now();
    const auto r = EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options(300));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), EncodeError::ConverterTimedOut);
    EXPECT_LT(waited, std::chrono::seconds(20));
    ExpectNoTemporaryFiles();
}

TEST_F(Converter, WithoutAnExecutableConverterTheBuiltInEncoderRuns) {
    const Bytes built_in = EncodeLevelChain(picture_, PixelClass::Dxt5, n_, Options());
    SetMode("ok 400");
    if (!test::kWindows) {  // Windows has no execute permission: the file's suffix decides
        fs::permissions(converter(), fs::perms::owner_read | fs::perms::owner_write);
        const auto r =
            EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(*r, built_in);
    }
    fs::remove(converter());
    const auto r = EncodeWithTexconv(program_dir_, picture_, 3, PixelClass::Dxt5, n_, Options());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, built_in);
    EXPECT_FALSE(fs::exists(program_dir_ / "stand-in-args"));
    ExpectNoTemporaryFiles();
}

}  // namespace
}  // namespace tavrel
