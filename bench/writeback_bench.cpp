// A block of about 54 MB written back after one frame is replaced, and the frames of a
// block of the same size listed, each against the physical limit measured in the same run.
//
//   build/bench/bench_writeback_bench [--benchmark_repetitions=5]
//
// The LWC-heavy block: a "LINK" of 52 entries, each an "LWC" stream (built-in codec) of a
// "GT1G" pack of 12 Dxt5 frames of 256 x 256 with their full level chains: 624 frames,
// 54.5 MB expanded. The frames are generated pictures with alpha masks, encoded at the fast
// level, so the streams compress as texture data does.
//
// BM_WriteBackOneFrame: frame 1 replaced, the block written to its temporary copy with
// WriteBlockTemp (temporary name, fsync, rename), as a navigation command does. Parsing is
// outside the timing. Against BM_WriteBackOneFrame_Limit: the same number of bytes written
// with 1 MiB write() calls to a new file, fsync, rename. Goal: >= 400 MB/s of block size.
//
// BM_LwcEncodeLevel/N: one pack's expanded bytes compressed by zstd at level N (the built-in
// codec's format is a zstd frame): speed, and the counter `size_ratio` (compressed /
// expanded). The level the codec uses for changed nodes is chosen from these figures.
// The counter peak_over_block of BM_WriteBackOneFrame: the process's peak memory growth
// while the block is parsed and written back (/proc/self/status VmHWM after resetting it),
// over the block's expanded size. Goal: at most 2.
//
// BM_FramesOfBlock: what `tavrel-cli frames` does for a 54.5 MB block of plain (not
// compressed) packs: read the block from the file, parse it, read every frame's texture
// header. Against BM_FramesOfBlock_Limit: reading the same file with 1 MiB read() calls into
// one buffer (what dd bs=1M does). Goal: at most 3x (ratio >= 0.33). The file is in the page
// cache for both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PhotoPictures.h"
#include "archive/ArchiveIndex.h"
#include "archive/BlockWriter.h"
#include "archive/ContainerBuilder.h"
#include "archive/DurableFile.h"
#include "archive/LwCodec.h"
#include "archive/ResourceTree.h"
#include "demo/DemoPictures.h"
#include "format/TextureInfo.h"
#include "texture/TextureEncoder.h"

namespace {

using namespace tavrel;
namespace fs = std::filesystem;

constexpr int kPacks = 52;
constexpr int kFramesPerPack = 12;
constexpr int kDistinctFrames = 24;
constexpr int kSideExp = 8;
constexpr int kSide = 1 << kSideExp;
constexpr std::size_t kChunk = std::size_t{1} << 20;

Bytes Frame(std::uint32_t seed) {
    Picture p = demo::MakePicture(static_cast<demo::PictureKind>(seed % 5), kSide, kSide, seed);
    bench::ApplyAlphaMask(p, static_cast<bench::AlphaMask>(seed % 3), kSide / 2.0, kSide / 2.0,
                          kSide / 2.0);
    const std::int64_t n = LevelChainSize(kSide, kSide, kSideExp + 1, PixelClass::Dxt5);
    return BuildTextureEntry(kSideExp + 1, 8, kSideExp, kSideExp,
                             EncodeLevelChain(p, PixelClass::Dxt5, n, {EncodeQuality::Fast}));
}

struct Blocks {
    std::vector<Bytes> packs;  // expanded
    Bytes compressed;          // LINK of LWC streams
    Bytes plain;               // LINK of the same packs, not compressed
    Bytes replacement;
    bench::TempFolder folder{"tavrel-writeback-bench"};
    fs::path dir = folder.path();

    Blocks() {
        std::vector<Bytes> frames;
        for (int f = 0; f < kDistinctFrames; ++f)
            frames.push_back(Frame(static_cast<std::uint32_t>(f)));
        replacement = Frame(999);
        auto codec = MakeBuiltinLwCodec();
        std::vector<Bytes> streams;
        for (int p = 0; p < kPacks; ++p) {
            std::vector<Bytes> entries;
            for (int t = 0; t < kFramesPerPack; ++t)
                entries.push_back(frames[(p + t) % kDistinctFrames]);
            packs.push_back(BuildGt1g(entries));
            streams.push_back(*codec->Encode(packs.back()));
        }
        compressed = BuildLink(streams);
        plain = BuildLink(packs);
        bench::WriteInChunks(dir / "plain.data", plain, true);
    }
};

Blocks& TheBlocks() {
    static Blocks blocks;
    return blocks;
}

// Kibibytes of the process's resident memory: "VmRSS" now, or "VmHWM" its peak since the
// last ResetPeakMemory (Linux), 0 where /proc does not tell.
long MemoryKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field) + 1, nullptr, 10);
    }
    return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_WriteBackOneFrame(benchmark::State& state) {
    Blocks& b = TheBlocks();
    auto codec = MakeBuiltinLwCodec();
    const fs::path path = b.dir / "00001.data";
    std::uint64_t expanded = 0;
    for (const Bytes& pack : b.packs) expanded += pack.size();
    long peak_growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPeakMemory();
        const long before = MemoryKiB("VmRSS:");
        BlockTree tree;
        ParseBlock(tree, b.compressed, codec.get());
        state.ResumeTiming();
        if (tree.frames.size() != kPacks * kFramesPerPack ||
            !ReplaceFrameData(tree, tree.frames[0], b.replacement)) {
            state.SkipWithError("the block's frame could not be replaced");
        } else if (auto written = WriteBlockTemp(tree, path, codec.get()); !written) {
            state.SkipWithError(("write-back failed: " + ErrorText(written)).c_str());
        }
        state.PauseTiming();
        peak_growth = std::max(peak_growth, MemoryKiB("VmHWM:") - before);
        tree = BlockTree{};
        state.ResumeTiming();
    }
    state.counters["block_MB"] = static_cast<double>(b.compressed.size()) / 1e6;
    // The most memory the parsed block and its write-back held at once, over the block's
    // expanded size (goal: at most 2).
    state.counters["peak_over_block"] = static_cast<double>(peak_growth) * 1024.0 / expanded;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.compressed.size()));
}

void BM_WriteBackOneFrame_Limit(benchmark::State& state) {
    Blocks& b = TheBlocks();
    const fs::path temp = b.dir / "limit.tmp", path = b.dir / "limit.data";
    for (auto _ : state) {
        if (!bench::WriteInChunks(temp, b.compressed, true) ||
            ::rename(temp.c_str(), path.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.compressed.size()));
}

void BM_LwcEncodeLevel(benchmark::State& state) {
    const Bytes& pack = TheBlocks().packs[0];
    Bytes out(ZSTD_compressBound(pack.size()));
    std::size_t size = 0;
    for (auto _ : state) {
        size = ZSTD_compress(out.data(), out.size(), pack.data(), pack.size(),
                             static_cast<int>(state.range(0)));
        if (ZSTD_isError(size)) state.SkipWithError("zstd failed");
    }
    state.counters["size_ratio"] = static_cast<double>(size) / static_cast<double>(pack.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pack.size()));
}

void BM_FramesOfBlock(benchmark::State& state) {
    Blocks& b = TheBlocks();
    const fs::path path = b.dir / "plain.data";
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // As ReadBlock reads a block: into a buffer the tree is then parsed in place from.
        SharedBytes bytes = SharedBytes::ForOverwrite(b.plain.size());
        const bool read = fd >= 0 && ReadLargeExactAt(fd, bytes.data(), bytes.size(), 0);
        if (fd >= 0) ::close(fd);
        BlockTree tree;
        ParseBlock(tree, std::move(bytes), nullptr);
        std::int64_t total = 0;
        for (const FramePath& f : tree.frames)
            total += ReadLeafTextureInfo(*FindFrameNode(tree, f)).width;
        if (!read || tree.frames.size() != kPacks * kFramesPerPack)
            state.SkipWithError("bad block");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.plain.size()));
}

void BM_FramesOfBlock_Limit(benchmark::State& state) {
    Blocks& b = TheBlocks();
    const fs::path path = b.dir / "plain.data";
    Bytes buffer(kChunk);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        ssize_t n = 0;
        while (fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0)
            total += static_cast<std::size_t>(n);
        if (fd >= 0) ::close(fd);
        if (total != b.plain.size()) state.SkipWithError("read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.plain.size()));
}

BENCHMARK(BM_WriteBackOneFrame)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_WriteBackOneFrame_Limit)->Apply(bench::OneRunFiveTimes);
BENCHMARK(BM_LwcEncodeLevel)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesOfBlock)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK(BM_FramesOfBlock_Limit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
