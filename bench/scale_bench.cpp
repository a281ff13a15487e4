// How info and export grow with the archive's entry count.
//
//   build/bench/bench_scale_bench [--benchmark_filter=...]
//
// Archives of 1k, 10k and 100k entries (each block one 4 x 4 picture), with a temporary copy
// for every 100th block. Info: open the archive read-only and list which blocks have copies,
// as `tavrel-cli info` does. Export: the batch export of every frame as the command line runs
// it (no display). The counter ns_per_entry stays flat when the cost is linear in the entry
// count; the label compares it with the 1k figure of the same run (ratio = per-entry time at
// 1k / per-entry time here, so 1.0 is linear and 0.1 would be ten times worse per entry).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "archive/ArchiveIndex.h"
#include "archive/ContainerBuilder.h"
#include "archive/DurableFile.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"

namespace {

using namespace tavrel;
using bench::BenchUi;
namespace fs = std::filesystem;

struct Scale {
    fs::path dir;
    fs::path archive;
    fs::path program;
};

// The archive of `entries` blocks and its copies, made once per size.
const Scale& Prepared(std::uint32_t entries) {
    static std::map<std::uint32_t, Scale> made;
    auto it = made.find(entries);
    if (it != made.end()) return it->second;
    Scale s;
    s.dir = fs::temp_directory_path() / ("tavrel-scale-" + std::to_string(entries));
    fs::remove_all(s.dir);
    fs::create_directories(s.dir);
    s.archive = s.dir / "big.bin";
    s.program = s.dir / "prog";
    const Bytes block = BuildGt1g({BuildTextureEntry(1, 1, 2, 2, Bytes(64, 0x55))});
    const Bytes archive =
        BuildLink(std::vector<Bytes>(entries, block), LinkHeader::Long32, Bytes(4, 0));
    bool made_all = WriteFileAtomically(s.archive, archive).ok();
    ArchiveIndex index;
    made_all =
        made_all && OpenArchive(index, s.archive).ok() && EnsureBlockTempDir(index, s.program);
    for (std::uint32_t b = 1; b <= entries && made_all; b += 100)
        made_all = WriteFileAtomically(BlockTempPath(index, s.program, b), block).ok();
    if (!made_all) std::fprintf(stderr, "cannot build the archive of %u entries\n", entries);
    CloseArchive(index);
    return made.emplace(entries, s).first->second;
}

std::map<std::string, double> per_entry_at_1k;

void Report(benchmark::State& state, const std::string& name, double seconds) {
    const double entries = static_cast<double>(state.range(0));
    const double ns = seconds * 1e9 / entries;
    state.counters["ns_per_entry"] = ns;
    if (state.range(0) == 1000) per_entry_at_1k[name] = ns;
    if (per_entry_at_1k.count(name)) {
        state.counters["ratio"] = per_entry_at_1k[name] / ns;
        state.SetLabel("per-entry time at 1k / here");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Info(benchmark::State& state) {
    const Scale& s = Prepared(static_cast<std::uint32_t>(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ArchiveIndex index;
        if (!OpenArchive(index, s.archive, OpenMode::ReadOnly)) state.SkipWithError("cannot open");
        const auto copies = ListTempCopies(index, s.program, index.entry_count);
        std::uint64_t sum = 0;
        for (std::uint32_t n = 0; n < index.entry_count; ++n) sum += index.entry_sizes[n];
        benchmark::DoNotOptimize(sum + copies.size());
        CloseArchive(index);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, "info", total / static_cast<double>(state.iterations()));
}

void BM_Export(benchmark::State& state) {
    const Scale& s = Prepared(static_cast<std::uint32_t>(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path out = s.dir / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        BenchUi ui;
        Session session;
        session.ui = &ui;
        session.program_dir = s.program;
        session.headless = true;
        session.read_only = true;
        session.state.archive.archive_path = s.archive;
        session.state.archive.archive_name = s.archive.filename().string();
        OpenSelectedArchive(session);
        session.state.block_count = session.state.archive.entry_count;
        session.state.archive_open = true;
        BatchState batch;
        (void)CheckExportParameters(batch, "1", std::to_string(session.state.block_count),
                                    out.string());
        bench::RunWindowBatch(session, batch, BatchMode::Export);
        if (batch.report.frames_done != session.state.block_count)
            state.SkipWithError("frames missing");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, "export", total / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_Info)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(
    benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
