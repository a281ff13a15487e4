#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"
#include "format/TextureInfo.h"
#include "texture/Picture.h"

// Encoding pictures as DXT1 (BC1) or DXT5 (BC3) data with a mip chain.
namespace tavrel {

// Fast: endpoints from the principal axis with two least-squares refits. Default: that fit
// and one round of local search on the 5:6:5 grid for a block it already encodes closely;
// for any other block a cluster fit along the principal axis judged on the grid, then a
// least-squares refit and a local search on the grid with exact error. Best: the cluster fit
// for every block, with more candidates and rounds, for the highest fidelity at a fraction
// of the speed. Every level judges colour errors with the
// channel weights 0.299 red, 0.587 green, 0.114 blue. bench/RESULTS.md has the figures.
enum class EncodeQuality { Fast, Default, Best };

struct EncodeOptions {
    EncodeQuality quality = EncodeQuality::Default;
    int threads = 0;  // 0: hardware concurrency; the output never depends on it
    // How long EncodeWithTexconv waits for the external converter before it stops it.
    std::chrono::milliseconds converter_timeout{60000};
};

// One level as whole 4x4 blocks (partial edge blocks padded by repeating edge pixels), block
// rows top to bottom. BC1 blocks are always in four-colour mode (colour 0 > colour 1).
// A picture without pixels, or whose pixel buffer is shorter than width * height * 4, gives
// no bytes.
Bytes EncodeBc1(const Picture& picture, const EncodeOptions& options = {});
Bytes EncodeBc3(const Picture& picture, const EncodeOptions& options = {});

// Re-encodes part of one level in place: `level` holds the level as EncodeBc1 (Dxt1) or
// EncodeBc3 (Dxt5) lays it out, `keep` one flag per block in the same order. Every block
// whose flag is clear gets exactly the bytes EncodeBc1/EncodeBc3 would give it; the others
// stay as they are. False, with `level` untouched, when the class is Bgra32 or the sizes do
// not fit the picture.
bool EncodeBlocksExcept(const Picture& picture, PixelClass c, const std::vector<bool>& keep,
                        Bytes& level, const EncodeOptions& options = {});

// The next smaller level: max(1, width / 2) x max(1, height / 2), each pixel the rounded
// mean of the 2x2 pixels above it. With an odd side the last row or column also takes the
// lone last source row or column; a side of 1 stays 1.
Picture HalvePicture(const Picture& picture);

// The level chain an import stores: levels from the largest down, each half the size of the
// one above (HalvePicture), each as whole blocks, cut to exactly `n` bytes (zero-padded
// when the chain down to 1 x 1 is shorter). `c` is Dxt1 or Dxt5; for Bgra32 the result is
// the picture's pixels cut or padded to `n`.
Bytes EncodeLevelChain(const Picture& picture, PixelClass c, std::int64_t n,
                       const EncodeOptions& options = {});

// The levels LevelChainSize counts (of `levels`, those at least 4 pixels wide), each as
// whole 4x4 blocks the way EncodeLevelChain and the converter lay them out: a level less
// than 4 pixels high still takes a row of blocks. Equal to LevelChainSize while every such
// level is at least 4 pixels high; larger otherwise (a Dxt5 level of 8 x 2 takes 32 bytes,
// where LevelChainSize counts 16, which would cut the chain inside a block). Bgra32: the
// picture's w * h * 4 bytes.
std::int64_t WholeBlockChainSize(std::int32_t width, std::int32_t height, int levels, PixelClass c);

}  // namespace tavrel
