// Batch import and export of a recognised 131-block archive holding 1000 Dxt5 frames of
// 256 x 256 (full level chains), photographs with real alpha, through the same path as the progress
// dialog: a Session, BeginBatch, RunBatch and EndBatch, with a window port whose RunOnUiThread runs
// the task at once.
//
//   build/bench/bench_batch_bench [--benchmark_filter=Import]
//   TAVREL_BENCH_BATCH_FRAMES=200 build/bench/bench_batch_bench   (default 1000)
//
// Each benchmark runs one iteration five times (bench.sh reports the median of the five), so
// the whole program takes a few minutes (the default-quality import is most of it); for a
// shorter run use fewer frames with TAVREL_BENCH_BATCH_FRAMES (the figures are per frame / per
// byte, so they compare).
//
// The fixture (archive and a folder of one BMP file per frame, about 0.35 GB) is written once
// into a temporary folder before the first run; the exports add about 0.26 GB per iteration
// until the end of their benchmark. Everything is removed at the end. Each measured run
// starts after a sync(), so no write-back of the set-up competes with it.
//
// Pictures: 256 x 256 crops of the photographs in TAVREL_BENCH_PHOTOS (default
// /work/shared/bench-images/kodak), each with an alpha mask (soft radial, hard cut-out or
// luminance, in turn), so the alpha half of every block is real work. Without libpng or
// without photographs the demo game's generated pictures get the same masks (said on stderr).
//
// Import: every frame replaced from its BMP file (encoded at the batch import's quality),
// changed blocks written to their temporary copies, archive rebuilt and reopened. The
// archive is copied back between iterations, outside the timing. Reported as frames per
// second and as the counter `ratio` against the floor of the external converter route: one
// converter run with a fixed 0.6 s wait per frame (1.667 frames/s). Goals: Default level
// ratio >= 250 on two cores (417 frames/s), Fast level >= 240 (400 frames/s). The _1thread
// runs encode on one core, for the scaling.
//
// Re-import: the modder's loop. The folder holds the export of every frame (the tool's own
// decode of the stored entry) except every tenth frame, which holds another picture. Frames
// whose picture gives back the stored blocks keep their entries and are not encoded; the
// others are encoded as above. BM_BatchReimport/Fast imports that folder;
// BM_BatchReimport_PeerAllEncoded/Fast imports the folder of the import benchmark, where every
// picture changed, which is what every import cost while each frame was encoded anew. Goal:
// ratio >= 5.
//
// Export: every frame of blocks 1..131 decoded and written as a BMP file into a new folder
// (BM_BatchExportOneThread: the same on the worker thread alone, without the second core),
// against writing the same files (same names, same sizes, same kind of new folder beside
// it) with plain write() calls of at most 1 MiB (BM_BatchExport_Limit). Goal: within 1.3x
// (ratio >= 0.77). Neither syncs to disk (the export does not).
//
// Export as PNG: the same export writing PNG files (BM_BatchExportPng) against the BMP export
// of the same run (BM_BatchExportPngPeerBmp). Goal: at most 3x the BMP time (ratio >= 0.33);
// both report the pictures' bytes per second.
//   build/bench/bench_batch_bench --benchmark_filter=Export
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PhotoPictures.h"
#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "archive/LwCodec.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "browse/Session.h"
#include "demo/DemoPictures.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"
#include "texture/TextureDecoder.h"
#include "texture/TextureEncoder.h"

namespace {

using namespace tavrel;
using bench::BenchUi;
using bench::OpenSession;
namespace fs = std::filesystem;

constexpr std::uint32_t kBlocks = 131;  // a recognised entry count
constexpr int kSideExp = 8;             // 256 x 256
constexpr int kSide = 1 << kSideExp;
constexpr int kLevels = kSideExp + 1;    // down to 1 x 1 (the stored chain stops at 4 x 4)
constexpr std::uint8_t kFormatDxt5 = 8;  // any code but 1 and 6 is Dxt5
constexpr double kFloorSecondsPerFrame = 0.6;

std::uint32_t FrameCount() {
    const char* env = std::getenv("TAVREL_BENCH_BATCH_FRAMES");
    const unsigned long n = env ? std::strtoul(env, nullptr, 10) : 1000;
    return static_cast<std::uint32_t>(n == 0 ? 1000 : n);
}

// The source pictures of the frames: photographs, or generated pictures where there are none.
class PictureSource {
public:
    PictureSource() {
        const char* env = std::getenv("TAVREL_BENCH_PHOTOS");
        const fs::path folder = env && *env ? env : bench::kDefaultPhotoFolder;
#ifdef TAVREL_BENCH_PNG
        for (Picture& p : bench::LoadPngFolder(folder)) {
            if (p.width >= kSide && p.height >= kSide) photos_.push_back(std::move(p));
        }
#endif
        if (photos_.empty())
            std::fprintf(stderr,
                         "batch_bench: no photographs in %s (or no libpng): generated "
                         "pictures with alpha masks instead\n",
                         folder.c_str());
    }
    // Frame pictures differ by seed; the same seed gives the same picture.
    Picture Make(std::uint32_t seed) const {
        if (photos_.empty()) {
            Picture p =
                demo::MakePicture(static_cast<demo::PictureKind>(seed % 5), kSide, kSide, seed);
            bench::ApplyAlphaMask(p, static_cast<bench::AlphaMask>(seed % 3), kSide / 2.0,
                                  kSide / 2.0, kSide / 2.0);
            return p;
        }
        return bench::MaskedCrop(photos_[seed % photos_.size()], kSide, seed / 3);
    }
    const char* Name() const { return photos_.empty() ? "generated" : "photographs"; }

private:
    std::vector<Picture> photos_;
};

// Frames of block b (1-based) when `frames` are spread evenly over the blocks.
std::uint32_t FramesInBlock(std::uint32_t b, std::uint32_t frames) {
    return b * frames / kBlocks - (b - 1) * frames / kBlocks;
}

struct BatchFixture {
    bench::TempFolder folder{"tavrel-batch-bench"};
    fs::path dir = folder.path();
    fs::path program_dir;
    fs::path archive;   // what the batches work on
    fs::path pristine;  // the archive as built, copied back before each import
    fs::path pictures;  // one BMP per frame, named by BatchFileName
    fs::path reimport;  // the export of every frame, every tenth picture replaced
    fs::path exported;  // holds a new target folder for every export
    std::uint32_t frames = FrameCount();
    std::uint64_t bmp_bytes = 0;  // bytes of all BMP files of one export
    PictureSource source;

    BatchFixture() {
        program_dir = dir / "program";
        archive = dir / "game" / "Faces.bin";
        pristine = dir / "pristine.bin";
        pictures = dir / "pictures";
        reimport = dir / "reimport";
        exported = dir / "exported";
        for (const auto& d : {program_dir, archive.parent_path(), pictures, reimport, exported})
            fs::create_directories(d);
        Write();
    }

    // The archive's frames are encoded (Fast) from one set of pictures, the BMP files hold
    // another, so the import really changes every frame.
    void Write() {
        const std::int64_t data_size = LevelChainSize(kSide, kSide, kLevels, PixelClass::Dxt5);
        const EncodeOptions fast{EncodeQuality::Fast};
        std::vector<Bytes> blocks;
        std::uint32_t frame = 0;
        for (std::uint32_t b = 1; b <= kBlocks; ++b) {
            std::vector<Bytes> entries;
            const std::uint32_t n = FramesInBlock(b, frames);
            for (std::uint32_t f = 1; f <= n; ++f, ++frame) {
                const Picture old = source.Make(frame + 5000);
                entries.push_back(
                    BuildTextureEntry(kLevels, kFormatDxt5, kSideExp, kSideExp,
                                      EncodeLevelChain(old, PixelClass::Dxt5, data_size, fast)));
                const Picture next = source.Make(frame);
                if (!WriteBitmapFile(BatchFileName(pictures.string(), b, f), next)) std::abort();
                const Bytes& entry = entries.back();
                const Picture again =
                    frame % 10 == 0 ? next : DecodeTexture(entry, ReadTextureInfo(entry));
                if (!WriteBitmapFile(BatchFileName(reimport.string(), b, f), again)) std::abort();
            }
            const Bytes head(12, static_cast<std::uint8_t>(b));
            const Bytes tail(5, static_cast<std::uint8_t>(b + 1));
            blocks.push_back(entries.empty() ? BuildLink({head})
                                             : BuildLink({head, BuildGt1g(entries), tail}));
        }
        const Bytes bytes = BuildLink(blocks, LinkHeader::Long32, Bytes{0xAA, 0xBB, 0xCC, 0xDD});
        std::FILE* f = std::fopen(pristine.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        bmp_bytes = std::uint64_t{frames} * (kBitmapHeaderSize + std::uint64_t{kSide} * kSide * 4);
        ::sync();  // no write-back of the set-up left to compete with the measured runs
    }

    void RestoreArchive() {
        fs::copy_file(pristine, archive, fs::copy_options::overwrite_existing);
        std::error_code ec;
        fs::remove_all(program_dir / "temppacks", ec);
        ::sync();  // the copy's write-back is not left to compete with the measured run
    }
};

BatchFixture& Fixture() {
    static BatchFixture fixture;
    return fixture;
}

// Imports `folder` into a fresh copy of the archive per iteration; returns the seconds of
// the imports alone (set-up excluded) and checks the frames' outcome counts.
double TimeImports(benchmark::State& state, const fs::path& folder, EncodeQuality quality,
                   int threads, std::uint32_t changed) {
    BatchFixture& fx = Fixture();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.RestoreArchive();
        {
            OpenSession open(fx.archive, fx.program_dir, quality, threads);
            BatchState batch;
            if (!open.Ready(kBlocks) || !CheckImportParameters(batch, folder.string())) {
                state.SkipWithError("fixture archive or folder refused");
                break;
            }
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            bench::RunWindowBatch(open.s, batch, BatchMode::Import);
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            if (!batch.report.rebuilt || batch.report.frames_done != changed ||
                batch.report.frames_unchanged != fx.frames - changed ||
                batch.report.frames_refused != 0 || open.ui.messages != 0) {
                state.SkipWithError("import did not give the expected frame counts");
            }
        }
        state.ResumeTiming();
    }
    return seconds;
}

void BM_BatchReimport(benchmark::State& state, EncodeQuality quality) {
    BatchFixture& fx = Fixture();
    const std::uint32_t changed = (fx.frames + 9) / 10;
    TimeImports(state, fx.reimport, quality, 0, changed);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fx.frames));
    state.SetLabel("10 % of the pictures changed");
}

void BM_BatchReimport_PeerAllEncoded(benchmark::State& state, EncodeQuality quality) {
    BatchFixture& fx = Fixture();
    TimeImports(state, fx.pictures, quality, 0, fx.frames);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fx.frames));
}

// threads 0: the session's default (all cores), as the program runs it.
void BM_BatchImport(benchmark::State& state, EncodeQuality quality, int threads) {
    BatchFixture& fx = Fixture();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.RestoreArchive();
        {
            OpenSession open(fx.archive, fx.program_dir, quality, threads);
            BatchState batch;
            if (!open.Ready(kBlocks) || !CheckImportParameters(batch, fx.pictures.string())) {
                state.SkipWithError("fixture archive or folder refused");
                break;
            }
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            bench::RunWindowBatch(open.s, batch, BatchMode::Import);
            seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.PauseTiming();
            if (!batch.report.rebuilt || batch.report.frames_done != fx.frames ||
                batch.report.frames_refused != 0 || open.ui.messages != 0) {
                state.SkipWithError("import did not replace every frame");
            }
        }
        state.ResumeTiming();
    }
    const double frames = static_cast<double>(state.iterations()) * fx.frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(frames));
    state.counters["frames_per_s"] = seconds > 0 ? frames / seconds : 0;
    state.counters["ratio"] = seconds > 0 ? frames / seconds * kFloorSecondsPerFrame : 0;
    char label[200];
    std::snprintf(label, sizeof label,
                  "frames/s over the floor of %.3f frames/s (converter + 0.6 s wait per frame); "
                  "%u frames 256x256 Dxt5, %s with alpha",
                  1 / kFloorSecondsPerFrame, fx.frames, fx.source.Name());
    state.SetLabel(label);
}

// A new empty folder (or file name) for every export: a user exports into an empty folder,
// and files deleted just before the run would slow the file system's inode allocation for
// the next one (ext4 skips recently freed inodes). Everything is removed after the runs.
fs::path FreshTarget(const BatchFixture& fx, const char* kind) {
    static int count = 0;
    return fx.exported / (std::string(kind) + std::to_string(++count));
}

void RemoveExported(const BatchFixture& fx) {
    std::error_code ec;
    fs::remove_all(fx.exported, ec);
    fs::create_directories(fx.exported, ec);
}

// Every frame of the archive exported in `format` into a new folder. Bytes processed are the
// pictures' bytes as BMP files (the same for every format), so the rates compare directly.
void RunBatchExport(benchmark::State& state, PictureFileFormat format, int threads = 0) {
    BatchFixture& fx = Fixture();
    fx.RestoreArchive();
    OpenSession open(fx.archive, fx.program_dir);
    if (!open.Ready(kBlocks)) {
        state.SkipWithError("fixture archive refused");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = FreshTarget(fx, "export");
        fs::create_directories(folder);
        ::sync();  // each run starts without write-back pending from the one before
        BatchState batch;
        const bool refused =
            !CheckExportParameters(batch, "1", std::to_string(kBlocks), folder.string());
        batch.export_format = format;
        batch.export_threads = threads;
        state.ResumeTiming();
        bench::RunWindowBatch(open.s, batch, BatchMode::Export);
        if (refused || batch.report.frames_done != fx.frames || open.ui.messages != 0)
            state.SkipWithError("export did not write every frame");
    }
    RemoveExported(fx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bmp_bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fx.frames));
}

void BM_BatchExport(benchmark::State& state) { RunBatchExport(state, PictureFileFormat::Bmp); }
// The same on the worker thread alone: what the second core adds.
void BM_BatchExportOneThread(benchmark::State& state) {
    RunBatchExport(state, PictureFileFormat::Bmp, 1);
}
// The same export as PNG files (RGBA, kPngExportCompressionLevel), against the BMP export of
// the same run. Goal: at most 3 times the BMP time (ratio >= 0.33).
void BM_BatchExportPng(benchmark::State& state) { RunBatchExport(state, PictureFileFormat::Png); }
void BM_BatchExportPngPeerBmp(benchmark::State& state) {
    RunBatchExport(state, PictureFileFormat::Bmp);
}
// The PNG export on the program's two threads against the same export on one: what the
// second core adds where each frame costs the most. Goal: ratio >= 1.8.
void BM_BatchExportPng2Threads(benchmark::State& state) {
    RunBatchExport(state, PictureFileFormat::Png, 2);
}
void BM_BatchExportPng2ThreadsPeerOneThread(benchmark::State& state) {
    RunBatchExport(state, PictureFileFormat::Png, 1);
}

// The limit: the export's files written as they are, with nothing to compute: a new
// folder beside the export's, one file per frame with the same name and size, each written
// with write() calls of at most 1 MiB (a 256 x 256 frame is one call), closed, not synced.
void BM_BatchExport_Limit(benchmark::State& state) {
    BatchFixture& fx = Fixture();
    const std::size_t file_bytes = static_cast<std::size_t>(fx.bmp_bytes / fx.frames);
    const Bytes bytes(file_bytes, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = FreshTarget(fx, "limit");
        fs::create_directories(folder);
        ::sync();
        state.ResumeTiming();
        bool ok = true;
        std::uint32_t frame = 0;
        for (std::uint32_t b = 1; b <= kBlocks && ok; ++b) {
            for (std::uint32_t f = 1; f <= FramesInBlock(b, fx.frames) && ok; ++f, ++frame) {
                ok = bench::WriteInChunks(BatchFileName(folder.string(), b, f), bytes, false);
            }
        }
        if (!ok || frame != fx.frames) state.SkipWithError("write failed");
    }
    RemoveExported(fx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bmp_bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fx.frames));
}

BENCHMARK_CAPTURE(BM_BatchImport, Fast, EncodeQuality::Fast, 0)->Apply(bench::OneRunFiveTimes);
// Frames of 256 x 256 are below the size at which the fast level starts a second thread, so
// the thread count makes no difference here; shown to keep it that way.
BENCHMARK_CAPTURE(BM_BatchImport, Fast_1thread, EncodeQuality::Fast, 1)
    ->Apply(bench::OneRunFiveTimes);
BENCHMARK_CAPTURE(BM_BatchImport, Default_1thread, EncodeQuality::Default, 1)
    ->Apply(bench::OneRunFiveTimes);
BENCHMARK_CAPTURE(BM_BatchImport, Default, EncodeQuality::Default, 0)
    ->Apply(bench::OneRunFiveTimes);
BENCHMARK_CAPTURE(BM_BatchReimport, Fast, EncodeQuality::Fast)->Apply(bench::OneRunFiveTimes);
BENCHMARK_CAPTURE(BM_BatchReimport_PeerAllEncoded, Fast, EncodeQuality::Fast)
    ->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExport)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExportOneThread)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExport_Limit)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExportPng)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExportPngPeerBmp)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExportPng2Threads)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_BatchExportPng2ThreadsPeerOneThread)->Apply(bench::OneRunFiveTimes);

}  // namespace

BENCHMARK_MAIN();
