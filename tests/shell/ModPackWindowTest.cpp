// The mod pack commands of the window: a pack of the changed frames written, the original put
// back as a pending change, and a pack applied after its plan was shown and its frames chosen,
// also one given on the command line.
#include <QCheckBox>
#include <QTreeWidget>
#include <QtTest>

#include "ApplyPackDialog.h"
#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "ModPackCommands.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "browse/FrameAccess.h"
#include "modpack/ModPack.h"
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
        frame_->Action("import")->trigger();
        frame_->Action("save")->trigger();
        QCOMPARE(ShownFramePixels(), modded.pixels);
        QVERIFY(!s.state.save_enabled);

        const auto pack = dir_->path() / "mod.zip";
        dialogs_.save_files = {test::Q(pack)};
        frame_->Action("exportPack")->trigger();
        QVERIFY(QFileInfo::exists(test::Q(pack)));
        QCOMPARE(dialogs_.infos.size(), std::size_t{1});

        frame_->Action("revertOriginal")->trigger();
        QVERIFY(s.state.save_enabled);  // pending, as an import is
        QCOMPARE(ShownFramePixels(), original);
        frame_->Action("save")->trigger();
        QCOMPARE(ShownFramePixels(), original);

        bool forced = true;
        dialogs_.open_files = {test::Q(pack)};
        dialogs_.execs.push_back([&](QDialog& dialog) {
            forced = dialog.findChild<QCheckBox*>("force")->isChecked();
            return QDialog::Accepted;
        });
        frame_->Action("applyPack")->trigger();
        QVERIFY(!forced);
        QCOMPARE(ShownFramePixels(), modded.pixels);
        QVERIFY(!s.state.save_enabled);  // applied and saved
        QCOMPARE(dialogs_.infos.size(), std::size_t{2});
        QVERIFY(dialogs_.infos.back().text.contains("1"));
        QVERIFY(dialogs_.messages.empty());
    }

    // The plan shows each frame now and as the pack has it; the frame another mod changed is
    // a conflict, left unchecked, and applying the defaults leaves it with its reason named.
    void applyDialogLeavesConflictsUnchecked() {
        MakePackWithAConflict();
        QTreeWidget* plan = nullptr;
        dialogs_.open_files = {test::Q(pack_)};
        dialogs_.execs.push_back([&](QDialog& dialog) {
            plan = dialog.findChild<QTreeWidget*>("plan");
            if (plan == nullptr || plan->topLevelItemCount() != 2) return int(QDialog::Rejected);
            CheckRows(*plan);
            return int(QDialog::Accepted);
        });
        frame_->Action("applyPack")->trigger();
        QVERIFY(plan != nullptr);
        QCOMPARE(ShownFramePixels(), other_.pixels);  // frame 2, left
        frame_->Action("prevFrame")->trigger();
        QCOMPARE(ShownFramePixels(), first_.pixels);  // frame 1, the pack's
        QCOMPARE(dialogs_.infos.size(), std::size_t{2});
        const QString summary = dialogs_.infos.back().text;
        QVERIFY2(summary.startsWith("已替换 1 帧，0 帧无需改动，1 帧未改动（冲突）。"),
                 qPrintable(summary));
        QVERIFY2(summary.contains("Good.bin 数据块 1 帧 2：另一个模组改动过此帧"),
                 qPrintable(summary));
    }

    // Checking a conflict forces it; a frame unchecked is left and counted apart. The progress
    // dialog went through every frame.
    void applyDialogAppliesOnlyCheckedFrames() {
        MakePackWithAConflict();
        std::pair<int, int> progress{-1, -1};
        connect(frame_->findChild<ModPackCommands*>(), &ModPackCommands::progressShown, this,
                [&](int total, int done) {
                    progress = {total, done};
                });
        dialogs_.open_files = {test::Q(pack_)};
        dialogs_.execs.push_back([&](QDialog& dialog) {
            auto* plan = dialog.findChild<QTreeWidget*>("plan");
            if (plan == nullptr || plan->topLevelItemCount() != 2) return int(QDialog::Rejected);
            plan->topLevelItem(0)->setCheckState(ApplyPackDialog::kArchive, Qt::Unchecked);
            plan->topLevelItem(1)->setCheckState(ApplyPackDialog::kArchive, Qt::Checked);
            return int(QDialog::Accepted);
        });
        frame_->Action("applyPack")->trigger();
        QCOMPARE(ShownFramePixels(), second_.pixels);  // frame 2, forced
        frame_->Action("prevFrame")->trigger();
        QCOMPARE(ShownFramePixels(), original_);  // frame 1, not chosen
        QVERIFY(!app_->GetSession().state.save_enabled);
        QCOMPARE(progress, std::make_pair(2, 2));
        QCOMPARE(dialogs_.infos.back().text,
                 QString("已替换 1 帧，0 帧无需改动，0 帧未改动（冲突）。\n未选择的帧：1 帧。"));
    }

    // A long plan is pictured a few rows at a time while the dialog is open: its first rows at
    // once, the others while the event loop turns.
    void aLongPlanIsPicturedWhileTheDialogIsOpen() {
        const auto modded = dir_->path() / "modded";
        const auto pristine = dir_->path() / "pristine";  // the window holds the game's own
        test::WriteFile(modded / "Good.bin", RepaintedArchive());
        test::WriteFile(pristine / "Good.bin", test::RecognisedArchive());
        pack_ = dir_->path() / "many.zip";
        PackRequest request;
        request.res = modded;
        request.out = pack_;
        request.against = pristine;
        request.program_dir = dir_->path() / "elsewhere";
        auto made = MakePack(request);
        QVERIFY2(made.ok(), made ? "" : ErrorText(made).c_str());
        QCOMPARE(made->frames, std::size_t{46});

        int rows = -1, at_once = -1;
        bool all = false;
        dialogs_.open_files = {test::Q(pack_)};
        dialogs_.execs.push_back([&](QDialog& dialog) {
            auto* plan = dialog.findChild<QTreeWidget*>("plan");
            const auto pictured = [plan] {
                int n = 0;
                for (int row = 0; row < plan->topLevelItemCount(); ++row)
                    n += plan->topLevelItem(row)->icon(ApplyPackDialog::kAfter).isNull() ? 0 : 1;
                return n;
            };
            rows = plan->topLevelItemCount();
            at_once = pictured();
            all = QTest::qWaitFor([&] { return pictured() == rows; }, 10000);
            return int(QDialog::Rejected);
        });
        frame_->Action("applyPack")->trigger();
        QCOMPARE(rows, 46);
        QVERIFY2(at_once > 0 && at_once < rows, qPrintable(QString::number(at_once)));
        QVERIFY(all);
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
                actions << plan->topLevelItem(row)->text(ApplyPackDialog::kAction);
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
    // Good.bin with every frame repainted in another flat colour.
    static Bytes RepaintedArchive() {
        std::vector<Bytes> blocks;
        for (int b = 1; b <= 24; ++b) {
            if (b == 2) {
                blocks.push_back(test::BlockWithoutFrames());
                continue;
            }
            std::vector<Bytes> entries;
            for (int f = 0; f < 2; ++f)
                entries.push_back(BuildTextureEntry(1, 1, 2, 2, Bytes(64, std::uint8_t(200 + f))));
            blocks.push_back(BuildLink({BuildGt1g(entries)}));
        }
        return BuildLink(blocks);
    }

    // Frames 1 and 2 of Good.bin's block 1 modded, packed, taken back to the original; then
    // frame 2 changed by "another mod" and saved. Frame 2 is shown.
    void MakePackWithAConflict() {
        original_ = ShownFramePixels();
        first_ = ImportPattern(5);
        frame_->Action("nextFrame")->trigger();
        second_ = ImportPattern(6);
        frame_->Action("save")->trigger();
        pack_ = dir_->path() / "mod.zip";
        dialogs_.save_files = {test::Q(pack_)};
        frame_->Action("exportPack")->trigger();
        QVERIFY(QFileInfo::exists(test::Q(pack_)));
        frame_->Action("revertOriginal")->trigger();
        frame_->Action("save")->trigger();
        other_ = ImportPattern(8);
        frame_->Action("save")->trigger();
        QCOMPARE(ShownFramePixels(), other_.pixels);
    }

    // Frame 1 would be replaced (checked), frame 2 is a conflict (unchecked); both show the
    // frame now and the pack's picture.
    void CheckRows(QTreeWidget& plan) {
        QTreeWidgetItem* replace = plan.topLevelItem(0);
        QTreeWidgetItem* conflict = plan.topLevelItem(1);
        QCOMPARE(replace->text(ApplyPackDialog::kFrame), QString("1"));
        QCOMPARE(replace->checkState(ApplyPackDialog::kArchive), Qt::Checked);
        QCOMPARE(replace->text(ApplyPackDialog::kAction), QString("替换"));
        QCOMPARE(conflict->checkState(ApplyPackDialog::kArchive), Qt::Unchecked);
        QCOMPARE(conflict->text(ApplyPackDialog::kAction), QString("冲突：另一个模组改动过此帧"));
        const auto centre = [](QTreeWidgetItem* item, int column) {
            const QImage image =
                item->icon(column).pixmap(ApplyPackDialog::kThumbnailSize).toImage();
            return QColor(image.pixel(image.width() / 2, image.height() / 2));
        };
        QCOMPARE(centre(replace, ApplyPackDialog::kBefore), QColor(40, 40, 40));
        QCOMPARE(centre(replace, ApplyPackDialog::kAfter), Colour(first_, 2, 2));
        QCOMPARE(centre(conflict, ApplyPackDialog::kBefore), Colour(other_, 2, 2));
        QCOMPARE(centre(conflict, ApplyPackDialog::kAfter), Colour(second_, 2, 2));
    }

    static QColor Colour(const Picture& picture, int x, int y) {
        const std::uint8_t* p = picture.pixels.data() + (y * picture.width + x) * 4;
        return QColor(p[2], p[1], p[0]);
    }

    // Good.bin's first frame replaced by `modded` and saved, packed, then reverted and saved
    // again: the game is as it was, and the pack (returned) holds the change.
    std::filesystem::path PackOfFirstFrame(const Picture& modded) {
        const auto picture = dir_->path() / "new.bmp";
        test::WriteFile(picture, test::MakeBmp(modded));
        dialogs_.open_files = {test::Q(picture)};
        frame_->Action("import")->trigger();
        frame_->Action("save")->trigger();
        const auto pack = dir_->path() / "mod.zip";
        dialogs_.save_files = {test::Q(pack)};
        frame_->Action("exportPack")->trigger();
        frame_->Action("revertOriginal")->trigger();
        frame_->Action("save")->trigger();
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

    Bytes original_;
    Picture first_, second_, other_;
    std::filesystem::path pack_;
};

QTEST_MAIN(ModPackWindowTest)
#include "ModPackWindowTest.moc"
