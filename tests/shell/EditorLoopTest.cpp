// Editing a frame in an outside editor: the frame goes out as a PNG file, each save of the
// editor comes back into that frame (only the blocks it drew change), also after the view
// has moved on, and the loop ends when the file is deleted or the archive closed.
#include <QStatusBar>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "DesktopSettings.h"
#include "EditorLoop.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "archive/ArchiveIndex.h"
#include "browse/FrameAccess.h"

using namespace tavrel;
using namespace tavrel::shell;

namespace {

// 24 blocks, each one texture pack of one 8 x 8 32-bit frame of flat grey.
Bytes EightByEightArchive() {
    std::vector<Bytes> blocks(
        24, BuildLink({BuildGt1g({BuildTextureEntry(1, 1, 3, 3, Bytes(8 * 8 * 4, 90))})}));
    return BuildLink(blocks);
}

// The pixels of frame 1 of `block` as the session holds them after a load.
Bytes BlockPixels(Session& s, std::uint32_t block) {
    BrowseState& st = s.state;
    const std::uint32_t back = st.current_block;
    st.current_block = block;
    LoadBlock(s);
    ResourceNode* leaf = CurrentFrameLeaf(st);
    Bytes pixels = leaf ? Bytes(leaf->data.begin() + 8, leaf->data.begin() + 8 + 256) : Bytes{};
    st.current_block = back;
    LoadBlock(s);
    return pixels;
}

// Flat grey with the top-left 4 x 4 pixels opaque red: what the scripted editor draws.
Bytes Drawn() {
    Bytes pixels(8 * 8 * 4, 90);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &pixels[(y * 8 + x) * 4];
            p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
        }
    }
    return pixels;
}

}  // namespace

class EditorLoopTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        test::WriteFile(game_ / "Eight.bin", EightByEightArchive());
        test::WriteSettings(program_, game_.string());
        QVERIFY(StartApp(program_));
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Eight.bin"));
        QVERIFY(app_->GetSession().display.picture_shown);
    }
    void cleanup() { StopApp(); }

    void savedPictureComesBackIntoItsFrame() {
        // The editor saves a second later, when the view has moved on to block 3.
        WriteDesktopSetting(program_, "Editor",
                            QStringLiteral("\"%1\" 1000 %f").arg(TAVREL_SCRIPTED_EDITOR));
        frame_->Action("editExternal")->trigger();
        EditorLoop* loop = frame_->Editor();
        QVERIFY(loop->Running());
        QVERIFY(QFileInfo::exists(loop->File()));
        frame_->Action("nextBlock")->trigger();
        frame_->Action("nextBlock")->trigger();
        Session& s = app_->GetSession();
        QCOMPARE(s.state.current_block, 3u);
        QTRY_VERIFY_WITH_TIMEOUT(s.state.save_enabled, 10000);
        QCOMPARE(s.state.current_block, 3u);  // the view stayed where the user went
        QCOMPARE(BlockPixels(s, 1), Drawn());
        QCOMPARE(BlockPixels(s, 3), Bytes(8 * 8 * 4, 90));
        QVERIFY(loop->Running());

        // Deleting the work file ends the loop.
        QFile::remove(loop->File());
        QTRY_VERIFY_WITH_TIMEOUT(!loop->Running(), 5000);
        QVERIFY(!frame_->Action("stopExternalEdit")->isEnabled());
    }

    void closingTheArchiveEndsTheLoop() {
        WriteDesktopSetting(program_, "Editor",
                            QStringLiteral("\"%1\" 3000 %f").arg(TAVREL_SCRIPTED_EDITOR));
        frame_->Action("editExternal")->trigger();
        QVERIFY(frame_->Editor()->Running());
        QVERIFY(frame_->Action("stopExternalEdit")->isEnabled());
        frame_->Action("changeGameDir")->trigger();  // closes the archive (then cancelled)
        QVERIFY(!frame_->Editor()->Running());
    }
};

QTEST_MAIN(EditorLoopTest)
#include "EditorLoopTest.moc"
