/*
 * Turns the raw bytes of a settings file into UTF-8. SettingsTextAsUtf8 checks for byte-order
 * marks first and hands UTF-16 to Utf16ToUtf8, which builds code points and writes them with
 * AppendUtf8. Text that IsValidUtf8 accepts is kept as it is; anything else goes to
 * LegacyTextToUtf8 and is kept as raw bytes if that fails.
 */
#include "TextEncoding.h"

#include <cstdint>

namespace tavrel {

namespace {

// Encodes one code point as 1 to 4 bytes chosen by its range; for example U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 units after the byte-order mark; an unpaired surrogate becomes U+FFFD and an odd
// last byte is dropped.
std::string Utf16ToUtf8(const std::string& raw, bool big_endian) {
    std::string out;
    // Callers only get here after matching a two-byte mark, so the subtraction cannot wrap; the
    // division drops an odd last byte.
    const std::size_t units = (raw.size() - 2) / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<std::uint8_t>(raw[2 + 2 * i]);
        const auto b = static_cast<std::uint8_t>(raw[3 + 2 * i]);
        return big_endian ? (a << 8) | b : (b << 8) | a;
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 &&
            unit(i + 1) < 0xE000) {
            // A high unit followed by a low unit joins into one code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

bool StartsWith(const std::string& text, const char* prefix, std::size_t n) {
    return text.size() >= n && text.compare(0, n, prefix, n) == 0;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        std::size_t n = 0;
        std::uint32_t min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3, min = 0x10000;
        } else {
            return false;
        }
        // The lead byte needs n continuation bytes, and the last of them sits at i + n.
        if (i + n >= text.size()) return false;
        // 0x3F >> n keeps the lead byte's 5, 4 or 3 payload bits for n = 1, 2 or 3.
        std::uint32_t value = c & (0x3F >> n);
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<std::uint8_t>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            value = (value << 6) | (d & 0x3F);
        }
        // This rejects overlong forms (C0 80 decodes to 0, below min 0x80), values past U+10FFFF
        // and surrogates.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) return false;
        i += n + 1;
    }
    return true;
}

std::string SettingsTextAsUtf8(std::string raw) {
    if (StartsWith(raw, "\xEF\xBB\xBF", 3)) return raw.substr(3);
    // The UTF-16 marks must be tested before the validity check, because 0xFF and 0xFE are never
    // valid UTF-8 lead bytes.
    if (StartsWith(raw, "\xFF\xFE", 2)) return Utf16ToUtf8(raw, false);
    if (StartsWith(raw, "\xFE\xFF", 2)) return Utf16ToUtf8(raw, true);
    if (IsValidUtf8(raw)) return raw;
    if (auto converted = LegacyTextToUtf8(raw)) return *converted;
    return raw;
}

}  // namespace tavrel
