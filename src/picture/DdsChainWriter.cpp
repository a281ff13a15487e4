// Writing a chain of levels as one DDS file with the plain 128-byte header.
#include <algorithm>

#include "DdsLayout.h"
#include "picture/DdsFile.h"

namespace tavrel {

namespace {

constexpr std::uint32_t kCapsComplex = 0x8;
constexpr std::uint32_t kCapsMipMap = 0x400000;

}  // namespace

Bytes EncodeDdsChain(DdsFormat format, std::int32_t width, std::int32_t height,
                     const std::vector<ByteView>& levels) {
    if (levels.empty()) return EncodeDds(format, width, height, {});
    Bytes file = EncodeDds(format, width, height, levels.front());
    if (levels.size() == 1) return file;
    std::uint8_t* h = file.data();
    StoreU32(h + dds::kMipCountAt, static_cast<std::uint32_t>(levels.size()));
    StoreU32(h + dds::kCapsAt, dds::kCapsTexture | kCapsComplex | kCapsMipMap);
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const std::int32_t w = std::max(width >> i, 1), hgt = std::max(height >> i, 1);
        const std::size_t size = static_cast<std::size_t>(DdsLevelSize(format, w, hgt));
        const std::size_t at = file.size();
        file.resize(at + size, 0);  // a short level is padded with zero bytes
        std::copy_n(levels[i].begin(), std::min(size, levels[i].size()), file.begin() + at);
    }
    return file;
}

}  // namespace tavrel
