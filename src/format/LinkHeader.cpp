/*
 * Formats a 1-based number as five-digit zero-padded text, and the ".data" file name built from
 * it.
 */
#include "format/LinkHeader.h"

#include <cstdio>

namespace tavrel {

std::string Number5(std::uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%.5u", number);
    return text;
}

std::string DataFileName(std::uint32_t number) { return Number5(number) + ".data"; }

}  // namespace tavrel
