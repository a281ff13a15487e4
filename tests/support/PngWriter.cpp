/*
 * Builds PNG files for tests. MakePng feeds a PngLayout to libspng's encoder and copies out the
 * finished buffer, returning empty bytes on any encoder failure. WithPngChunk and WithPngSize edit
 * an already built file to make cases the encoder would not write, and keep the checksums right
 * with PngCrc. AppendPackedRow builds the raw rows that PngLayout::samples expects.
 */
#include "support/PngWriter.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tavrel::test {

namespace {

void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24), p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8), p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

std::uint32_t PngCrc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // Bitwise CRC-32 with the reflected polynomial: 0u - (crc & 1) is all ones only when the
        // low bit is set, so the polynomial is XORed in just then.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

Bytes WithPngChunk(Bytes file, const char (&type)[5], const Bytes& data, std::size_t at,
                   bool bad_crc) {
    // Chunk layout is length (4), type (4), data, CRC (4); 3 data bytes give a 15-byte chunk, and
    // the CRC covers only type and data.
    Bytes chunk(8 + data.size() + 4);
    StoreBe32(chunk.data(), static_cast<std::uint32_t>(data.size()));
    std::copy(type, type + 4, chunk.begin() + 4);
    std::copy(data.begin(), data.end(), chunk.begin() + 8);
    StoreBe32(chunk.data() + 8 + data.size(),
              PngCrc(chunk.data() + 4, 4 + data.size()) ^ (bad_crc ? 1u : 0u));
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
    return file;
}

Bytes WithPngSize(Bytes file, std::uint32_t width, std::uint32_t height) {
    // After the 8-byte signature and IHDR's length and type, width sits at 16 and height at 20;
    // the CRC covers 17 bytes (type plus 13 data bytes) from 12 and is stored at 29, so `file`
    // needs at least 33 bytes.
    StoreBe32(file.data() + 16, width);
    StoreBe32(file.data() + 20, height);
    StoreBe32(file.data() + 29, PngCrc(file.data() + 12, 17));
    return file;
}

Bytes MakePng(const PngLayout& layout) {
    // The deleter frees the context on every early return below.
    std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                       spng_ctx_free);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = layout.width;
    ihdr.height = layout.height;
    ihdr.bit_depth = layout.bit_depth;
    ihdr.color_type = layout.colour_type;
    ihdr.interlace_method = layout.interlaced ? SPNG_INTERLACE_ADAM7 : SPNG_INTERLACE_NONE;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return {};
    if (!layout.palette.empty()) {
        spng_plte plte{};
        plte.n_entries = static_cast<std::uint32_t>(layout.palette.size());
        for (std::size_t i = 0; i < layout.palette.size(); ++i) {
            plte.entries[i].red = layout.palette[i][0];
            plte.entries[i].green = layout.palette[i][1];
            plte.entries[i].blue = layout.palette[i][2];
        }
        if (spng_set_plte(ctx.get(), &plte) != 0) return {};
    }
    if (!layout.palette_alpha.empty() || layout.transparent) {
        spng_trns trns{};
        trns.n_type3_entries = static_cast<std::uint32_t>(layout.palette_alpha.size());
        for (std::size_t i = 0; i < layout.palette_alpha.size(); ++i) {
            trns.type3_alpha[i] = layout.palette_alpha[i];
        }
        if (layout.transparent) {
            // Grey and red both take [0]; libspng uses whichever the colour type needs.
            trns.gray = (*layout.transparent)[0];
            trns.red = (*layout.transparent)[0];
            trns.green = (*layout.transparent)[1];
            trns.blue = (*layout.transparent)[2];
        }
        if (spng_set_trns(ctx.get(), &trns) != 0) return {};
    }
    // SPNG_FMT_RAW: the samples are taken as the file stores them (16-bit big-endian).
    if (spng_encode_image(ctx.get(), layout.samples.data(), layout.samples.size(), SPNG_FMT_RAW,
                          SPNG_ENCODE_FINALIZE) != 0) {
        return {};
    }
    std::size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!buffer) return {};
    Bytes file(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    // The buffer belongs to the caller once returned, so it is released after copying.
    std::free(buffer);
    return file;
}

void AppendPackedRow(Bytes& out, const std::vector<std::uint16_t>& values, int depth) {
    if (depth == 16) {
        for (const std::uint16_t v : values) {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
        return;
    }
    // Starting at 8 forces a new byte for the first value. Depth 2, values 3 and 1: byte 0, used
    // 2, 3 << 6 = 0xC0; used 4, 1 << 4 gives 0xD0. Unused low bits of the last byte stay zero.
    int used = 8;  // bits used in the last byte
    for (const std::uint16_t v : values) {
        if (used == 8) {
            out.push_back(0);
            used = 0;
        }
        used += depth;
        out.back() |= static_cast<std::uint8_t>(v << (8 - used));
    }
}

}  // namespace tavrel::test
