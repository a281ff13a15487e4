#pragma once

#include <QString>
#include <filesystem>
#include <optional>

// The language of the user interface. Simplified Chinese is the program's own language and
// the source of every text; English comes from the translation built into the program.
// Qt's own dialogs (file dialogs, standard buttons) follow the same choice.
namespace tavrel::shell {

enum class Language { Chinese, English };

// "zh" and "en" (letter case ignored); nullopt for anything else.
std::optional<Language> ParseLanguage(const QString& code);
QString LanguageCode(Language language);

// The language remembered in Tavrel.ini; Chinese when none is.
Language StoredLanguage(const std::filesystem::path& program_dir);
bool StoreLanguage(const std::filesystem::path& program_dir, Language language);

// Installs the translators of `language` on the running application; every widget then gets
// a LanguageChange event and sets its texts anew. False when a translation could not be
// loaded (the program then shows its source texts).
bool ApplyLanguage(Language language);
Language CurrentLanguage();

}  // namespace tavrel::shell
