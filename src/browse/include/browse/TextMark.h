#pragma once

// TAVREL_TEXT(context, text) is the text itself. It marks a user text of the core for the
// desktop's translation: lupdate reads it as QT_TRANSLATE_NOOP (-tr-function-alias
// QT_TRANSLATE_NOOP+=TAVREL_TEXT), so the English of each marked text is kept under the
// context "CoreText" of the shell's translation files, and the shell translates these very
// strings when it shows them (shell/CoreText.h). A text is typed once, here in the core.
#define TAVREL_TEXT(context, text) text
