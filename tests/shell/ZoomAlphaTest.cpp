// The picture view's zoom and alpha modes, read back from the painted view, and the status
// panes that describe the frame and the pixel under the mouse.
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"

using namespace tavrel;
using namespace tavrel::shell;

Q_DECLARE_METATYPE(tavrel::shell::AlphaMode)

namespace {

// A 4 x 4 32-bit picture; its top row holds, left to right: blue-green-red (10, 20, 30) with
// alpha 0, (200, 100, 50) opaque, (0, 0, 255) with alpha 128, and (0, 255, 0) with alpha 64.
// The other rows are opaque white.
Bytes AlphaPicture() {
    Bytes pixels(4 * 4 * 4, 255);
    const std::uint8_t top[16] = {10, 20, 30, 0, 200, 100, 50, 255, 0, 0, 255, 128, 0, 255, 0, 64};
    std::copy(std::begin(top), std::end(top), pixels.begin());
    return pixels;
}

// The 24-block archive whose every block shows the alpha picture.
Bytes AlphaArchive() {
    std::vector<Bytes> blocks(
        24, BuildLink({BuildGt1g({BuildTextureEntry(1, 1, 2, 2, AlphaPicture())})}));
    return BuildLink(blocks);
}

// `c` over the checkerboard square behind it, with straight alpha `a`.
QColor Over(QColor c, int a, int behind) {
    auto mix = [&](int v) { return (v * a + behind * (255 - a) + 127) / 255; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

bool Near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

}  // namespace

class ZoomAlphaTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        test::WriteFile(game_ / "Alpha.bin", AlphaArchive());
        test::WriteSettings(program_, game_.string());
        QVERIFY(StartApp(program_));
        view_ = frame_->View();
        view_->resize(400, 300);
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Alpha.bin"));
        QVERIFY(app_->GetSession().display.picture_shown);
    }
    void cleanup() { StopApp(); }

    void paintedPixels_data() {
        QTest::addColumn<AlphaMode>("mode");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPoint>("at");  // view pixel
        QTest::addColumn<QColor>("expected");
        const QColor white(255, 255, 255);
        // Today's look: every pixel opaque, whatever its alpha.
        QTest::newRow("ignored, transparent pixel")
            << AlphaMode::Ignored << 1.0 << QPoint(0, 0) << QColor(30, 20, 10);
        QTest::newRow("ignored, opaque pixel")
            << AlphaMode::Ignored << 1.0 << QPoint(1, 0) << QColor(50, 100, 200);
        // Alpha shown: the checkerboard (white, then grey from x = 8) shows through.
        QTest::newRow("shown, alpha 0") << AlphaMode::Shown << 1.0 << QPoint(0, 0) << white;
        QTest::newRow("shown, alpha 255")
            << AlphaMode::Shown << 1.0 << QPoint(1, 0) << QColor(50, 100, 200);
        QTest::newRow("shown, alpha 128")
            << AlphaMode::Shown << 1.0 << QPoint(2, 0) << Over(QColor(255, 0, 0), 128, 255);
        // Alpha only: the mask as grey.
        QTest::newRow("only, alpha 0") << AlphaMode::Only << 1.0 << QPoint(0, 0) << QColor(0, 0, 0);
        QTest::newRow("only, alpha 128")
            << AlphaMode::Only << 1.0 << QPoint(2, 0) << QColor(128, 128, 128);
        QTest::newRow("only, alpha 64")
            << AlphaMode::Only << 1.0 << QPoint(3, 0) << QColor(64, 64, 64);
        // At 400 % each picture pixel is a sharp 4 x 4 square.
        QTest::newRow("400 %, first square")
            << AlphaMode::Ignored << 4.0 << QPoint(3, 3) << QColor(30, 20, 10);
        QTest::newRow("400 %, second square")
            << AlphaMode::Ignored << 4.0 << QPoint(4, 0) << QColor(50, 100, 200);
        QTest::newRow("400 %, next row") << AlphaMode::Ignored << 4.0 << QPoint(4, 4) << white;
        QTest::newRow("400 %, shown over grey")
            << AlphaMode::Shown << 4.0 << QPoint(9, 2) << Over(QColor(255, 0, 0), 128, 204);
        QTest::newRow("400 %, alpha 64 over grey")
            << AlphaMode::Shown << 4.0 << QPoint(13, 1) << Over(QColor(0, 255, 0), 64, 204);
    }
    void paintedPixels() {
        QFETCH(AlphaMode, mode);
        QFETCH(double, zoom);
        QFETCH(QPoint, at);
        QFETCH(QColor, expected);
        frame_->SetAlphaMode(mode);
        view_->SetZoom(zoom);
        const QImage shown = view_->viewport()->grab().toImage();
        QVERIFY2(Near(shown.pixelColor(at), expected),
                 qPrintable(shown.pixelColor(at).name() + " != " + expected.name()));
    }

    void zoomScalesTheScrollAreaNotTheExtent() {
        view_->resize(200, 150);
        view_->SetScrollExtent(QSize(1024, 1024));
        view_->SetZoom(0.125);
        QCOMPARE(view_->horizontalScrollBar()->maximum(), 0);  // 128 pixels fit
        view_->SetZoom(1.0);
        QVERIFY(view_->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(view_->ScrollExtent(), QSize(1024, 1024));
    }

    void zoomCommandsAndCtrlWheel() {
        QCOMPARE(view_->Zoom(), 1.0);  // natural size first
        frame_->Action("zoomIn")->trigger();
        QCOMPARE(view_->Zoom(), 2.0);
        frame_->Action("zoomOut")->trigger();
        frame_->Action("zoomOut")->trigger();
        QCOMPARE(view_->Zoom(), 0.5);
        frame_->Action("zoom100")->trigger();
        QCOMPARE(view_->Zoom(), 1.0);

        QWheelEvent up(QPointF(2, 2), view_->viewport()->mapToGlobal(QPointF(2, 2)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view_->viewport(), &up);
        QCOMPARE(view_->Zoom(), 2.0);

        frame_->Action("zoomFit")->trigger();  // 4 x 4 in a large pane: the largest step
        QCOMPARE(view_->Zoom(), 32.0);
        frame_->RefreshCommandStates();
        QCOMPARE(frame_->ZoomPane()->text(), QString("3200 %"));
    }

    void statusPanesDescribeTheFrameAndThePixel() {
        frame_->RefreshCommandStates();
        QCOMPARE(frame_->FormatPane()->text(), QString("Bgra32 · 1 级 · 头部 8 字节"));
        view_->SetZoom(4.0);
        QTest::mouseMove(view_->viewport(), QPoint(5, 1));
        QTRY_COMPARE(frame_->PixelPane()->text(), QString("(1, 0)  B 200 G 100 R 50 A 255"));
        QTest::mouseMove(view_->viewport(), QPoint(100, 100));  // off the picture
        QTRY_COMPARE(frame_->PixelPane()->text(), QString());
    }

private:
    PictureView* view_ = nullptr;
};

QTEST_MAIN(ZoomAlphaTest)
#include "ZoomAlphaTest.moc"
