// tavrel: the desktop application.
//
//   tavrel [--lang en|zh] [--program-dir DIR] [--open-archive PATH] [--zoom PERCENT]
//          [--alpha shown|ignored|only] [--overview] [--screenshot FILE.png] [PACKFILE]
//
// --lang           the language of this run (default: the one chosen in the Help menu, which
//                  Tavrel.ini remembers; Simplified Chinese at first)
// --program-dir    where Tavrel.ini, temppacks/ and Plugins/ live (default: the executable's
// folder)
// --open-archive   after start, Open the game directory of Tavrel.ini and select this archive
// --zoom, --alpha  how the picture view shows the frames (as the View menu sets them)
// --overview       show the thumbnail overview beside the picture (for this run only)
// --screenshot     once the window shows the archive (and the overview its thumbnails), save
//                  the main window as PNG and quit
// PACKFILE         a mod pack (as a file association passes it): after start, Open the game
//                  directory and show what the pack would do to it, then apply it if the user
//                  agrees
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "Language.h"
#include "MainWindow.h"
#include "OverviewPanel.h"
#include "PictureView.h"
#include "ShellText.h"
#include "TavrelApplication.h"
#include "archive/DurableFile.h"
#include "browse/SettingsFile.h"

int main(int argc, char** argv) {
    // Before Qt starts its threads: Ctrl+C or SIGTERM leave no side file behind.
    tavrel::RemoveSideFilesWhenStopped();
    QApplication qt(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption program_dir(QStringLiteral("program-dir"),
                                   "Folder of Tavrel.ini, temppacks/ and Plugins/.", "DIR");
    QCommandLineOption open_archive(QStringLiteral("open-archive"), "Archive to open after start.",
                                    "PATH");
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  "Save the main window to this PNG and quit.", "FILE");
    QCommandLineOption lang(QStringLiteral("lang"), "Language of this run: en or zh.", "LANG");
    QCommandLineOption zoom(QStringLiteral("zoom"), "Zoom of the picture view in percent.",
                            "PERCENT");
    QCommandLineOption alpha(QStringLiteral("alpha"),
                             "Alpha of the pictures: shown, ignored or only.", "MODE");
    QCommandLineOption overview(QStringLiteral("overview"),
                                "Show the thumbnail overview beside the picture.");
    parser.addOptions({program_dir, open_archive, screenshot, lang, zoom, alpha, overview});
    parser.addPositionalArgument(QStringLiteral("PACKFILE"),
                                 "Mod pack to apply to the game folder.", "[PACKFILE]");
    parser.process(qt);
    const QStringList packs = parser.positionalArguments();
    if (packs.size() > 1) {
        std::fprintf(stderr, "tavrel: one mod pack at a time\n");
        return 2;
    }
#ifndef TAVREL_WITH_MODPACK
    if (!packs.isEmpty()) {
        std::fprintf(stderr, "tavrel: this build has no mod packs\n");
        return 2;
    }
#endif

    std::optional<tavrel::shell::Language> language;
    if (parser.isSet(lang)) {
        language = tavrel::shell::ParseLanguage(parser.value(lang));
        if (!language) {
            std::fprintf(stderr, "tavrel: --lang takes en or zh\n");
            return 2;
        }
    }

    using tavrel::shell::PathFromQt;
    std::filesystem::path dir = parser.isSet(program_dir) ? PathFromQt(parser.value(program_dir))
                                                          : tavrel::ExecutableDirectory();
    tavrel::shell::TavrelApplication app(dir);
    if (!app.Start(language)) return 1;
    tavrel::shell::MainWindow* frame = app.MainFrame();
    if (parser.isSet(alpha)) {
        const QString mode = parser.value(alpha);
        frame->SetAlphaMode(mode == "shown"  ? tavrel::shell::AlphaMode::Shown
                            : mode == "only" ? tavrel::shell::AlphaMode::Only
                                             : tavrel::shell::AlphaMode::Ignored);
    }

    if (parser.isSet(overview)) frame->ShowOverview(true, false);

    if (parser.isSet(open_archive)) {
        std::filesystem::path archive = PathFromQt(parser.value(open_archive));
        QTimer::singleShot(0, &app, [&app, archive] { app.OpenArchiveAtStart(archive); });
    }
#ifdef TAVREL_WITH_MODPACK
    if (!packs.isEmpty()) {
        std::error_code ec;
        std::filesystem::path pack = PathFromQt(packs.front());
        if (std::filesystem::path whole = std::filesystem::absolute(pack, ec); !ec) pack = whole;
        QTimer::singleShot(0, &app, [&app, pack] { app.OpenPackAtStart(pack); });
    }
#endif
    if (parser.isSet(zoom)) {
        const double percent = parser.value(zoom).toDouble();
        QTimer::singleShot(100, &app, [frame, percent] {
            if (percent > 0) frame->View()->SetZoom(percent / 100.0);
            frame->RefreshCommandStates();
        });
    }
    if (parser.isSet(screenshot)) {
        QString file = parser.value(screenshot);
        // The overview's thumbnails arrive from their own thread: the picture waits for the
        // ones in sight (for at most a few seconds).
        auto* poll = new QTimer(&app);
        auto waited = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, file, poll, waited] {
            tavrel::shell::MainWindow* frame = app.MainFrame();
            const auto* panel = frame->Overview();
            const bool waiting = !panel->isHidden() && !panel->Settled();
            if (waiting && ++*waited < 200) return;
            poll->stop();
            frame->RefreshCommandStates();
            bool saved = frame->grab().save(file, "PNG");
            if (!saved) std::fprintf(stderr, "tavrel: cannot write %s\n", qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
        QTimer::singleShot(600, poll, [poll] { poll->start(25); });
    }
    int result = qt.exec();
    app.Finish();
    return result;
}
