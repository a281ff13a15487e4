// Batch export of a whole archive of about 1 GB against writing the same files plainly.
//
//   build/bench/bench_archive_export_bench
//   TAVREL_BENCH_ARCHIVE_MIB=256 build/bench/bench_archive_export_bench   (default 1024)
//
// The archive: 131 blocks (a recognised entry count), each a "LINK" holding a "GT1G" pack of
// frames of 512 x 512, two Bgra32 frames for every Dxt5 one, so the export writes about 1.3
// times the archive's size in BMP files (a Dxt1/Dxt5-only archive would write 4 to 8 times its
// size, which five repetitions cannot write in a few minutes).
//
// BM_ArchiveExport: every frame of blocks 1..131 decoded and written as a BMP file into a new
// folder through the same path as the progress dialog (BeginBatch, RunBatch, EndBatch).
// BM_ArchiveExportOneThread: the same on the worker thread alone (the program also writes
// frames on a second core).
// BM_ArchiveExport_Limit: the same files (same names, same sizes, a new folder beside it)
// written with write() calls of at most 1 MiB. Goal: within 1.3x (ratio >= 0.77). Neither
// syncs; each run starts after a sync() so no write-back of the one before competes with it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "archive/LwCodec.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "browse/Session.h"
#include "demo/DemoPictures.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"
#include "texture/TextureEncoder.h"

namespace {

using namespace tavrel;
namespace fs = std::filesystem;

constexpr std::uint32_t kBlocks = 131;
constexpr int kSideExp = 9;  // 512 x 512
constexpr int kSide = 1 << kSideExp;

std::uint64_t ArchiveBytesWanted() {
    const char* env = std::getenv("TAVREL_BENCH_ARCHIVE_MIB");
    const unsigned long mib = env ? std::strtoul(env, nullptr, 10) : 1024;
    return std::uint64_t{mib == 0 ? 1024 : mib} << 20;
}

struct ExportFixture {
    bench::TempFolder folder{"tavrel-export-bench"};
    fs::path dir = folder.path();
    fs::path program_dir;
    fs::path archive;
    fs::path exported;
    std::uint32_t frames_per_block = 0;
    std::uint32_t frames = 0;
    std::uint64_t archive_bytes = 0;
    std::uint64_t bmp_bytes = 0;

    ExportFixture() {
        program_dir = dir / "program";
        archive = dir / "game" / "Maps.bin";
        exported = dir / "exported";
        for (const auto& d : {program_dir, archive.parent_path(), exported})
            fs::create_directories(d);
        Write();
    }

    // Frame f of a block: Dxt5 for every third, Bgra32 otherwise; a few distinct pictures.
    void Write() {
        std::vector<Bytes> kinds;
        for (std::uint32_t seed = 0; seed < 3; ++seed) {
            const Picture p =
                demo::MakePicture(static_cast<demo::PictureKind>(seed % 3), kSide, kSide, seed);
            kinds.push_back(BuildTextureEntry(1, kFormatCodeBgra32, kSideExp, kSideExp, p.pixels));
            kinds.push_back(BuildTextureEntry(1, kFormatCodeBgra32, kSideExp, kSideExp, p.pixels));
            kinds.push_back(BuildTextureEntry(
                1, kFormatCodeDxt5, kSideExp, kSideExp,
                EncodeLevelChain(p, PixelClass::Dxt5,
                                 TopLevelDataSize(kSide, kSide, PixelClass::Dxt5), {})));
        }
        std::uint64_t triple = kinds[0].size() + kinds[1].size() + kinds[2].size();
        frames_per_block = static_cast<std::uint32_t>(
            std::max<std::uint64_t>(1, ArchiveBytesWanted() * 3 / triple / kBlocks));
        std::vector<Bytes> blocks;
        for (std::uint32_t b = 0; b < kBlocks; ++b) {
            std::vector<Bytes> entries;
            for (std::uint32_t f = 0; f < frames_per_block; ++f)
                entries.push_back(kinds[(b + f) % kinds.size()]);
            blocks.push_back(BuildLink({Bytes(12, 1), BuildGt1g(entries), Bytes(5, 2)}));
        }
        const Bytes bytes = BuildLink(blocks, LinkHeader::Long32, Bytes{0xAA, 0xBB, 0xCC, 0xDD});
        if (!bench::WriteInChunks(archive, bytes, true)) std::abort();
        archive_bytes = bytes.size();
        frames = kBlocks * frames_per_block;
        bmp_bytes = std::uint64_t{frames} * (kBitmapHeaderSize + std::uint64_t{kSide} * kSide * 4);
        ::sync();
    }

    fs::path FreshFolder(const char* kind) {
        static int count = 0;
        const fs::path folder = exported / (std::string(kind) + std::to_string(++count));
        fs::create_directories(folder);
        return folder;
    }
    void RemoveExported() {
        std::error_code ec;
        fs::remove_all(exported, ec);
        fs::create_directories(exported, ec);
    }
};

ExportFixture& Fixture() {
    static ExportFixture fixture;
    return fixture;
}

void SetCounters(benchmark::State& state, const ExportFixture& fx) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fx.bmp_bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * fx.frames));
    state.counters["archive_MB"] = static_cast<double>(fx.archive_bytes) / 1e6;
}

// threads 0: as the program runs it (a second core writes frames too); 1: the worker alone.
void RunArchiveExport(benchmark::State& state, int threads) {
    ExportFixture& fx = Fixture();
    bench::OpenSession open(fx.archive, fx.program_dir);
    Session& s = open.s;
    if (!open.Ready(kBlocks)) {
        state.SkipWithError("fixture archive refused");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = fx.FreshFolder("export");
        ::sync();
        BatchState batch;
        const bool refused =
            !CheckExportParameters(batch, "1", std::to_string(kBlocks), folder.string());
        batch.export_threads = threads;
        state.ResumeTiming();
        bench::RunWindowBatch(s, batch, BatchMode::Export);
        if (refused || batch.report.frames_done != fx.frames || open.ui.messages != 0)
            state.SkipWithError("export did not write every frame");
        state.PauseTiming();
        fx.RemoveExported();
        state.ResumeTiming();
    }
    SetCounters(state, fx);
}

void BM_ArchiveExport(benchmark::State& state) { RunArchiveExport(state, 0); }
// The same on one thread: what the second core adds.
void BM_ArchiveExportOneThread(benchmark::State& state) { RunArchiveExport(state, 1); }

void BM_ArchiveExport_Limit(benchmark::State& state) {
    ExportFixture& fx = Fixture();
    const Bytes bytes(kBitmapHeaderSize + std::size_t{kSide} * kSide * 4, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path folder = fx.FreshFolder("limit");
        ::sync();
        state.ResumeTiming();
        bool ok = true;
        for (std::uint32_t b = 1; b <= kBlocks && ok; ++b) {
            for (std::uint32_t f = 1; f <= fx.frames_per_block && ok; ++f)
                ok = bench::WriteInChunks(BatchFileName(folder.string(), b, f), bytes, false);
        }
        if (!ok) state.SkipWithError("write failed");
        state.PauseTiming();
        fx.RemoveExported();
        state.ResumeTiming();
    }
    SetCounters(state, fx);
}

BENCHMARK(BM_ArchiveExport)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_ArchiveExportOneThread)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_ArchiveExport_Limit)->Apply(bench::OneRunFiveTimes);

}  // namespace

BENCHMARK_MAIN();
