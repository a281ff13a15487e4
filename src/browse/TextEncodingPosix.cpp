/*
 * POSIX has no ANSI code page, so legacy conversion always gives nullopt.
 */
#include "TextEncoding.h"

namespace tavrel {

std::optional<std::string> LegacyTextToUtf8(const std::string&) { return std::nullopt; }

}  // namespace tavrel
