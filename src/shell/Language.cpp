#include "Language.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>

#include "DesktopSettings.h"

namespace tavrel::shell {
namespace {

constexpr const char* kLanguageKey = "Language";

struct Translators {
    QTranslator program;  // the program's texts in English
    QTranslator qt;       // Qt's own texts in Chinese
    Language current = Language::Chinese;
};

Translators& Installed() {
    static Translators translators;
    return translators;
}

}  // namespace

std::optional<Language> ParseLanguage(const QString& code) {
    QString lower = code.trimmed().toLower();
    if (lower == QLatin1String("zh")) return Language::Chinese;
    if (lower == QLatin1String("en")) return Language::English;
    return std::nullopt;
}

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

Language StoredLanguage(const std::filesystem::path& program_dir) {
    return ParseLanguage(ReadDesktopSetting(program_dir, kLanguageKey)).value_or(Language::Chinese);
}

bool StoreLanguage(const std::filesystem::path& program_dir, Language language) {
    return WriteDesktopSetting(program_dir, kLanguageKey, LanguageCode(language));
}

bool ApplyLanguage(Language language) {
    Translators& t = Installed();
    QCoreApplication::removeTranslator(&t.program);
    QCoreApplication::removeTranslator(&t.qt);
    t.current = language;
    bool loaded = true;
    if (language == Language::English) {
        loaded = t.program.load(QStringLiteral(":/i18n/tavrel_en.qm"));
        if (loaded) QCoreApplication::installTranslator(&t.program);
    } else {
        // Built into the program; Qt's installed translations where that one is missing.
        loaded = t.qt.load(QStringLiteral(":/i18n/qtbase_zh_CN.qm")) ||
                 t.qt.load(QStringLiteral("qtbase_zh_CN"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (loaded) QCoreApplication::installTranslator(&t.qt);
    }
    // Every window has its new texts when this returns, not only after the next event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return loaded;
}

Language CurrentLanguage() { return Installed().current; }

}  // namespace tavrel::shell
