// Mod packs against the batch import: a modder's 1,000 changed frames (Dxt5, 256 x 256) of a
// recognised 131-block archive, shared as a pack and applied to an untouched copy, against
// importing the same frames from a folder of BMP files in the same run.
//
//   build/bench/bench_modpack_bench
//   TAVREL_BENCH_MODPACK_FRAMES=200 build/bench/bench_modpack_bench   (default 1000)
//
// BM_Apply_Peer: the batch import of the folder (Fast level, every frame changed,
// copies written, archive rebuilt), the archive copied back between runs outside the timing.
// BM_Apply: the pack applied to the untouched archive (every frame checked against its
// original, put in, the blocks written, the archive saved with its originals kept), the
// archive and program folder laid anew between runs outside the timing. Goal: apply takes
// at most 1.2x the batch import (its `ratio`, import time / apply time, >= 0.83).
// BM_Pack: the pack made against the untouched archive (reported for its own sake).
//
// The fixture (archive, BMP folder, the modded archive and its pack; about 0.3 GB) is written
// once into a temporary folder and removed at the end.
#include <chrono>
#include <cstdlib>

#include "BenchSupport.h"
#include "archive/ContainerBuilder.h"
#include "demo/DemoPictures.h"
#include "modpack/ModPack.h"
#include "picture/BitmapFile.h"
#include "texture/TextureEncoder.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBlocks = 131;
constexpr int kSideExp = 8;
constexpr int kSide = 1 << kSideExp;
constexpr int kLevels = kSideExp + 1;
constexpr std::uint8_t kFormatDxt5 = 8;

std::uint32_t FrameCount() {
    const char* text = std::getenv("TAVREL_BENCH_MODPACK_FRAMES");
    const long n = text ? std::atol(text) : 1000;
    return n > 0 ? static_cast<std::uint32_t>(n) : 1000;
}

std::uint32_t FramesInBlock(std::uint32_t b, std::uint32_t frames) {
    return b * frames / kBlocks - (b - 1) * frames / kBlocks;
}

Picture MakeFramePicture(std::uint32_t seed) {
    return demo::MakePicture(static_cast<demo::PictureKind>(seed % 5), kSide, kSide, seed);
}

void CopyOver(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

struct Fixture {
    bench::TempFolder folder{"tavrel-modpack-bench"};
    fs::path dir = folder.path();
    fs::path pristine = dir / "pristine" / "RES" / "Faces.bin";
    fs::path modded = dir / "modded" / "RES" / "Faces.bin";
    fs::path pictures = dir / "pictures";
    fs::path pack = dir / "mod.zip";
    std::uint32_t frames = FrameCount();

    Fixture() {
        fs::create_directories(pictures);
        WriteArchive();
        CopyOver(pristine, modded);
        if (!Import(modded, dir / "program-modder")) std::abort();
        PackRequest request;
        request.res = modded.parent_path();
        request.against = pristine.parent_path();
        request.out = pack;
        request.program_dir = dir / "program-modder";
        auto packed = MakePack(request);
        if (!packed || packed->frames != frames) std::abort();
        ::sync();
    }

    void WriteArchive() {
        const std::int64_t data_size = LevelChainSize(kSide, kSide, kLevels, PixelClass::Dxt5);
        const EncodeOptions fast{EncodeQuality::Fast};
        std::vector<Bytes> blocks;
        std::uint32_t frame = 0;
        for (std::uint32_t b = 1; b <= kBlocks; ++b) {
            std::vector<Bytes> entries;
            for (std::uint32_t f = 1; f <= FramesInBlock(b, frames); ++f, ++frame) {
                entries.push_back(
                    BuildTextureEntry(kLevels, kFormatDxt5, kSideExp, kSideExp,
                                      EncodeLevelChain(MakeFramePicture(frame + 5000),
                                                       PixelClass::Dxt5, data_size, fast)));
                if (!WriteBitmapFile(BatchFileName(pictures.string(), b, f),
                                     MakeFramePicture(frame)))
                    std::abort();
            }
            const Bytes head(12, static_cast<std::uint8_t>(b));
            blocks.push_back(entries.empty() ? BuildLink({head})
                                             : BuildLink({head, BuildGt1g(entries)}));
        }
        fs::create_directories(pristine.parent_path());
        if (!bench::WriteInChunks(pristine, BuildLink(blocks), false)) std::abort();
    }

    // The batch import of every picture into `archive`; true when every frame was replaced.
    bool Import(const fs::path& archive, const fs::path& program_dir) {
        fs::create_directories(program_dir);
        bench::OpenSession open(archive, program_dir, EncodeQuality::Fast);
        BatchState batch;
        if (!open.Ready(kBlocks) || !CheckImportParameters(batch, pictures.string())) return false;
        bench::RunWindowBatch(open.s, batch, BatchMode::Import);
        return batch.report.rebuilt && batch.report.frames_done == frames && open.ui.messages == 0;
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

double import_seconds = 0;  // the mean time of the batch import's runs, for the ratio

// One timed run per iteration; `prepare` runs outside the timing, `run` is timed.
template <typename Prepare, typename Run>
double TimeRuns(benchmark::State& state, Prepare prepare, Run run) {
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        ::sync();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!run()) state.SkipWithError("the run did not change every frame");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return seconds / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_Apply_Peer(benchmark::State& state) {
    Fixture& fx = TheFixture();
    const fs::path target = fx.dir / "import" / "RES" / "Faces.bin";
    const fs::path program = fx.dir / "program-import";
    import_seconds = TimeRuns(
        state,
        [&] {
            fs::remove_all(program);
            CopyOver(fx.pristine, target);
        },
        [&] { return fx.Import(target, program); });
    state.counters["frames_per_s"] = import_seconds > 0 ? fx.frames / import_seconds : 0;
}

void BM_Apply(benchmark::State& state) {
    Fixture& fx = TheFixture();
    const fs::path target = fx.dir / "apply" / "RES" / "Faces.bin";
    ApplyRequest request;
    request.pack = fx.pack;
    request.res = target.parent_path();
    request.program_dir = fx.dir / "program-apply";
    const double seconds = TimeRuns(
        state,
        [&] {
            fs::remove_all(request.program_dir);
            fs::create_directories(request.program_dir);
            CopyOver(fx.pristine, target);
        },
        [&] {
            auto report = ApplyPack(request);
            return report && report->frames.size() == fx.frames && !report->Refused();
        });
    state.counters["frames_per_s"] = seconds > 0 ? fx.frames / seconds : 0;
    state.counters["ratio"] = seconds > 0 ? import_seconds / seconds : 0;
    state.SetLabel("ratio: the batch import's time over apply's (goal >= 0.83)");
}

void BM_Pack(benchmark::State& state) {
    Fixture& fx = TheFixture();
    PackRequest request;
    request.res = fx.modded.parent_path();
    request.against = fx.pristine.parent_path();
    request.out = fx.dir / "again.zip";
    request.program_dir = fx.dir / "program-pack";
    const double seconds = TimeRuns(
        state, [] {},
        [&] {
            auto packed = MakePack(request);
            return packed && packed->frames == fx.frames;
        });
    state.counters["frames_per_s"] = seconds > 0 ? fx.frames / seconds : 0;
}

BENCHMARK(BM_Apply_Peer)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_Apply)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_Pack)->Apply(bench::OneRunFiveTimes);

}  // namespace
}  // namespace tavrel

BENCHMARK_MAIN();
