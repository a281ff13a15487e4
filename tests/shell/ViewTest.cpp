// The picture view: start picture, the frame at the top left unscaled, scroll extents,
// an empty view after an unrecognised file.
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "support/TestDir.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

class ViewTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        test::WriteGoodAndOtherGame(program_, game_);
        QVERIFY(StartApp(program_));
        // Every test begins with the archives written and the app running. view_ is the frame's
        // picture view.
        view_ = frame_->View();
    }
    void cleanup() { StopApp(); }

    void startPictureThenFrameAtTopLeft() {
        QImage start = view_->viewport()->grab().toImage();
        // Before any archive is open, the extent is 800 x 600. Pixel (5, 5) belongs to the start
        // picture, not the plain background.
        QCOMPARE(view_->ScrollExtent(), QSize(800, 600));
        QVERIFY(start.pixelColor(5, 5) != view_->viewport()->palette().color(QPalette::Window));

        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        // Good.bin's first frame is 4 x 4, so the extent shrinks to that size and there is no
        // horizontal scrolling range.
        QCOMPARE(view_->ScrollExtent(), QSize(4, 4));
        QCOMPARE(view_->horizontalScrollBar()->maximum(), 0);

        QImage shown = view_->viewport()->grab().toImage();
        const QColor background = view_->viewport()->palette().color(QPalette::Window);
        QCOMPARE(shown.pixelColor(0, 0), QColor(40, 40, 40));  // first frame: flat grey 40
        QCOMPARE(shown.pixelColor(3, 3), QColor(40, 40, 40));
        QCOMPARE(shown.pixelColor(4, 4), background);  // unscaled, not centred

        frame_->Action("nextBlock")->trigger();  // no frames: empty view, extent kept
        QCOMPARE(view_->ScrollExtent(), QSize(4, 4));
        QCOMPARE(view_->viewport()->grab().toImage().pixelColor(0, 0), background);

        frame_->Action("prevBlock")->trigger();
        // After returning to the first block, selecting Other.bin leaves the view empty at its
        // top-left pixel.
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Other.bin"));
        QCOMPARE(view_->viewport()->grab().toImage().pixelColor(0, 0), background);
    }

    void goToBlockAsksForANumber() {
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        QStringList seen;
        // The queued handler answers the next dialog. It records the title, the field's starting
        // text and the labels, then enters 7 and accepts.
        dialogs_.execs.push_back([&](QDialog& d) {
            auto* field = d.findChild<QLineEdit*>();
            seen << d.windowTitle() << field->text();
            for (QLabel* label : d.findChildren<QLabel*>()) seen << label->text();
            field->setText("7");
            d.accept();
            return d.result();
        });
        frame_->RefreshCommandStates();
        frame_->Action("goToBlock")->trigger();
        // The field starts at the current block number, 1, and the accepted 7 becomes the current
        // block.
        QCOMPARE(seen, (QStringList{"输入数值", "1", "请输入数值："}));
        QCOMPARE(app_->GetSession().state.current_block, 7u);

        frame_->Action("goToBlock")->trigger();  // cancelled: nothing changes
        QCOMPARE(app_->GetSession().state.current_block, 7u);
    }

    void largeExtentScrolls() {
        // In a 300 x 200 view, an extent of 1024 x 1024 gives both scroll bars a range. A 64 x 64
        // extent fits, and both ranges drop back to zero.
        view_->resize(300, 200);
        view_->SetScrollExtent(QSize(1024, 1024));
        QVERIFY(view_->horizontalScrollBar()->maximum() > 0);
        QVERIFY(view_->verticalScrollBar()->maximum() > 0);
        view_->SetScrollExtent(QSize(64, 64));
        QCOMPARE(view_->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(view_->verticalScrollBar()->maximum(), 0);
    }

private:
    // Set in init from the frame.
    PictureView* view_ = nullptr;
};

QTEST_MAIN(ViewTest)
#include "ViewTest.moc"
