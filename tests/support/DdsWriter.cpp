#include "support/DdsWriter.h"

namespace tavrel::test {

Bytes MakeDds(const DdsSpec& spec) {
    Bytes file(128, 0);
    std::uint8_t* h = file.data();
    StoreU32(h, FourCc("DDS "));
    StoreU32(h + 4, 124);
    StoreU32(h + 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    StoreU32(h + 12, spec.height);
    StoreU32(h + 16, spec.width);
    StoreU32(h + 28, spec.mip_count);
    StoreU32(h + 76, 32);
    if (spec.dxgi_format || spec.four_cc) {
        StoreU32(h + 80, 0x4);
        StoreU32(h + 84, spec.dxgi_format ? FourCc("DX10") : spec.four_cc);
    } else {
        StoreU32(h + 80, 0x40 | (spec.masks[3] ? 0x1 : 0));
        StoreU32(h + 88, spec.rgb_bits);
        for (int i = 0; i < 4; ++i) StoreU32(h + 92 + 4 * i, spec.masks[i]);
    }
    StoreU32(h + 108, 0x1000);
    StoreU32(h + 112, spec.caps2);
    if (spec.dxgi_format) {
        AppendU32(file, *spec.dxgi_format);
        AppendU32(file, spec.dimension);
        AppendU32(file, 0);
        AppendU32(file, spec.array_size);
        AppendU32(file, 0);
    }
    file.insert(file.end(), spec.data.begin(), spec.data.end());
    return file;
}

}  // namespace tavrel::test
