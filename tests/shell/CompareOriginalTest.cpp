// 视图 → 对比原版: while Space is held (or the item is checked) a changed frame shows its
// original picture, and releasing shows the changed one again; a frame without an original
// to show stays as it is and the status bar says why.
#include <QStatusBar>
#include <QtTest>

#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "support/BmpWriter.h"

using namespace tavrel;
using namespace tavrel::shell;

class CompareOriginalTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(StartOnGoodArchive()); }
    void cleanup() { StopApp(); }

    void spaceHeldShowsTheOriginalOfASavedFrame() {
        const QColor original = ShownColour();
        QCOMPARE(original, QColor(40, 40, 40));  // frame 1 of the fixture, every pixel 40
        const QColor modded = ImportPatternColour(5);
        frame_->Action("save")->trigger();
        QCOMPARE(ShownColour(), modded);

        Hold();
        QVERIFY(frame_->View()->ShowsOriginal());
        QCOMPARE(ShownColour(), original);
        QVERIFY(frame_->statusBar()->currentMessage().contains("原版"));
        QTest::keyRelease(frame_->View(), Qt::Key_Space);
        QVERIFY(!Compare()->isChecked());
        QCOMPARE(ShownColour(), modded);

        // The menu item holds the comparison until it is unchecked.
        Compare()->trigger();
        QCOMPARE(ShownColour(), original);
        Compare()->trigger();
        QCOMPARE(ShownColour(), modded);
    }

    void aFrameNotChangedStaysAndTheStatusBarSaysSo() {
        ImportPatternColour(5);
        frame_->Action("save")->trigger();
        frame_->Action("nextFrame")->trigger();  // same block, unchanged
        const QColor unchanged = ShownColour();
        Hold();
        QCOMPARE(ShownColour(), unchanged);
        QVERIFY(!frame_->View()->ShowsOriginal());
        QCOMPARE(frame_->statusBar()->currentMessage(), QString("对比原版：此帧与原版相同"));
        QTest::keyRelease(frame_->View(), Qt::Key_Space);

        frame_->Action("nextBlock")->trigger();  // block 2 has no frames: block 3
        frame_->Action("nextBlock")->trigger();
        const QColor untouched = ShownColour();
        Hold();
        QCOMPARE(ShownColour(), untouched);
        QCOMPARE(frame_->statusBar()->currentMessage(),
                 QString("对比原版：此帧没有保留的原版图片"));
        QTest::keyRelease(frame_->View(), Qt::Key_Space);
    }

    // A change not saved yet: no save has kept its block's original, the archive still holds
    // it.
    void aPendingChangeShowsWhatTheArchiveHolds() {
        const QColor original = ShownColour();
        const QColor modded = ImportPatternColour(7);
        QVERIFY(app_->GetSession().state.save_enabled);
        Hold();
        QCOMPARE(ShownColour(), original);
        QTest::keyRelease(frame_->View(), Qt::Key_Space);
        QCOMPARE(ShownColour(), modded);
    }

    // Frames shown while the key is held show their originals too.
    void goingToAnotherFrameWhileHeldComparesThatFrame() {
        const QColor original = ShownColour();
        const QColor modded = ImportPatternColour(9);
        frame_->Action("save")->trigger();
        frame_->Action("nextFrame")->trigger();
        Hold();
        frame_->Action("prevFrame")->trigger();
        QCOMPARE(ShownColour(), original);
        QTest::keyRelease(frame_->View(), Qt::Key_Space);
        QCOMPARE(ShownColour(), modded);
    }

private:
    QAction* Compare() { return frame_->Action("compareOriginal"); }

    void Hold() {
        frame_->RefreshCommandStates();
        QVERIFY(Compare()->isEnabled());
        frame_->View()->setFocus();
        QTest::keyPress(frame_->View(), Qt::Key_Space);
        QVERIFY(Compare()->isChecked());
    }

    // The pattern of `seed` imported into the frame shown; returns its colour at (1, 1).
    QColor ImportPatternColour(std::uint32_t seed) {
        const Picture picture = ImportPattern(seed);
        const std::uint8_t* p = picture.pixels.data() + (1 * 4 + 1) * 4;
        return QColor(p[2], p[1], p[0]);
    }

    // The colour of the picture view's pixel (1, 1), as painted.
    QColor ShownColour() {
        return QColor(frame_->View()->viewport()->grab().toImage().pixel(1, 1));
    }
};

QTEST_MAIN(CompareOriginalTest)
#include "CompareOriginalTest.moc"
