// The overview beside the picture: the block's frames and every block's first picture as
// thumbnails, navigation by click, the frame shown outlined, pending marks, the filters, the
// key and its setting, and the order in which thumbnails are asked for.
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>

#include "DesktopSettings.h"
#include "MainWindow.h"
#include "OverviewPanel.h"
#include "ShellContext.h"
#include "ShellFixtures.h"
#include "ThumbnailQueue.h"
#include "format/TextureInfo.h"
#include "picture/BitmapFile.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

namespace {

std::uint8_t Grey(int block) { return static_cast<std::uint8_t>(20 + 7 * block); }

// Frame 1 a 4 x 4 Bgra32 picture grey by its block, frame 2 an 8 x 8 Dxt1, frame 3 a
// 128 x 128 Dxt5 (both black).
Bytes MixedBlock(int block) {
    return BuildLink({BuildGt1g({
        BuildTextureEntry(1, kFormatCodeBgra32, 2, 2, Bytes(4 * 4 * 4, Grey(block))),
        BuildTextureEntry(1, kFormatCodeDxt1, 3, 3, Bytes(8 * 8 / 2, 0)),
        BuildTextureEntry(1, kFormatCodeDxt5, 7, 7, Bytes(128 * 128, 0)),
    })});
}

// 24 blocks (a count the tool browses); block 2 holds no pictures.
Bytes MixedArchive() {
    std::vector<Bytes> blocks;
    for (int b = 1; b <= 24; ++b)
        blocks.push_back(b == 2 ? test::BlockWithoutFrames() : MixedBlock(b));
    return BuildLink(blocks);
}

ThumbnailRequest Req(std::uint32_t block) { return {{block, 1}, 0, {}}; }

}  // namespace

class OverviewTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        test::WriteFile(game_ / "Mixed.bin", MixedArchive());
        test::WriteSettings(program_, game_.string());
        Start();
    }
    void cleanup() { StopApp(); }

    void listsTheBlockFramesWithSizeAndClass() {
        QCOMPARE(Frames()->count(), 3);
        QCOMPARE(Frames()->item(0)->text(), QString("帧 1\n4×4 Bgra32"));
        QCOMPARE(Frames()->item(1)->text(), QString("帧 2\n8×8 Dxt1"));
        QCOMPARE(Frames()->item(2)->text(), QString("帧 3\n128×128 Dxt5"));
        QVERIFY(Outlined(Frames(), 0));
        // The thumbnail is the frame's own picture.
        QVERIFY(WaitFor({1, 1}));
        QCOMPARE(QColor(Panel()->Thumbnail({1, 1})->pixel(1, 1)),
                 QColor(Grey(1), Grey(1), Grey(1)));
        QVERIFY(WaitFor({1, 3}));
        QCOMPARE(Panel()->Thumbnail({1, 3})->width(), ThumbnailWorker::kSide);
    }

    void aClickGoesToTheFrameOrBlock() {
        Click(Frames(), 2);
        QCOMPARE(State().current_frame, 3u);
        QVERIFY(Outlined(Frames(), 2));
        QVERIFY(!Outlined(Frames(), 0));

        Panel()->Tabs()->setCurrentIndex(1);
        QCOMPARE(Blocks()->count(), 24);
        Click(Blocks(), 4);
        QCOMPARE(State().current_block, 5u);
        QCOMPARE(State().current_frame, 1u);
        QVERIFY(Outlined(Blocks(), 4));
        QCOMPARE(Frames()->item(0)->data(Qt::UserRole).toULongLong(),
                 (ThumbnailKey{5, 1}.Packed()));
        QVERIFY(WaitFor({5, 1}));
        QCOMPARE(QColor(Panel()->Thumbnail({5, 1})->pixel(0, 0)),
                 QColor(Grey(5), Grey(5), Grey(5)));
        QVERIFY(WaitFor({2, 1}));
        QVERIFY(Blocks()->item(1)->text().endsWith("无图片"));
    }

    // A replaced frame is marked (in memory, then from its block's copy) and shown anew; the
    // block is marked on the second tab; the frames left alone are not; Save clears the marks.
    void replacedFramesAreMarked() {
        QVERIFY(WaitFor({1, 1}));
        Picture red(4, 4);
        for (std::size_t i = 0; i < red.pixels.size(); i += 4)
            red.pixels[i + 2] = red.pixels[i + 3] = 255;
        QVERIFY(WriteBitmapFile(dir_->path() / "red.bmp", red));
        dialogs_.open_files = {test::Q(dir_->path() / "red.bmp")};
        frame_->RefreshCommandStates();
        frame_->Action("import")->trigger();
        QVERIFY(Marked(Frames(), 0));
        QVERIFY(!Marked(Frames(), 1));
        QVERIFY(Marked(Blocks(), 0));
        QTRY_COMPARE_WITH_TIMEOUT(
            Panel()->Thumbnail({1, 1}) ? QColor(Panel()->Thumbnail({1, 1})->pixel(0, 0)) : QColor(),
            QColor(255, 0, 0), 5000);

        frame_->Action("nextBlock")->trigger();  // written to the block's copy
        QCOMPARE(Frames()->count(), 0);          // block 2 holds no pictures
        QVERIFY(Marked(Blocks(), 0));
        QVERIFY(!Marked(Blocks(), 1));
        frame_->Action("prevBlock")->trigger();  // read back from the copy
        QVERIFY(WaitFor({1, 2}));
        QTRY_VERIFY_WITH_TIMEOUT(Marked(Frames(), 0), 5000);
        QVERIFY(!Marked(Frames(), 1));
        QVERIFY(!Marked(Frames(), 2));

        frame_->Action("save")->trigger();  // nothing is pending any more; the picture stays
        QVERIFY(!Marked(Frames(), 0));
        QVERIFY(!Marked(Blocks(), 0));
        QVERIFY(WaitFor({1, 1}));
        QCOMPARE(QColor(Panel()->Thumbnail({1, 1})->pixel(0, 0)), QColor(255, 0, 0));
        QTest::qWait(200);  // a late answer of the thread must not bring the mark back
        QVERIFY(!Marked(Frames(), 0));
    }

    void filtersKeepOneClassAndOneRangeOfSizes() {
        Panel()->ClassFilter()->setCurrentIndex(2);  // Dxt1
        QCOMPARE(Shown(Frames()), QList<int>{1});
        Panel()->ClassFilter()->setCurrentIndex(0);
        Panel()->SizeFilter()->setCurrentIndex(2);  // 128 - 256
        QCOMPARE(Shown(Frames()), QList<int>{2});
        Panel()->SizeFilter()->setCurrentIndex(1);  // 64 or less
        QCOMPARE(Shown(Frames()), (QList<int>{0, 1}));

        // Blocks are filtered by their first picture once it is known; none passes here.
        Panel()->SizeFilter()->setCurrentIndex(0);
        Panel()->ClassFilter()->setCurrentIndex(3);  // Dxt5
        Panel()->Tabs()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(Shown(Blocks()).isEmpty(), 10000);
        Panel()->ClassFilter()->setCurrentIndex(1);  // Bgra32: every block but the empty one
        QCOMPARE(Shown(Blocks()).size(), 23);
        QVERIFY(!Shown(Blocks()).contains(1));
    }

    void theKeyTogglesThePanelAndIsRemembered() {
        QVERIFY(ActivateFrame());
        QTest::keyClick(frame_, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(Panel()->isHidden());
        QCOMPARE(ReadDesktopSetting(program_, "Overview"), QString("0"));
        StopKeepingFolders();
        Start(false);
        QVERIFY(Panel()->isHidden());
        QVERIFY(!frame_->Action("overview")->isChecked());
        QVERIFY(ActivateFrame());
        QTest::keyClick(frame_, Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!Panel()->isHidden());
        StopKeepingFolders();
        Start(false);
        QVERIFY(!Panel()->isHidden());
        QVERIFY(frame_->Action("overview")->isChecked());
    }

    // Thumbnails scrolled out of sight are not made; what came into sight last comes first.
    void theNewestRequestGoesFirstAndOldOnesAreDropped() {
        ThumbnailQueue queue;
        queue.Push(Req(1));
        queue.Push(Req(2));
        queue.Push(Req(3));
        queue.Retain({{2, 1}, {3, 1}, {4, 1}});
        queue.Push(Req(4));
        queue.Push(Req(2));  // asked again: goes first
        std::vector<std::uint32_t> order;
        while (auto request = queue.TryPop()) order.push_back(request->key.block);
        QCOMPARE(order, (std::vector<std::uint32_t>{2, 4, 3}));
    }

    // Scrolling the blocks makes the thumbnails in sight, not those passed by.
    void onlyWhatIsInSightIsMade() {
        Panel()->Tabs()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(Panel()->Settled(), 5000);
        const std::uint64_t first = Panel()->RequestsSent();
        QVERIFY(first > 0);
        QVERIFY(first < 24);  // the panel does not hold all of them at once
        QVERIFY(Panel()->Thumbnail({24, 1}) == nullptr);
        Blocks()->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(Panel()->Thumbnail({24, 1}) != nullptr, 5000);
    }

private:
    void Start(bool turn_on = true) {
        QVERIFY(StartApp(program_));
        frame_->resize(900, 600);
        if (turn_on) frame_->ShowOverview(true);
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Mixed.bin"));
        QVERIFY(app_->GetSession().display.picture_shown);
    }
    void StopKeepingFolders() {
        app_.reset();
        dialogs_ = {};
    }
    OverviewPanel* Panel() const { return frame_->Overview(); }
    QListWidget* Frames() const { return Panel()->FrameList(); }
    QListWidget* Blocks() const { return Panel()->BlockList(); }
    BrowseState& State() { return app_->GetSession().state; }
    bool WaitFor(ThumbnailKey key) {
        return QTest::qWaitFor([&] { return Panel()->Thumbnail(key) != nullptr; }, 5000);
    }
    static bool Outlined(QListWidget* list, int row) {
        return list->item(row)->data(Qt::UserRole + 1).toBool();
    }
    static bool Marked(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        const bool marked = item->text().section('\n', 0, 0).endsWith(" ●");
        if (marked != item->font().bold()) qWarning("row %d is half marked", row);
        return marked && item->font().bold();
    }
    static QList<int> Shown(QListWidget* list) {
        QList<int> rows;
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden()) rows.push_back(i);
        return rows;
    }
    void Click(QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
