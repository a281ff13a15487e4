#pragma once

#include <filesystem>
#include <string>

// Paths are UTF-8 text inside the program. A std::filesystem::path made from a narrow string
// takes that string in the system's narrow encoding, which on Windows is the ANSI code page,
// not UTF-8; these two helpers convert explicitly on every system. On Linux both are the
// bytes as they are (a file name that is not valid UTF-8 survives the round trip).
namespace tavrel {

inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tavrel
