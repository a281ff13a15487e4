#pragma once

#include <QString>
#include <string>

// The texts the browsing, batch, picture and archive libraries hand to the window (messages,
// titles, the size text, progress texts) are their own Chinese texts. They are translated
// here, when they are shown, under the context "CoreText".
namespace tavrel::shell {

inline constexpr const char* kCoreTextContext = "CoreText";

// The text in the current language. A text made of known pieces (a message followed by the
// detail of its cause) is translated piece by piece; a filled-in format ("数据包 5/294 ...")
// is matched against the known formats and filled in anew; anything unknown (a path, the
// operating system's words) stays as it is.
QString TranslateCoreText(const std::string& text);

// Every whole text and format of the libraries, for the translation check.
const char* const* CoreTexts(int* count);

}  // namespace tavrel::shell
