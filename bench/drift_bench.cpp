// Colour drift of the modder's round trip export -> import -> export on the demo's World.bin
// block 1 frame 1 (Dxt1 512 x 512), two cycles:
//   encode all:  every block encoded anew from the exported picture, unchanged blocks
//                included (EncodeLevelChain at the single import's quality);
//   keep stored: the program's import, which keeps the stored bytes of every unchanged
//                block (EncodeKeepingStoredBlocks).
// A plain program: prints its own Markdown table. Run: build/bench/bench_drift_bench
#include <cstdio>
#include <string>

#include "converter/StoredBlocks.h"
#include "demo/DemoGame.h"
#include "demo/DemoPlan.h"
#include "format/TextureInfo.h"
#include "texture/TextureDecoder.h"
#include "texture/TextureEncoder.h"

namespace {

using namespace tavrel;

struct Drift {
    double changed_percent = 0;  // of all blue, green and red samples
    double mean_change = 0;      // mean signed change over all colour samples, in levels
};

Drift Compare(const Picture& a, const Picture& b) {
    std::size_t changed = 0, samples = 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        ++samples;
        const int d = int(b.pixels[i]) - int(a.pixels[i]);
        changed += d != 0;
        sum += d;
    }
    return {100.0 * double(changed) / double(samples), sum / double(samples)};
}

// The entry with its top level replaced by the first bytes of `chain`.
Bytes WithTopLevel(const Bytes& entry, const TextureInfo& info, const Bytes& chain) {
    Bytes out(entry.begin(), entry.begin() + info.header_length);
    const auto top =
        static_cast<std::size_t>(TopLevelDataSize(info.width, info.height, info.pixel_class));
    out.insert(out.end(), chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(top));
    return out;
}

// One import of `picture` into `entry`, either way.
Bytes Import(const Bytes& entry, const Picture& picture, bool keep_stored) {
    const TextureInfo info = ReadTextureInfo(entry);
    const int levels = LevelCount(entry);
    const std::int64_t n = LevelChainSize(info.width, info.height, levels, info.pixel_class);
    const EncodeOptions options;  // the single import's quality
    if (!keep_stored)
        return WithTopLevel(entry, info, EncodeLevelChain(picture, info.pixel_class, n, options));
    const auto r = EncodeKeepingStoredBlocks("", entry, info, picture, levels, n, options);
    // The built-in encoder (no program folder, so no converter) cannot fail.
    return !r || r->unchanged ? entry : WithTopLevel(entry, info, r->data);
}

}  // namespace

int main() {
    const demo::GamePlan plan = demo::MakeGamePlan(demo::DemoSize::Full);
    const demo::ArchivePlan* world = nullptr;
    for (const auto& a : plan.archives)
        if (a.path == "RES/Maps/World.bin") world = &a;
    if (!world || world->blocks.empty()) return 1;
    const std::vector<demo::FramePlan> frames = demo::ExpectedFrames(world->blocks[0]);
    if (frames.empty()) return 1;
    const Bytes stored = demo::RenderFrame(frames[0]);
    const TextureInfo info = ReadTextureInfo(stored);

    std::printf("Round trip export -> import -> export of World.bin block 1 frame 1 (%s %dx%d)\n\n",
                PixelClassName(info.pixel_class), info.width, info.height);
    std::printf("| import | cycle | colour samples changed | mean change (levels) |\n");
    std::printf("|---|---|---|---|\n");
    for (const bool keep : {false, true}) {
        Bytes entry = stored;
        Picture exported = DecodeTexture(entry, info);
        for (int cycle = 1; cycle <= 2; ++cycle) {
            entry = Import(entry, exported, keep);
            const Picture again = DecodeTexture(entry, info);
            const Drift d = Compare(exported, again);
            std::printf("| %s | %d | %.1f %% | %+.2f |\n", keep ? "keep stored" : "encode all",
                        cycle, d.changed_percent, d.mean_change);
            exported = again;
        }
    }
    return 0;
}
