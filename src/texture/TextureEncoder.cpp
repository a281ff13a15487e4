#include "texture/TextureEncoder.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include "AlphaBlockEncoder.h"
#include "ColourBlockEncoder.h"

namespace tavrel {
namespace {

// Pictures with fewer blocks than this are encoded on the calling thread alone: below it,
// starting threads costs more than it saves. The fast level is cheap per block, so it needs
// far larger pictures before a second thread pays off.
constexpr std::int64_t kParallelBlockCount = 1024;
constexpr std::int64_t kParallelBlockCountFast = 16384;

// Encodes `count` blocks stored one after another (64 bytes of pixels each), block n into
// out[n]; at most kBlocksPerCall at a time.
using BlockEncoder = void (*)(const std::uint8_t* blocks, int count, EncodeQuality quality,
                              std::uint8_t* const* out);
constexpr int kBlocksPerCall = 4;

void EncodeBc1Blocks(const std::uint8_t* blocks, int count, EncodeQuality quality,
                     std::uint8_t* const* out) {
    detail::EncodeColourBlocks(blocks, count, quality, out);
}

void EncodeBc3Blocks(const std::uint8_t* blocks, int count, EncodeQuality quality,
                     std::uint8_t* const* out) {
    std::uint8_t* colour[kBlocksPerCall];
    for (int n = 0; n < count; ++n) {
        detail::EncodeAlphaBlock(blocks + 64 * n, quality, out[n]);
        colour[n] = out[n] + 8;
    }
    detail::EncodeColourBlocks(blocks, count, quality, colour);
}

// The 4x4 pixels of block (bx, by); pixels beyond the picture's edge repeat the last row or
// column.
void GatherBlock(const Picture& picture, std::int32_t bx, std::int32_t by, std::uint8_t* out) {
    for (int y = 0; y < 4; ++y) {
        const std::uint8_t* row = picture.row(std::min(by * 4 + y, picture.height - 1));
        for (int x = 0; x < 4; ++x) {
            const std::int32_t sx = std::min(bx * 4 + x, picture.width - 1);
            std::copy_n(row + static_cast<std::size_t>(sx) * 4, 4, out + (y * 4 + x) * 4);
        }
    }
}

bool IsWellFormed(const Picture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() >= static_cast<std::size_t>(picture.width) *
                                        static_cast<std::size_t>(picture.height) * 4;
}

int ThreadCount(const EncodeOptions& options, std::int64_t blocks, std::int32_t block_rows) {
    const std::int64_t minimum =
        options.quality == EncodeQuality::Fast ? kParallelBlockCountFast : kParallelBlockCount;
    if (blocks < minimum) return 1;
    int threads = options.threads > 0 ? options.threads
                                      : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(threads, 1, static_cast<int>(block_rows));
}

// Encodes every block into `out` (columns x rows blocks of block_bytes), except those whose
// flag in `keep` is set (no flags: every block). Block rows are split into contiguous
// ranges, one per thread. Each block depends on its own pixels only, so the bytes are the
// same for any thread count.
void EncodeBlocksInto(const Picture& picture, std::size_t block_bytes, BlockEncoder encode,
                      const std::vector<bool>& keep, std::uint8_t* out,
                      const EncodeOptions& options) {
    const std::int32_t columns = (picture.width + 3) / 4;
    const std::int32_t rows = (picture.height + 3) / 4;
    const std::int64_t blocks = static_cast<std::int64_t>(columns) * rows;
    const bool all = keep.size() != static_cast<std::size_t>(blocks);
    auto encode_rows = [&](std::int32_t first, std::int32_t last) {
        std::uint8_t blocks[64 * kBlocksPerCall];
        std::uint8_t* targets[kBlocksPerCall];
        int pending = 0;
        for (std::int32_t by = first; by < last; ++by) {
            for (std::int32_t bx = 0; bx < columns; ++bx) {
                const std::size_t index = static_cast<std::size_t>(by) * columns + bx;
                if (!all && keep[index]) continue;
                GatherBlock(picture, bx, by, blocks + 64 * pending);
                targets[pending++] = out + index * block_bytes;
                if (pending == kBlocksPerCall) {
                    encode(blocks, pending, options.quality, targets);
                    pending = 0;
                }
            }
        }
        if (pending > 0) encode(blocks, pending, options.quality, targets);
    };
    const std::int64_t work =
        all ? blocks
            : blocks - static_cast<std::int64_t>(std::count(keep.begin(), keep.end(), true));
    const int threads = ThreadCount(options, work, rows);
    auto range_start = [&](int t) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(rows) * t / threads);
    };
    std::vector<std::thread> workers;
    int started = 1;  // range 0 is the calling thread's
    for (; started < threads; ++started) {
        try {
            workers.emplace_back(encode_rows, range_start(started), range_start(started + 1));
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the calling thread does the rest
        }
    }
    encode_rows(range_start(0), range_start(1));
    encode_rows(range_start(started), rows);
    for (auto& w : workers) w.join();
}

Bytes EncodeBlocks(const Picture& picture, std::size_t block_bytes, BlockEncoder encode,
                   const EncodeOptions& options) {
    if (!IsWellFormed(picture)) return {};
    const std::size_t columns = static_cast<std::size_t>((picture.width + 3) / 4);
    const std::size_t rows = static_cast<std::size_t>((picture.height + 3) / 4);
    Bytes out(columns * rows * block_bytes);
    EncodeBlocksInto(picture, block_bytes, encode, {}, out.data(), options);
    return out;
}

}  // namespace

Bytes EncodeBc1(const Picture& picture, const EncodeOptions& options) {
    return EncodeBlocks(picture, 8, EncodeBc1Blocks, options);
}

Bytes EncodeBc3(const Picture& picture, const EncodeOptions& options) {
    return EncodeBlocks(picture, 16, EncodeBc3Blocks, options);
}

bool EncodeBlocksExcept(const Picture& picture, PixelClass c, const std::vector<bool>& keep,
                        Bytes& level, const EncodeOptions& options) {
    if (c == PixelClass::Bgra32 || !IsWellFormed(picture)) return false;
    const std::size_t block_bytes = c == PixelClass::Dxt1 ? 8 : 16;
    const std::size_t blocks = static_cast<std::size_t>((picture.width + 3) / 4) *
                               static_cast<std::size_t>((picture.height + 3) / 4);
    if (keep.size() != blocks || level.size() != blocks * block_bytes) return false;
    EncodeBlocksInto(picture, block_bytes,
                     c == PixelClass::Dxt1 ? EncodeBc1Blocks : EncodeBc3Blocks, keep, level.data(),
                     options);
    return true;
}

}  // namespace tavrel
