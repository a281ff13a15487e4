// What is pending and what happened: the tree's marks and the title's "*" through import,
// navigation, another archive, Save, Restore and a restart; the status-bar feedback; the
// remembered folders (never a failed or pseudo one) and the proposed export name; the blocks with
// pictures; the batch import's refusals and summary.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include "ArchiveController.h"
#include "ArchiveTreePane.h"
#include "BatchCommands.h"
#include "BatchExportDialog.h"
#include "BatchImportDialog.h"
#include "DesktopSettings.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ProgressDialog.h"
#include "PseudoFolders.h"
#include "ShellContext.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "picture/BitmapFile.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

class PendingTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        pictures_ = dir_->path() / "pictures";
        fs::create_directories(pictures_);
        QVERIFY(WriteBitmapFile(pictures_ / "red.bmp", Red(4, 4)));
        test::WriteGoodAndSpareGame(program_, game_);
        Start();
    }
    void cleanup() { StopApp(); }

    void marksFollowImportNavigationSaveRestoreAndRestart() {
        Import();
        QVERIFY(Marked("Good.bin"));
        QVERIFY(!Marked("Spare.bin"));
        QVERIFY(frame_->windowTitle().endsWith(" *"));

        frame_->Action("nextBlock")->trigger();  // the change goes to its temporary copy
        QVERIFY(Marked("Good.bin"));
        QVERIFY(frame_->windowTitle().endsWith(" *"));

        Select("Spare.bin");  // another archive: its title is clean, Good.bin keeps its mark
        QVERIFY(Marked("Good.bin"));
        QVERIFY(!frame_->windowTitle().endsWith("*"));
        Select("Good.bin");
        QVERIFY(frame_->windowTitle().endsWith(" *"));

        frame_->Action("save")->trigger();
        QVERIFY(!Marked("Good.bin"));
        QVERIFY(!frame_->windowTitle().endsWith("*"));
        QCOMPARE(frame_->statusBar()->currentMessage(),
                 QString("已保存 Good.bin，修改已写入资源文件"));

        // A picture other than the saved one (the same one would leave the frame unchanged).
        Picture green = Red(4, 4);
        for (std::size_t i = 0; i < green.pixels.size(); i += 4)
            std::swap(green.pixels[i + 1], green.pixels[i + 2]);
        QVERIFY(WriteBitmapFile(pictures_ / "green.bmp", green));
        Import("green.bmp");
        frame_->Action("nextBlock")->trigger();
        // A restart finds the copies again.
        app_.reset();
        Start();
        QVERIFY(Marked("Good.bin"));
        QVERIFY(frame_->windowTitle().endsWith(" *"));

        frame_->Action("restore")->trigger();
        QVERIFY(!Marked("Good.bin"));
        QVERIFY(!frame_->windowTitle().endsWith("*"));
        QCOMPARE(frame_->statusBar()->currentMessage(), QString("已还原 Good.bin 的全部修改"));
        QVERIFY(dialogs_.messages.empty());
    }

    void dialogsRememberTheirFoldersAndExportProposesItsName() {
        Import();
        QCOMPARE(dialogs_.open_starts, QStringList{QString()});  // nothing remembered yet
        Import();
        QCOMPARE(dialogs_.open_starts.back(), test::Q(pictures_));

        frame_->Action("nextFrame")->trigger();
        dialogs_.save_files = {test::Q(pictures_ / "out")};
        frame_->Action("export")->trigger();
        QCOMPARE(dialogs_.save_proposals.back(), QString("00001_00002.bmp"));
        QVERIFY(fs::exists(pictures_ / "out.bmp"));
        QCOMPARE(frame_->statusBar()->currentMessage(),
                 "图片已导出到 " + test::Q(pictures_ / "out.bmp"));

        frame_->Action("nextBlock")->trigger();
        frame_->Action("nextBlock")->trigger();
        dialogs_.save_files = {QString()};  // cancelled
        frame_->Action("export")->trigger();
        QCOMPARE(dialogs_.save_proposals.back(), test::Q(pictures_ / "00003_00001.bmp"));
        // The game directory's browser starts in the game directory.
        frame_->RefreshCommandStates();
        frame_->Action("changeGameDir")->trigger();
        QCOMPARE(dialogs_.folder_starts.back(), test::Q(game_));
    }

    // A folder is remembered only where a file was read or written; a pseudo file system is
    // never offered, not even when the settings name one.
    void failedOrPseudoFoldersAreNeverOffered() {
        dialogs_.save_files = {"/proc/a.bmp"};
        frame_->Action("export")->trigger();
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QVERIFY(dialogs_.messages[0].text.startsWith("导出失败！\n "));
        const fs::path elsewhere = dir_->path() / "elsewhere";
        fs::create_directories(elsewhere);
        QVERIFY(WriteBitmapFile(elsewhere / "big.bmp", Red(8, 8)));  // not the frame's size
        Import("../elsewhere/big.bmp");
        QCOMPARE(dialogs_.messages.size(), size_t(2));
        Import();
        QCOMPARE(dialogs_.open_starts.back(), QString());
        frame_->Action("export")->trigger();
        QCOMPARE(dialogs_.save_proposals.back(), QString("00001_00001.bmp"));
        QCOMPARE(ReadDesktopSetting(program_, "ExportFolder"), QString());

        for (const char* key : {"ExportFolder", "ImportFolder", "BatchExportFolder"})
            QVERIFY(WriteDesktopSetting(program_, key, "/proc/self"));
        frame_->Action("export")->trigger();
        QCOMPARE(dialogs_.save_proposals.back(), QString("00001_00001.bmp"));
        Import();
        QCOMPARE(dialogs_.open_starts.back(), QString());
        dialogs_.execs.push_back([](QDialog& d) {
            static_cast<BatchExportDialog&>(d).BrowseFolder();
            return int(QDialog::Rejected);
        });
        frame_->Action("batchExport")->trigger();
        QCOMPARE(dialogs_.folder_starts.back(), QString());

        // The real dialogs are never started there, whatever they are handed.
        const QDir home = QDir::home();
        QCOMPARE(SafeDialogStart("/proc/a.bmp"), home.filePath("a.bmp"));
        QCOMPARE(SafeDialogStart("/sys/kernel"), QDir::homePath());
        QCOMPARE(SafeDialogStart("/dev/nothing/here.png"), home.filePath("here.png"));
        QCOMPARE(SafeDialogStart(test::Q(pictures_)), test::Q(pictures_));
        QCOMPARE(SafeDialogStart("/proc-not/x.bmp"), QString("/proc-not/x.bmp"));
    }

    void blocksWithPicturesSkipEmptyBlocks() {
        // Good.bin: block 2 has no frames.
        frame_->Action("nextPictureBlock")->trigger();
        QCOMPARE(app_->GetSession().state.current_block, 3u);
        frame_->Action("prevPictureBlock")->trigger();
        QCOMPARE(app_->GetSession().state.current_block, 1u);
        frame_->Action("prevPictureBlock")->trigger();  // nothing before block 1
        QCOMPARE(app_->GetSession().state.current_block, 1u);
        QCOMPARE(frame_->statusBar()->currentMessage(), QString("前面没有含图片的数据块"));

        // A pending change is kept on the way, as with the block commands.
        Import();
        frame_->Action("nextPictureBlock")->trigger();
        QVERIFY(Marked("Good.bin"));
        QVERIFY(fs::exists(program_ / "temppacks" / "Good.bin" / "00001.data"));
    }

    void batchImportNamesEachRefusalAndSumsUp() {
        QVERIFY(WriteBitmapFile(pictures_ / "00001_00002.bmp", Red(4, 4)));
        QVERIFY(WriteBitmapFile(pictures_ / "00003_00001.bmp", Red(8, 4)));  // wrong size
        test::WriteFile(pictures_ / "00004_00001.bmp", Bytes{'n', 'o'});     // not a BMP
        fs::remove(pictures_ / "red.bmp");
        dialogs_.execs.push_back([this](QDialog& d) {
            auto& dialog = static_cast<BatchImportDialog&>(d);
            dialog.FolderField()->setText(test::Q(pictures_));
            dialog.accept();
            return dialog.result();
        });
        frame_->Action("batchImport")->trigger();
        ProgressDialog* progress = frame_->Controller()->Batches().Progress();
        QVERIFY(progress);
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);

        const QString wrong = test::Q(pictures_ / "00003_00001.bmp");
        const QString broken = test::Q(pictures_ / "00004_00001.bmp");
        QCOMPARE(dialogs_.messages.size(), size_t(2));
        // The size refusal says the frame's size itself; the window adds the file's name.
        QCOMPARE(dialogs_.messages[0].text,
                 "图片大小不相符！\n 应为 4 X 4 像素的图片\n \n文件：" + wrong);
        QVERIFY(dialogs_.messages[1].text.contains(broken));
        QCOMPARE(dialogs_.infos.size(), size_t(1));
        // One picture replaced its frame, two were refused; none came back as it was stored
        // (frames without a picture are not part of the import).
        QCOMPARE(dialogs_.infos[0].text,
                 "批量导入结束：替换 1 帧，未变 0 帧，拒绝 2 "
                 "帧。\n资源文件已重建。\n\n未能处理的文件：\n" +
                     wrong + "\n" + broken);
        QCOMPARE(frame_->statusBar()->currentMessage(), QString("批量导入：替换 1 帧，拒绝 2 帧"));
        QVERIFY(!Marked("Good.bin"));  // rebuilt: nothing pending
    }

private:
    static Picture Red(int w, int h) {
        Picture red(w, h);
        for (std::size_t i = 0; i < red.pixels.size(); i += 4)
            red.pixels[i + 2] = red.pixels[i + 3] = 255;
        return red;
    }
    void Start() {
        QVERIFY(StartApp(program_));
        frame_->Action("open")->trigger();
        Select("Good.bin");
    }
    void Select(const char* name) {
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / name));
        QVERIFY(app_->GetSession().state.archive_open);
        frame_->RefreshCommandStates();
    }
    void Import(const char* file = "red.bmp") {
        dialogs_.open_files = {test::Q(pictures_ / file)};
        frame_->RefreshCommandStates();
        frame_->Action("import")->trigger();
    }
    bool Marked(const char* name) {
        QTreeWidgetItem* item = frame_->Tree()->FindItem(game_ / name);
        const bool pending = item->data(0, ArchiveTreePane::kPendingRole).toBool();
        const bool shown = item->font(0).bold() && item->text(0) == QString(name) + " ●";
        if (pending != shown) qWarning("the mark of %s is half shown", name);
        return pending && shown;
    }

    fs::path pictures_;
};

QTEST_MAIN(PendingTest)
#include "PendingTest.moc"
