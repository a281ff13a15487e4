// A batch export started and aborted from the progress dialog; the import's parameter
// dialog and what a running batch holds off.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "ArchiveController.h"
#include "ArchiveTreePane.h"
#include "BatchCommands.h"
#include "BatchExportDialog.h"
#include "BatchImportDialog.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ProgressDialog.h"
#include "ShellContext.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "picture/BitmapFile.h"
#include "picture/PictureFile.h"
#include "support/TestDir.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

namespace {

// Counts only the regular files directly inside `dir`, not recursively. The directory that
// abortDuringTheRunStopsTheExport creates under a frame's file name is therefore never counted.
int CountFiles(const fs::path& dir) {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

}  // namespace

// Runs batch export and batch import through the progress dialog and checks what the rest of the
// window refuses while a batch is open. Every test gets a fresh application from init and loses it
// in cleanup.
class ProgressTest : public test::ShellTest {
    Q_OBJECT
private slots:
    // Each test starts with a new temporary folder, an empty out_ folder and a game holding
    // Good.bin and Spare.bin. The game folder is opened through the "open" action and Good.bin is
    // selected, so every batch below works on Good.bin's 24 blocks.
    void init() {
        MakeFolders();
        out_ = dir_->path() / "out";
        fs::create_directories(out_);
        test::WriteGoodAndSpareGame(program_, game_);
        QVERIFY(StartApp(program_));
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        QVERIFY(app_->GetSession().state.archive_open);
    }
    void cleanup() { StopApp(); }

    // Start is enabled and Abort disabled until the run begins, and the two swap once Start is
    // clicked. After the run the progress dialog is gone and block navigation is available again
    // once command states are refreshed.
    void exportRunsToTheEnd() {
        ProgressDialog* progress = OpenExport("1", "24");
        QVERIFY(progress);
        QVERIFY(progress->StartButton()->isEnabled());
        QVERIFY(!progress->AbortButton()->isEnabled());
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        QVERIFY(!progress->StartButton()->isEnabled());
        QVERIFY(progress->AbortButton()->isEnabled());
        QVERIFY(!frame_->Action("nextBlock")->isEnabled());  // held off while it runs

        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        // Range 1 to 24 has 24 blocks, and block 2 has no frames, so 23 blocks each write two
        // frames: 23 × 2 = 46 files.
        QCOMPARE(CountFiles(out_), 23 * 2);  // block 2 has no frames
        QVERIFY(fs::exists(out_ / "00024_00002.bmp"));
        // After the export the session is left on the last block of the range, not on the block it
        // started from.
        QCOMPARE(app_->GetSession().state.current_block, 24u);
        QVERIFY(!frame_->Controller()->Batches().Progress());
        frame_->RefreshCommandStates();
        QVERIFY(frame_->Action("nextBlock")->isEnabled());
    }

    void exportWritesTheFormatChosen() {
        QStringList offered;
        QString preset;
        // Records every format offered and the preset one, then picks index 1, which the check
        // below confirms is "PNG", before accepting with out_ as the folder.
        dialogs_.execs.push_back([&](QDialog& d) {
            auto& dialog = static_cast<BatchExportDialog&>(d);
            for (int i = 0; i < dialog.FormatField()->count(); ++i)
                offered << dialog.FormatField()->itemText(i);
            preset = dialog.FormatField()->currentText();
            dialog.FormatField()->setCurrentIndex(1);
            dialog.FolderField()->setText(test::Q(out_));
            dialog.accept();
            return dialog.result();
        });
        frame_->Action("batchExport")->trigger();
        QCOMPARE(offered, (QStringList{"BMP", "PNG", "DDS"}));
        QCOMPARE(preset, QString("BMP"));
        ProgressDialog* progress = frame_->Controller()->Batches().Progress();
        QVERIFY(progress);
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        QVERIFY(fs::exists(out_ / "00001_00001.png"));
        QVERIFY(!fs::exists(out_ / "00001_00001.bmp"));
        // The .png is checked by reading it back, not only by its name.
        QVERIFY(ReadPictureFile(out_ / "00001_00001.png", std::nullopt, std::nullopt).ok());
    }

    void abortDuringTheRunStopsTheExport() {
        // Block 1's second frame cannot be written: the export waits while its message is
        // shown, and the user aborts then.
        fs::create_directories(out_ / "00001_00002.bmp");
        ProgressDialog* progress = OpenExport("1", "24");
        QVERIFY(progress);
        bool aborted = false;
        // Runs while the failure message is being recorded, that is, while the export is waiting
        // on it. The Abort click therefore lands during the run.
        dialogs_.on_message = [&](const QString&) {
            aborted = true;
            QTest::mouseClick(progress->AbortButton(), Qt::LeftButton);
            QVERIFY(progress->isVisible());  // abort never closes the dialog itself
        };
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        QVERIFY(aborted);
        // 00001_00001.bmp, and at most the few frames the export's threads had in hand when
        // the message came (block 2 has none); far from the 46 of the whole range.
        QVERIFY(fs::exists(out_ / "00001_00001.bmp"));
        // One written frame plus at most four that the export's threads already had in hand; the
        // directory is not counted.
        QVERIFY(CountFiles(out_) <= 1 + 4);
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QVERIFY(dialogs_.messages[0].text.startsWith("导出失败！"));
        QVERIFY(dialogs_.messages[0].text.contains("00001_00002.bmp"));
        QCOMPARE(dialogs_.infos.size(), size_t(1));
        QVERIFY(dialogs_.infos[0].text.contains("导出已被中止。"));
        // Where it stopped: the last frame written.
        QVERIFY(app_->GetSession().state.current_block <= 3u);
    }

    void abortBeforeStartExportsNothing() {
        // Moving to block 24 first gives the final check a position that differs from the export's
        // range 3 to 5.
        frame_->Action("lastBlock")->trigger();
        ProgressDialog* progress = OpenExport("3", "5");
        QVERIFY(progress);
        // Escape before Start marks the batch as aborted but leaves the dialog open. Start then
        // ends the batch without writing any file.
        QTest::keyClick(progress, Qt::Key_Escape);  // what the platform maps to abort
        QVERIFY(progress->isVisible());
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        QCOMPARE(CountFiles(out_), 0);
        QCOMPARE(app_->GetSession().state.current_block, 24u);  // where the user was
    }

    void importRunsWithoutAbortAndRebuildsTheArchive() {
        // Bytes 2 and 3 of each 4-byte pixel are set to 255. The last check of this test expects
        // the frame to show as pure red.
        Picture red(4, 4);
        for (std::size_t i = 0; i < red.pixels.size(); i += 4)
            red.pixels[i + 2] = red.pixels[i + 3] = 255;
        // The file name 00003_00002 aims at block 3's second frame, the only file the import sees
        // in out_.
        QVERIFY(WriteBitmapFile(out_ / "00003_00002.bmp", red));
        frame_->Action("lastBlock")->trigger();
        dialogs_.execs.push_back([this](QDialog& d) {
            auto& dialog = static_cast<BatchImportDialog&>(d);
            // The trailing "//" shows that the import still finds its folder when the path ends in
            // extra separators.
            dialog.FolderField()->setText(test::Q(out_) + "//");
            dialog.accept();
            return dialog.result();
        });
        frame_->Action("batchImport")->trigger();
        ProgressDialog* progress = frame_->Controller()->Batches().Progress();
        QVERIFY(progress);
        // The session is already busy once the progress dialog is open, before Start is clicked.
        QVERIFY(app_->GetSession().state.busy);
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        QVERIFY(!progress->AbortButton()->isEnabled());  // an import cannot be aborted
        QTest::keyClick(progress, Qt::Key_Escape);       // nor by Escape

        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        const BrowseState& state = app_->GetSession().state;
        QVERIFY(!state.busy);
        QVERIFY(state.archive_open);
        // The import rebuilds the archive and reopens it, and the session returns to block 24,
        // where it was before.
        QCOMPARE(state.current_block, 24u);  // back where it was
        // The summary counts the one changed frame; nothing went wrong.
        QCOMPARE(dialogs_.messages.size(), size_t(0));
        QCOMPARE(dialogs_.infos.size(), size_t(1));
        QVERIFY(
            dialogs_.infos[0].text.startsWith("批量导入结束：替换 1 帧，未变 0 帧，拒绝 0 帧。"));
        frame_->RefreshCommandStates();
        QVERIFY(frame_->Action("nextBlock")->isEnabled());

        // The replaced frame is in the rebuilt archive.
        dialogs_.execs.push_back([](QDialog& d) {
            // Takes the first line edit in the go-to dialog as its block number field and asks for
            // block 3.
            d.findChild<QLineEdit*>()->setText("3");
            d.accept();
            return d.result();
        });
        frame_->Action("goToBlock")->trigger();
        frame_->Action("nextFrame")->trigger();
        // `state` is a reference into the session, so it reflects the navigation just done.
        QCOMPARE(state.current_frame, 2u);
        QImage shown = frame_->View()->viewport()->grab().toImage();
        // Grabs the viewport as drawn and checks its top-left pixel, so this tests what is on
        // screen rather than the archive's bytes.
        QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));
    }

    void treeRefusesAnotherArchiveWhileTheBatchIsOpen() {
        // The progress dialog is open but not started. Selecting Spare.bin now must be refused
        // with one message, and Good.bin must stay open.
        QVERIFY(OpenExport("1", "1"));
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Spare.bin"));
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QCOMPARE(dialogs_.messages[0].text, QString("正在处理数据包中……请勿切换所选文件！"));
        QCOMPARE(app_->GetSession().state.archive.archive_name, std::string("Good.bin"));
        // Starts the one-block batch directly and waits until it ends, so no batch is left open.
        frame_->Controller()->Batches().Progress()->Start();
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
    }

    // An archive clicked during an import is refused; once the import is over the tree
    // highlights the archive that is open, not the one clicked.
    void afterAnImportTheOpenArchiveIsHighlighted() {
        Picture red(4, 4);
        for (std::size_t i = 0; i < red.pixels.size(); i += 4)
            red.pixels[i + 2] = red.pixels[i + 3] = 255;
        QVERIFY(WriteBitmapFile(out_ / "00003_00002.bmp", red));
        dialogs_.execs.push_back([this](QDialog& d) {
            auto& dialog = static_cast<BatchImportDialog&>(d);
            dialog.FolderField()->setText(test::Q(out_));
            dialog.accept();
            return dialog.result();
        });
        frame_->Action("batchImport")->trigger();
        ProgressDialog* progress = frame_->Controller()->Batches().Progress();
        QVERIFY(progress);
        QTreeWidgetItem* good = frame_->Tree()->FindItem(game_ / "Good.bin");
        QTreeWidgetItem* spare = frame_->Tree()->FindItem(game_ / "Spare.bin");
        QTest::mouseClick(progress->StartButton(), Qt::LeftButton);
        // A real mouse click on Spare.bin's row while the import runs, rather than setCurrentItem,
        // so that the tree's own selection handling is tested.
        QTest::mouseClick(frame_->Tree()->viewport(), Qt::LeftButton, {},
                          frame_->Tree()->visualItemRect(spare).center());  // while it runs
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Context().batch_active, 20000);
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QCOMPARE(dialogs_.messages[0].text, QString("正在处理数据包中……请勿切换所选文件！"));
        QCOMPARE(app_->GetSession().state.archive.archive_name, std::string("Good.bin"));
        // The tree's current item and selection go back to Good.bin, the archive that is open, and
        // not the row that was clicked.
        QCOMPARE(frame_->Tree()->currentItem(), good);
        QVERIFY(good->isSelected());
        QVERIFY(!spare->isSelected());
    }

    void exportDialogChecksFolderFirst() {
        bool stayed_open = false;
        QStringList presets;
        // Records the preset first, last and folder values, then empties the first field and names
        // a folder that does not exist. Only the folder's message appears, so the folder is
        // checked before the range. accept() leaves the dialog's result other than Accepted.
        dialogs_.execs.push_back([&](QDialog& d) {
            auto& dialog = static_cast<BatchExportDialog&>(d);
            presets << dialog.FirstField()->text() << dialog.LastField()->text()
                    << dialog.FolderField()->text();
            dialog.FirstField()->clear();
            dialog.FolderField()->setText(test::Q(dir_->path() / "missing"));
            dialog.accept();
            stayed_open = dialog.result() != QDialog::Accepted;
            return dialog.result();
        });
        frame_->Action("batchExport")->trigger();
        QVERIFY(stayed_open);
        // The range presets to block 1 through block 1, and the folder starts empty.
        QCOMPARE(presets, (QStringList{"1", "1", ""}));
        QCOMPARE(dialogs_.exec_titles, QStringList{"批量导出参数设定"});
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QCOMPARE(dialogs_.messages[0].text, QString("该路径文件夹不存在，请手动创建！\n "));
        QVERIFY(!frame_->Controller()->Batches().Progress());
    }

    void importDialogSetsBusyUntilCancelled() {
        bool busy_while_open = false;
        QString after_cancel = "unset";
        // Records whether the session is busy while the dialog is shown. It then cancels the
        // folder browser: a null QString in `folders` makes Folder answer with nothing.
        dialogs_.execs.push_back([&](QDialog& d) {
            busy_while_open = app_->GetSession().state.busy;
            auto& dialog = static_cast<BatchImportDialog&>(d);
            dialogs_.folders = {QString()};
            dialog.FolderField()->setText("something");
            dialog.BrowseFolder();  // cancelled: the field is emptied
            after_cancel = dialog.FolderField()->text();
            return int(QDialog::Rejected);
        });
        frame_->Action("batchImport")->trigger();
        QVERIFY(busy_while_open);
        QCOMPARE(after_cancel, QString());
        QCOMPARE(dialogs_.folder_titles, QStringList{"将要导入的图片的存放目录"});
        // Rejecting the dialog clears busy and opens no progress dialog.
        QVERIFY(!app_->GetSession().state.busy);
        QVERIFY(!frame_->Controller()->Batches().Progress());
    }

private:
    // Runs the export command with the given range into out_ and returns its progress dialog.
    ProgressDialog* OpenExport(const QString& first, const QString& last) {
        // Queues the answer for the export parameter dialog: it fills in the range and out_, then
        // accepts.
        dialogs_.execs.push_back([this, first, last](QDialog& d) {
            auto& dialog = static_cast<BatchExportDialog&>(d);
            dialog.FirstField()->setText(first);
            dialog.LastField()->setText(last);
            dialog.FolderField()->setText(test::Q(out_));
            dialog.accept();
            return dialog.result();
        });
        // Refreshes command states so that the batchExport action matches the archive now open
        // before it is triggered.
        frame_->RefreshCommandStates();
        frame_->Action("batchExport")->trigger();
        ProgressDialog* progress = frame_->Controller()->Batches().Progress();
        // Refreshes again once a batch is open, so callers see the actions as they stand while it
        // waits.
        if (progress) frame_->RefreshCommandStates();
        return progress;
    }

    // The export target and the import source, created empty by init.
    fs::path out_;
};

// QTEST_MAIN builds the Qt application and runs each private slot as a test, with init before it
// and cleanup after it.
QTEST_MAIN(ProgressTest)
#include "ProgressTest.moc"
