// The English translation: every source text of the desktop has one (checked against the
// sources themselves with lupdate), no Chinese is left in the English window and its dialogs,
// the libraries' texts are translated when shown, and the choice is remembered.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include "AboutDialog.h"
#ifdef TAVREL_WITH_MODPACK
#include <QTreeWidget>

#include "ApplyPackDialog.h"
#endif
#include "ArchiveTreePane.h"
#include "BatchExportDialog.h"
#include "BatchImportDialog.h"
#include "CoreText.h"
#include "GoToDialog.h"
#include "Language.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ProgressDialog.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "browse/Messages.h"
#include "browse/SettingsFile.h"
#include "converter/ExternalConverter.h"
#include "texture/TextureEncoder.h"

using namespace tavrel;
using namespace tavrel::shell;

namespace {

// Returns true when any character falls in the CJK punctuation-to-ideograph range or the
// full-width forms. A stray full-width colon or bracket in an English text is therefore caught
// along with Han characters. The static pattern is compiled once and reused by every call.
bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(han);
}

// Every text a user can read in `widget` and below: labels, buttons, line edits, window
// titles, actions with their prompts and tips, menus.
QStringList VisibleTexts(QWidget* widget) {
    // The window title comes first. findChildren searches recursively, so labels, buttons and menu
    // titles nested at any depth are all collected.
    QStringList texts{widget->windowTitle()};
    for (QLabel* l : widget->findChildren<QLabel*>()) texts << l->text();
    for (QAbstractButton* b : widget->findChildren<QAbstractButton*>()) texts << b->text();
    for (QMenu* m : widget->findChildren<QMenu*>()) texts << m->title();
    QList<QAction*> actions = widget->findChildren<QAction*>();
    // Each action adds its text, its status prompt and its tip. Empty prompts and tips are
    // collected too, but an empty string never matches HasChinese, so they cannot fail a test.
    for (QAction* a : actions) texts << a->text() << a->statusTip() << a->toolTip();
    return texts;
}

// Runs lupdate over `inputs` into `ts`, reading the core's marked texts (browse/TextMark.h)
// as the shell's own.
bool RunLupdate(const QStringList& inputs, const QString& ts) {
    QProcess lupdate;
    // TAVREL_LUPDATE names the lupdate executable. The -locations none and -no-obsolete options
    // keep line references and dropped entries out of the .ts file. The alias makes lupdate read
    // TAVREL_TEXT as QT_TRANSLATE_NOOP, so texts marked in the core are extracted like the shell's
    // own.
    lupdate.start(TAVREL_LUPDATE,
                  QStringList{"-silent", "-locations", "none", "-no-obsolete", "-extensions",
                              "cpp,h", "-tr-function-alias", "QT_TRANSLATE_NOOP+=TAVREL_TEXT"}
                      << inputs << "-ts" << ts);
    // Success needs the process to finish within 60 seconds and to exit with zero. A timeout or a
    // failed start returns false, and every caller wraps the result in QVERIFY.
    return lupdate.waitForFinished(60000) && lupdate.exitCode() == 0;
}

// Every source text of `ts`.
QStringList Sources(const QString& ts) {
    QFile file(ts);
    // An unreadable file yields no sources. shellKnowsEveryMarkedCoreText then stops at its
    // non-empty check instead of comparing two empty lists.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList sources;
    QXmlStreamReader xml(&file);
    // The loop calls readNextStartElement again after each false return. Every <source> element in
    // the file is reached whatever its nesting, and readElementText consumes it, so each one is
    // read once.
    while (!xml.atEnd()) {
        if (xml.readNextStartElement() && xml.name() == QLatin1String("source"))
            sources << xml.readElementText();
    }
    return sources;
}

// The sources of `ts` that have no finished translation.
QStringList Untranslated(const QString& ts) {
    QFile file(ts);
    // A file that cannot be opened is reported as one entry naming it. The test then fails with a
    // readable reason instead of passing on an empty list.
    if (!file.open(QIODevice::ReadOnly)) return {"cannot read " + ts};
    QStringList missing;
    QXmlStreamReader xml(&file);
    // Holds the latest <source>. In a .ts message the source comes before its translation, so each
    // missing translation is reported under its own text.
    QString source;
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement()) continue;
        if (xml.name() == QLatin1String("source")) source = xml.readElementText();
        if (xml.name() == QLatin1String("translation")) {
            // A translation is missing if lupdate marked it unfinished, as it marks each new
            // source added to the copied file, or if its text is empty. Because of the
            // short-circuit, readElementText is only called for finished entries.
            const bool unfinished = xml.attributes().value("type") == QLatin1String("unfinished");
            if (unfinished || xml.readElementText().isEmpty()) missing << source;
        }
    }
    return missing;
}

}  // namespace

// init gives every slot fresh folders and written archives, and cleanup stops the app and restores
// Chinese. A test that switches to English therefore leaves no English behind for the next slot.
class TranslationTest : public test::ShellTest {
    Q_OBJECT
#ifdef TAVREL_WITH_MODPACK
    // The apply dialog's texts, its list included, for a plan of a conflict and a frame not
    // chosen, and the summary of that plan applied.
    QStringList ApplyDialogTexts() {
        // The plan holds two outcomes, one per action, numbered 1 and 2 from the list's size as it
        // grows. This gives a conflict row blamed on a game update and a not-chosen row with no
        // problem, so the texts of both outcomes are checked.
        ApplyReport plan;
        for (FrameAction action : {FrameAction::Conflict, FrameAction::NotChosen}) {
            FrameOutcome outcome;
            outcome.frame.archive = "Good.bin";
            outcome.frame.block = 1;
            outcome.frame.frame = static_cast<std::uint32_t>(plan.frames.size() + 1);
            outcome.action = action;
            outcome.problem =
                action == FrameAction::Conflict ? FrameProblem::GameUpdate : FrameProblem::None;
            plan.frames.push_back(outcome);
        }
        ApplyPackDialog dialog(plan, nullptr, frame_);
        QStringList texts = VisibleTexts(&dialog);
        // The list's header and cells are not widgets, so VisibleTexts cannot see them. Each
        // column header and each cell of every row is added by hand.
        const QTreeWidget* list = dialog.findChild<QTreeWidget*>("plan");
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            for (int column = 0; column < list->columnCount(); ++column)
                texts << list->headerItem()->text(column) << list->topLevelItem(row)->text(column);
        }
        // The summary that the plan would produce once applied is added to the texts.
        return texts << ApplySummary(plan);
    }
#endif

private slots:
    void init() {
        MakeFolders();
        test::WriteGoodAndOtherGame(program_, game_);
    }
    void cleanup() {
        StopApp();
        // ApplyLanguage acts on the whole application. Chinese is restored after every test,
        // because English from one test would otherwise stay in force for the next.
        ApplyLanguage(Language::Chinese);
    }

    // lupdate reads the desktop's sources and the core's texts into a copy of the English
    // translation: a text in the code that the translation lacks comes out unfinished.
    void everySourceTextHasAnEnglishTranslation() {
        // The real English translation is copied into a temporary folder, so lupdate rewrites only
        // the copy. Any source the translation lacks is added to the copy as unfinished.
        QTemporaryDir temp;
        const QString ts = temp.filePath("tavrel_en.ts");
        QVERIFY(QFile::copy(TAVREL_TS_EN, ts));
        QVERIFY(RunLupdate({TAVREL_SHELL_SOURCES, TAVREL_CORE_TEXTS}, ts));
        const QStringList missing = Untranslated(ts);
        QVERIFY2(missing.isEmpty(), qPrintable("no English for: " + missing.join(" | ")));
    }

    // The shell translates the texts it knows by name (CoreTexts): they are exactly the texts
    // the core marks, so a text added to the core is not shown untranslated.
    void shellKnowsEveryMarkedCoreText() {
        QTemporaryDir temp;
        const QString ts = temp.filePath("core.ts");
        // Only the core's texts are scanned, into a new file, so the sources read back are exactly
        // the texts the core marks.
        QVERIFY(RunLupdate({TAVREL_CORE_TEXTS}, ts));
        QStringList marked = Sources(ts);
        int count = 0;
        // CoreTexts reports the number of texts through count and returns their UTF-8 strings.
        const char* const* texts = CoreTexts(&count);
        QStringList known;
        for (int i = 0; i < count; ++i) known << QString::fromUtf8(texts[i]);
        // Both lists are sorted so that order does not matter, while spelling and duplicates still
        // do. A text present on only one side shows in the QCOMPARE output.
        marked.sort();
        known.sort();
        // Without this guard, a scan that found nothing and an empty known list would compare
        // equal.
        QVERIFY(!marked.isEmpty());
        QCOMPARE(known, marked);
    }

    // Qt's own texts come from the translation built into the program, wherever it runs.
    void qtDialogsAreChineseFromTheProgramItself() {
        QTranslator built_in;
        // The Qt base translation is loaded from the program's resources, not from a Qt
        // installation. It is therefore present wherever the test runs.
        QVERIFY(built_in.load(QStringLiteral(":/i18n/qtbase_zh_CN.qm")));
        QCOMPARE(built_in.translate("QPlatformTheme", "Cancel"), QString("取消"));
        // The same lookup gives the Chinese text while Chinese is applied. With English applied it
        // gives back the untranslated source.
        QVERIFY(ApplyLanguage(Language::Chinese));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("取消"));
        QVERIFY(ApplyLanguage(Language::English));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Cancel"));
    }

    void englishWindowAndDialogsShowNoChinese() {
        QVERIFY(StartApp(program_));
        // English is chosen through the window, as a user would choose it. This is also what
        // writes the setting checked further down.
        frame_->ChooseLanguage(Language::English);
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        // Selecting Good.bin and refreshing the command states makes the title and panes describe
        // an open archive before their texts are gathered.
        frame_->RefreshCommandStates();

        QStringList texts = VisibleTexts(frame_);
        // The tree's root label and the view's frame-format text are not reached by VisibleTexts,
        // so they are added explicitly.
        texts << frame_->Tree()->RootItem()->text(0) << frame_->View()->FrameFormatText();
        ShellContext& ctx = app_->Context();
        GoToDialog go_to(frame_);
        BatchImportDialog import(ctx, frame_);
        app_->GetSession().state.busy = false;
        BatchExportDialog exporting(ctx, frame_);
        ProgressDialog progress(ctx, frame_);
        AboutDialog about(frame_);
        // Each dialog is constructed but never shown, and its texts are read straight from its
        // widgets.
        for (QWidget* dialog :
             std::initializer_list<QWidget*>{&go_to, &import, &exporting, &progress, &about})
            texts << VisibleTexts(dialog);
#ifdef TAVREL_WITH_MODPACK
        texts << ApplyDialogTexts();
#endif
        texts.removeAll(QStringLiteral("中文(简体)"));  // each language is named in its own words
        QStringList chinese;
        for (const QString& text : texts) {
            if (HasChinese(text)) chinese << text;
        }
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(" | ")));
        // With Good.bin selected, the English title reads block 1 of 24 and frame 1 of 2, and the
        // size pane uses its English label.
        QCOMPARE(frame_->windowTitle(), QString("Tavrel:    block 1/24  frame 1/2"));
        QCOMPARE(frame_->SizePane()->text(), QString("Size:  4 X 4"));
        // The choice made in the window is stored as "en" under Desktop/Language.
        QCOMPARE(ReadSetting(program_, "Desktop", "Language"), std::string("en"));

        frame_->ChooseLanguage(Language::Chinese);  // back, live
        // The first menu's title returns to Chinese immediately, without restarting the window.
        QCOMPARE(frame_->menuBar()->actions()[0]->text(), QString("文件(&F)"));
        QCOMPARE(frame_->windowTitle(), QString("Tavrel:    数据包 1/24  帧 1/2"));
    }

    // Each row pairs a text the core produces with the English the shell must show. The rows cover
    // plain messages, formats carrying numbers, a message joined with its cause or with the
    // system's words, and a text the translation does not know, which must pass through unchanged.
    void libraryTextsAreTranslatedWhenShown_data() {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("english");
        QTest::newRow("message") << QString(text::kOpenFailed)
                                 << "The file could not be opened!\n ";
        QTest::newRow("format") << "Tavrel:    数据包 5/294  帧 1/3"
                                << "Tavrel:    block 5/294  frame 1/3";
        QTest::newRow("debug format")
            << "Tavrel:    数据包 5/294  帧 1/3    调试码 000000010002"
            << "Tavrel:    block 5/294  frame 1/3    debug code 000000010002";
        QTest::newRow("message and its cause")
            << QString(text::kEncodeFailed) + text::ForEncodeError(EncodeError::NoOutput)
            << "The picture could not be encoded!\n The converter texconv wrote no temp.dds "
               "file!\n ";
        QTest::newRow("message and the system's words")
            << QString(text::kTempWriteFailed) + "disk full"
            << "The block could not be written to its temporary file; the change is still kept in "
               "memory!\n disk full";
        // The limit 4294967296 is one past the 32-bit range, so this row checks that the English
        // keeps the full number.
        QTest::newRow("64-bit format")
            << QString::fromUtf8(
                   "导出已停止：本次导出解码的图片数据将超过上限 4294967296 字节。\n ")
            << "The export stopped: the pictures it decodes would exceed the limit of 4294967296 "
               "bytes.\n ";
        // The process id and the holder's name are carried into the English sentence. When the
        // holder name is empty, the next row shows that the sentence names another program
        // instead.
        QTest::newRow("archive in use")
            << QString::fromStdString(text::ForArchiveInUse({42, "tavrel-cli"}))
            << "The file could not be opened!\nThe file is in use by tavrel-cli (process 42).\n ";
        QTest::newRow("archive in use, holder unknown")
            << QString::fromStdString(text::ForArchiveInUse({42, ""}))
            << "The file could not be opened!\nThe file is in use by another program.\n ";
        QTest::newRow("size refusal with the frame's size")
            << QString::fromUtf8("图片大小不相符！\n 应为 8 X 8 像素的图片\n ")
            << "The picture size does not match!\n Expected: a picture of 8 X 8 pixels\n ";
        QTest::newRow("unknown text stays") << "/some/path"
                                            << "/some/path";
    }
    void libraryTextsAreTranslatedWhenShown() {
        QFETCH(QString, core);
        QFETCH(QString, english);
        QVERIFY(ApplyLanguage(Language::English));
        // The same core text comes out in English while English is applied. With Chinese applied
        // it is returned unchanged.
        QCOMPARE(TranslateCoreText(core.toStdString()), english);
        QVERIFY(ApplyLanguage(Language::Chinese));
        QCOMPARE(TranslateCoreText(core.toStdString()), core);
    }

    void everyLibraryTextHasEnglish() {
        QVERIFY(ApplyLanguage(Language::English));
        int count = 0;
        const char* const* texts = CoreTexts(&count);
        for (int i = 0; i < count; ++i) {
            // Each known text is looked up in the core text context. A result that still holds CJK
            // characters fails, and the failure names the source text.
            const QString shown = QCoreApplication::translate(kCoreTextContext, texts[i]);
            QVERIFY2(!HasChinese(shown), texts[i]);
        }
    }

    void languageOfTheCommandLineIsNotRemembered() {
        QVERIFY(StartApp(program_));  // not set: Chinese
        QCOMPARE(frame_->menuBar()->actions()[0]->text(), QString("文件(&F)"));
        StopApp();
        MakeFolders();
        // The app is built and started directly with English, the way a command-line choice
        // arrives, instead of going through StartApp.
        app_ = std::make_unique<TavrelApplication>(program_, &dialogs_);
        QVERIFY(app_->Start(Language::English));
        frame_ = app_->MainFrame();
        QCOMPARE(frame_->menuBar()->actions()[0]->text(), QString("&File"));
        // Nothing is written under Desktop/Language, so a language chosen on the command line does
        // not carry over to the next start.
        QCOMPARE(ReadSetting(program_, "Desktop", "Language"), std::string());
    }
};

QTEST_MAIN(TranslationTest)
#include "TranslationTest.moc"
