/*
 * Converts ANSI code-page text to UTF-8 by way of UTF-16, calling each Win32 function twice: once
 * to measure the length and once to fill the buffer.
 */
#include <windows.h>

#include "TextEncoding.h"

namespace tavrel {

std::optional<std::string> LegacyTextToUtf8(const std::string& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    // A zero length means the bytes did not convert, so the result is nullopt; empty input returns
    // earlier because it would also measure zero.
    const int wide_length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (wide_length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wide_length);
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::nullopt;
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, out.data(), length, nullptr,
                          nullptr);
    return out;
}

}  // namespace tavrel
