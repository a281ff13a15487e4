#pragma once

#include <cstdint>
#include <string>

#include "base/Bytes.h"

// The two header variants of a "LINK" container (an archive file or a container inside a
// block), and the file names of the numbered ".data" files the tool keeps.
namespace tavrel {

inline constexpr std::uint32_t kLinkLongHeader = 32;   // word at 20 is 0: table at 32
inline constexpr std::uint32_t kLinkShortHeader = 16;  // any other word: table at 16
inline constexpr std::uint32_t kLinkSelectorOffset = 20;
inline constexpr std::uint32_t kLinkCountOffset = 4;
inline constexpr std::uint32_t kLinkTableEntrySize = 8;  // (offset, size), u32 each

// Where the entry table of a LINK container starts, from its first 24 bytes: 32 when the
// word at 20 is 0, else 16.
inline std::uint32_t LinkTableOffset(const std::uint8_t* header) {
    return LoadU32(header + kLinkSelectorOffset) == 0 ? kLinkLongHeader : kLinkShortHeader;
}

// "%.5d.data" of a 1-based number: the temporary copy of a block, a portrait dump file.
std::string DataFileName(std::uint32_t number);
// "%.5d" of a 1-based number: the folder of a block's portrait dump files.
std::string Number5(std::uint32_t number);

}  // namespace tavrel
