// The mod pack commands of the window: a pack of the changed frames written, the original put
// back as a pending change, and a pack applied after its plan was shown, also one given on
// the command line.
#include <QCheckBox>
#include <QTreeWidget>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "CommandIds.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "browse/FrameAccess.h"
#include "support/BmpWriter.h"

using namespace tavrel;
using namespace tavrel::shell;

class ModPackWindowTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(StartOnGoodArchive()); }
    void cleanup() { StopApp(); }

    void packRevertAndApply() {
        Session& s = app_->GetSession();
        const Bytes original = ShownFramePixels();
        const auto picture = dir_->path() / "new.bmp";
        const Picture modded = test::PatternPicture(4, 4, 5);
        test::WriteFile(picture, test::MakeBmp(modded));
        dialogs_.open_files = {test::Q(picture)};
        frame_->Action(kCmdImport)->trigger();
        frame_->Action(kCmdSave)->trigger();
        QCOMPARE(ShownFramePixels(), modded.pixels);
        QVERIFY(!s.state.save_enabled);

        const auto pack = dir_->path() / "mod.zip";
        dialogs_.save_files = {test::Q(pack)};
        frame_->DesktopAction("exportPack")->trigger();
        QVERIFY(QFileInfo::exists(test::Q(pack)));
        QCOMPARE(dialogs_.infos.size(), std::size_t{1});

        frame_->DesktopAction("revertOriginal")->trigger();
        QVERIFY(s.state.save_enabled);  // pending, as an import is
        QCOMPARE(ShownFramePixels(), original);
        frame_->Action(kCmdSave)->trigger();
        QCOMPARE(ShownFramePixels(), original);

        bool forced = true;
        dialogs_.open_files = {test::Q(pack)};
        dialogs_.execs.push_back([&](QDialog& dialog) {
            forced = dialog.findChild<QCheckBox*>("force")->isChecked();
            return QDialog::Accepted;
        });
        frame_->DesktopAction("applyPack")->trigger();
        QVERIFY(!forced);
        QCOMPARE(ShownFramePixels(), modded.pixels);
        QVERIFY(!s.state.save_enabled);  // applied and saved
        QCOMPARE(dialogs_.infos.size(), std::size_t{2});
        QVERIFY(dialogs_.infos.back().text.contains("1"));
        QVERIFY(dialogs_.messages.empty());
    }

    // A pack given on the command line (a file association): the game folder of Tavrel.ini is
    // opened, the plan shown, and the pack applied once the user agrees.
    void aPackGivenAtStartIsAppliedAfterItsPlan() {
        const Picture modded = test::PatternPicture(4, 4, 9);
        const auto pack = PackOfFirstFrame(modded);
        QVERIFY(Restart());
        QStringList actions;
        dialogs_.execs.push_back([&](QDialog& dialog) {
            const auto* plan = dialog.findChild<QTreeWidget*>("plan");
            for (int row = 0; row < plan->topLevelItemCount(); ++row)
                actions << plan->topLevelItem(row)->text(3);
            return QDialog::Accepted;
        });
        app_->OpenPackAtStart(pack);
        QCOMPARE(actions, QStringList{"替换"});
        QCOMPARE(dialogs_.infos.size(), std::size_t{1});
        QVERIFY(dialogs_.messages.empty());
        QCOMPARE(frame_->Tree()->GamePath(), game_);
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        QCOMPARE(ShownFramePixels(), modded.pixels);
        QVERIFY(!app_->GetSession().state.save_enabled);
    }

    // Where the user stops, or the file is no pack, the game folder is left as it was.
    void aPackGivenAtStartChangesNothingUnlessAgreed_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("plan cancelled") << "cancel";
        QTest::newRow("no game folder chosen") << "no game";
        QTest::newRow("not a pack") << "junk";
    }
    void aPackGivenAtStartChangesNothingUnlessAgreed() {
        QFETCH(QString, how);
        auto pack = PackOfFirstFrame(test::PatternPicture(4, 4, 9));
        if (how == "junk") {
            pack = dir_->path() / "junk.zip";
            test::WriteText(pack, "PK\x03\x04 not a zip file");
        }
        if (how == "no game") std::filesystem::remove(program_ / "Tavrel.ini");
        const Bytes before = FileBytes(game_ / "Good.bin");
        QVERIFY(Restart());
        app_->OpenPackAtStart(pack);
        QCOMPARE(FileBytes(game_ / "Good.bin"), before);
        QCOMPARE(dialogs_.exec_titles.size(), qsizetype(how == "cancel" ? 1 : 0));
        QCOMPARE(dialogs_.folder_titles.size(), qsizetype(how == "no game" ? 1 : 0));
        QCOMPARE(dialogs_.messages.size(), std::size_t(how == "junk" ? 1 : 0));
        QVERIFY(dialogs_.infos.empty());
    }

private:
    // Good.bin's first frame replaced by `modded` and saved, packed, then reverted and saved
    // again: the game is as it was, and the pack (returned) holds the change.
    std::filesystem::path PackOfFirstFrame(const Picture& modded) {
        const auto picture = dir_->path() / "new.bmp";
        test::WriteFile(picture, test::MakeBmp(modded));
        dialogs_.open_files = {test::Q(picture)};
        frame_->Action(kCmdImport)->trigger();
        frame_->Action(kCmdSave)->trigger();
        const auto pack = dir_->path() / "mod.zip";
        dialogs_.save_files = {test::Q(pack)};
        frame_->DesktopAction("exportPack")->trigger();
        frame_->DesktopAction("revertOriginal")->trigger();
        frame_->Action(kCmdSave)->trigger();
        return pack;
    }
    static Bytes FileBytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // A new application over the same program folder: no game folder open yet.
    bool Restart() {
        app_.reset();
        dialogs_ = {};
        return StartApp(program_);
    }
};

QTEST_MAIN(ModPackWindowTest)
#include "ModPackWindowTest.moc"
