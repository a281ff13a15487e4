/*
 * Translates the libraries' Chinese texts into the current language when the window shows them.
 * TranslateCoreText tries three ways in turn: an exact match against a whole text that is not a
 * format; a match against a regular expression built from each printf format, whose captured
 * values are put into the translated format; and a known text at the start followed by a remainder
 * that is translated on its own, recursively. The format patterns are built once, on the first
 * call of Formats. CoreTexts hands out the same list for the translation check.
 */
#include "CoreText.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <vector>

#include "ShellText.h"
#include "browse/Messages.h"
#include "browse/UiPort.h"

namespace tavrel::shell {
namespace {

// Every text of the libraries that the window shows (browse/Messages.h, the default caption),
// by name: the texts themselves are typed once, in the core, and marked there for lupdate.
// TranslationTest checks that this list holds every marked text.
constexpr std::array kTexts = {
    text::kOpenFailed,
    text::kUnrecognisedTitle,
    text::kDisplayFailed,
    text::kNotPicture,
    text::kUnknownPicture,
    text::kImportFormatFailed,
    text::kExportFailed,
    text::kTempWriteFailed,
    text::kTempWriteDropped,
    text::kTempCopyNotOverwritten,
    text::kBatchStopped,
    text::kGamePathNotStored,
    text::kArchiveReadOnly,
    text::kChangeLogFailed,
    text::kTempCopyUnreadable,
    text::kBlockReadFailed,
    text::kEncodeFailed,
    text::kSaveFailed,
    text::kTempDeleteFailed,
    text::kReadOnlyLost,
    text::kFolderMissing,
    text::kRangeEmpty,
    text::kIllegalPath,
    text::kStatusInit,
    text::kStatusWorking,
    text::kStatusRebuild,
    text::kStatusCleanup,
    text::kPortraitSize,
    text::kPortraitDumpFailed,
    text::kBitmapOpenFailed,
    text::kBitmapNotBmp,
    text::kBitmapBadDepth,
    text::kBitmapSizeMismatch,
    text::kBitmapBadPng,
    text::kBitmapBadDds,
    text::kBitmapBadDdsFormat,
    text::kBitmapCompressed,
    text::kBitmapMasks,
    text::kBitmapHeader,
    text::kDdsCubeMap,
    text::kDdsArray,
    text::kDdsVolume,
    text::kPictureNotWhole,
    text::kPngEncodeFailed,
    text::kTargetNotAFile,
    text::kTargetReadOnly,
    text::kFileWriteFailed,
    text::kBlockSideTooSmall,
    text::kConverterBitmapFailed,
    text::kConverterStaleOutput,
    text::kConverterNotStarted,
    text::kConverterTimedOut,
    text::kConverterNoOutput,
    text::kConverterShortOutput,
    text::kArchivePathWrong,
    kDefaultCaption,
    // Formats filled in by the libraries.
    text::kTitleFormat,
    text::kDebugTitleFormat,
    text::kSizeFormat,
    text::kSizeNeededFormat,
    text::kExportProgressFormat,
    text::kThreeColourReencodedFormat,
    text::kTwoFilesForOneFrameFormat,
    text::kDecodeLimitFormat,
    // An archive another process holds (text::ForArchiveInUse): who holds it inside.
    text::kArchiveInUseFormat,
    text::kArchiveInUseUnknown,
};

// Any '%' makes a text a format, so it is left out of plain comparison and prefix matching and
// gets a pattern instead.
bool IsFormat(const char* text) { return QByteArray(text).contains('%'); }

QString Translate(const char* source) {
    return QCoreApplication::translate(kCoreTextContext, source);
}

// "%u", "%d", "%llu" and "%s" of a printf format as a pattern that captures each value.
QRegularExpression FormatPattern(const QString& format) {
    // Only %u, %d and %s, each optionally with ll, are fields; anything else after a '%' stays
    // literal text and is escaped with it.
    static const QRegularExpression placeholder(QStringLiteral("%(?:ll)?[uds]"));
    QString pattern = QStringLiteral("^");
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        // The literal text between fields is escaped, so characters such as '(' or '.' in a format
        // match only themselves.
        pattern += QRegularExpression::escape(format.mid(from, m.capturedStart() - from));
        // A %s field captures any text, greedily; a number field captures an optional minus and
        // digits. For a format "a %u/%u b", the text "a 5/294 b" yields the captures "5" and
        // "294".
        pattern += m.captured() == QLatin1String("%s") ? QStringLiteral("(.*)")
                                                       : QStringLiteral("(-?\\d+)");
        from = m.capturedEnd();
    }
    // Anchored at both ends, so the pattern must match the whole text and not just a piece of it.
    pattern += QRegularExpression::escape(format.mid(from)) + QStringLiteral("$");
    return QRegularExpression(pattern);
}

// The translated format with its printf fields replaced, in order, by `values`.
QString FillFormat(QString format, const QStringList& values) {
    // This uses the same field set as FormatPattern, so values go into the translated format's
    // fields in the order those fields appear in it.
    static const QRegularExpression placeholder(QStringLiteral("%(?:ll)?[uds]"));
    QString out;
    qsizetype from = 0;
    int index = 0;
    for (auto it = placeholder.globalMatch(format); it.hasNext();) {
        QRegularExpressionMatch m = it.next();
        out += format.mid(from, m.capturedStart() - from);
        // QStringList::value gives an empty string once the values run out, so a translation with
        // more fields than the source leaves the extra fields empty.
        out += values.value(index++);
        from = m.capturedEnd();
    }
    return out + format.mid(from);
}

// A source format paired with its compiled pattern, so each pattern is compiled only once.
struct Format {
    const char* source;
    QRegularExpression pattern;
};

const std::vector<Format>& Formats() {
    // The list is built on the first call; C++ initialises a function-local static only once, even
    // when several threads call at the same time.
    static const std::vector<Format> formats = [] {
        std::vector<Format> list;
        for (const char* text : kTexts) {
            if (IsFormat(text)) list.push_back({text, FormatPattern(QString::fromUtf8(text))});
        }
        return list;
    }();
    return formats;
}

}  // namespace

// The exact whole-text match comes first, so a whole message that is also the start of a longer
// one is never split into pieces.
QString TranslateCoreText(const std::string& text) {
    const QString whole = ToQt(text);
    for (const char* source : kTexts) {
        if (!IsFormat(source) && whole == QString::fromUtf8(source)) return Translate(source);
    }
    // Formats are tried in kTexts order, and the first pattern that matches wins.
    for (const Format& format : Formats()) {
        QRegularExpressionMatch m = format.pattern.match(whole);
        // mid(1) drops capture 0, the whole match, which leaves only the field values in order.
        if (m.hasMatch()) return FillFormat(Translate(format.source), m.capturedTexts().mid(1));
    }
    // A known message followed by the detail of its cause.
    for (const char* source : kTexts) {
        const std::string_view piece(source);
        // The piece must be a strict prefix, compared in UTF-8 bytes: rfind(piece, 0) == 0 means
        // the text starts with it. Because the remainder is always shorter and not empty, the
        // recursion ends.
        if (IsFormat(source) || piece.size() >= text.size() || text.rfind(piece, 0) != 0) continue;
        // The first prefix in kTexts order wins, not the longest one. The remainder can itself be
        // a whole text, a format or another chain of pieces, or it stays as it is.
        return Translate(source) + TranslateCoreText(text.substr(piece.size()));
    }
    // An unknown text comes back unchanged, only converted to QString.
    return whole;
}

// kTexts is a static array, so the pointer stays valid for as long as the process runs.
const char* const* CoreTexts(int* count) {
    *count = static_cast<int>(kTexts.size());
    return kTexts.data();
}

}  // namespace tavrel::shell
