/*
 * Lays out a DDS file as a 128-byte block (magic plus the 124-byte header whose size it stores),
 * optionally 20 extension bytes, then the layout's data unchanged.
 */
#include "support/DdsWriter.h"

namespace tavrel::test {

Bytes MakeDds(const DdsLayout& layout) {
    Bytes file(128, 0);
    std::uint8_t* h = file.data();
    StoreU32(h, FourCc("DDS "));
    StoreU32(h + 4, 124);
    StoreU32(h + 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
    StoreU32(h + 12, layout.height);
    StoreU32(h + 16, layout.width);
    StoreU32(h + 28, layout.mip_count);
    StoreU32(h + 76, 32);
    // A set dxgi_format wins over four_cc, and presence alone counts, so a format of 0 still
    // writes "DX10".
    if (layout.dxgi_format || layout.four_cc) {
        StoreU32(h + 80, 0x4);
        StoreU32(h + 84, layout.dxgi_format ? FourCc("DX10") : layout.four_cc);
    } else {
        // Only in this branch are the bit count and masks written; the alpha flag is added when
        // the alpha mask is not 0.
        StoreU32(h + 80, 0x40 | (layout.masks[3] ? 0x1 : 0));
        StoreU32(h + 88, layout.rgb_bits);
        for (int i = 0; i < 4; ++i) StoreU32(h + 92 + 4 * i, layout.masks[i]);
    }
    StoreU32(h + 108, 0x1000);
    StoreU32(h + 112, layout.caps2);
    // The extension's last word is 0, and the data then starts at byte 148 instead of 128.
    if (layout.dxgi_format) {
        AppendU32(file, *layout.dxgi_format);
        AppendU32(file, layout.dimension);
        AppendU32(file, layout.misc_flag);
        AppendU32(file, layout.array_size);
        AppendU32(file, 0);
    }
    // Nothing checks the data against width, height or mip_count, so malformed files can be built.
    file.insert(file.end(), layout.data.begin(), layout.data.end());
    return file;
}

}  // namespace tavrel::test
