/*
 * Builds an exported frame's file path from the picture directory, block and frame numbers, and
 * strips trailing path separators from directory text.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "batch/BatchState.h"

namespace tavrel {

namespace {
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
}

std::string BatchFileName(const std::string& picture_dir, std::uint32_t block, std::uint32_t frame,
                          PictureFileFormat format) {
    char name[48];
    // %.5u pads each number to at least five digits: block 12, frame 3 gives "00012_00003." plus
    // the format's extension.
    std::snprintf(name, sizeof name, "%.5u_%.5u.%s", block, frame, PictureFileExtension(format));
    std::string path = picture_dir;
    if (path.empty() || path.back() != kSeparator) path += kSeparator;
    return path + name;
}

std::string TrimTrailingBackslashes(std::string text) {
    std::size_t n = text.size();
    // Pops at most n - 1 characters, so text made only of separators keeps one.
    for (std::size_t i = 0; i + 1 < n && !text.empty() && text.back() == kSeparator; ++i) {
        text.pop_back();
    }
    return text;
}

}  // namespace tavrel
