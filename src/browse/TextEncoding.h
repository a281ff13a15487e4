#pragma once

#include <optional>
#include <string>

// Settings text as UTF-8, whatever a hand edit saved it as.
namespace tavrel {

// UTF-8 text of a settings file: a UTF-8 byte-order mark is dropped, UTF-16 with its
// byte-order mark (little or big endian) is converted, and text that is not valid UTF-8 (an
// ANSI file such as GBK) is converted from the system's ANSI code page where the system has
// one (Windows), else kept byte for byte. Never throws on bad bytes.
std::string SettingsTextAsUtf8(std::string raw);

bool IsValidUtf8(const std::string& text);

// Text in the system's legacy ANSI code page converted to UTF-8; nullopt where there is no
// such code page (POSIX systems: file names are bytes) or the text does not convert.
std::optional<std::string> LegacyTextToUtf8(const std::string& text);

}  // namespace tavrel
