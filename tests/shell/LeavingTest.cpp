// A picture imported into the current block reaches its temporary copy before the block is
// left: by selecting another archive, by Open, or by leaving the program.
#include <QtTest>

#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "picture/BitmapFile.h"
#include "support/TestDir.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

namespace {

// Counts every file ending in ".data" anywhere below the program's temppacks folder, going into
// subfolders too. A missing folder gives 0 at once; without that check,
// std::filesystem::recursive_directory_iterator would throw on a path that does not exist.
int TempCopies(const fs::path& program_dir) {
    int n = 0;
    if (!fs::exists(program_dir / "temppacks")) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(program_dir / "temppacks")) {
        n += entry.path().extension() == ".data" ? 1 : 0;
    }
    return n;
}

}  // namespace

class LeavingTest : public QObject {
    Q_OBJECT
private slots:
    // One row per way of leaving the block. Each "how" value must match one of the three branches
    // in importSurvivesLeaving; any other value leaves nothing and fails the count of 1.
    void importSurvivesLeaving_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("another archive") << "select";
        QTest::newRow("Open") << "open";
        QTest::newRow("leaving the program") << "close";
    }

    void importSurvivesLeaving() {
        QFETCH(QString, how);
        test::TestDir dir;
        fs::path program = dir / "program";
        fs::path game = dir / "RES";
        test::WriteGoodAndSpareGame(program, game);
        Picture red(4, 4);
        // Sets bytes 2 and 3 of each 4-byte pixel to 255. For the 4 x 4 picture, i runs 0, 4, …,
        // 60 over its 64 bytes.
        for (std::size_t i = 0; i < red.pixels.size(); i += 4)
            red.pixels[i + 2] = red.pixels[i + 3] = 255;
        QVERIFY(WriteBitmapFile(dir / "red.bmp", red));

        test::ScriptedDialogs dialogs;
        TavrelApplication app(program, &dialogs);
        QVERIFY(app.Start());
        MainWindow* frame = app.MainFrame();
        frame->Action("open")->trigger();
        frame->Tree()->setCurrentItem(frame->Tree()->FindItem(game / "Good.bin"));
        // Queued before the import is triggered, so the scripted open dialog answers with red.bmp.
        dialogs.open_files = {test::Q(dir / "red.bmp")};
        // Import is triggered right after this refresh; a disabled QAction ignores trigger(), so
        // the refresh must come first.
        frame->RefreshCommandStates();
        frame->Action("import")->trigger();
        QVERIFY(app.GetSession().state.save_enabled);
        QCOMPARE(TempCopies(program), 0);  // the import itself stays in memory

        if (how == "select")
            frame->Tree()->setCurrentItem(frame->Tree()->FindItem(game / "Spare.bin"));
        if (how == "open") frame->Action("open")->trigger();
        // close() returns true only when the window accepted the close event.
        if (how == "close") QVERIFY(frame->close());
        QCOMPARE(TempCopies(program), 1);
        // An empty messages list means leaving the block in any of the three ways showed no error.
        QVERIFY(dialogs.messages.empty());
    }
};

QTEST_MAIN(LeavingTest)
#include "LeavingTest.moc"
