// The mod pack commands of the window: a pack of the changed frames written, the original put
// back as a pending change, and a pack applied after its plan was shown.
#include <QCheckBox>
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
};

QTEST_MAIN(ModPackWindowTest)
#include "ModPackWindowTest.moc"
