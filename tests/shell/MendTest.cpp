// Faults a modder met: the tree's highlight leaving the open archive, Qt's own dialogs in
// English, a typed folder that does not exist, pasted numbers in the number prompt.
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "FolderDialog.h"
#include "GoToDialog.h"
#include "MainWindow.h"
#include "ShellContext.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

class MendTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        test::WriteGoodAndSpareGame(program_, game_);
        QVERIFY(StartApp(program_));
        tree_ = frame_->Tree();
        frame_->Action("open")->trigger();
        tree_->setCurrentItem(tree_->FindItem(game_ / "Good.bin"));
        QVERIFY(app_->GetSession().state.archive_open);
    }
    void cleanup() { StopApp(); }

    // A selection the tree refuses while busy leaves the highlight on the open archive.
    void refusedSelectionKeepsTheHighlight() {
        app_->GetSession().state.busy = true;
        tree_->setCurrentItem(tree_->FindItem(game_ / "Spare.bin"));
        QCOMPARE(dialogs_.messages.size(), size_t(1));
        QCOMPARE(tree_->currentItem(), tree_->FindItem(game_ / "Good.bin"));
        app_->GetSession().state.busy = false;
    }

    // A cancelled 更改游戏路径 closes the archive: no archive stays highlighted, and clicking
    // the archive that was open opens it again.
    void closedArchiveIsOpenedAgainByClickingIt() {
        frame_->RefreshCommandStates();
        frame_->Action("changeGameDir")->trigger();  // the browser is cancelled
        QVERIFY(!app_->GetSession().state.archive_open);
        QVERIFY(tree_->currentItem() != tree_->FindItem(game_ / "Good.bin"));

        QTreeWidgetItem* good = tree_->FindItem(game_ / "Good.bin");
        tree_->setCurrentItem(good);  // what a click on the item does
        QVERIFY(app_->GetSession().state.archive_open);
        QCOMPARE(app_->GetSession().state.archive.archive_path, game_ / "Good.bin");
    }

    void qtDialogsSpeakChinese() {
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QString("Look in:"));
    }

    void typedFolderThatDoesNotExistComesBackAsTyped() {
        const QString missing = test::Q(dir_->path() / "no" / "such");
        FolderDialog dialog(nullptr, ArchiveTreePane::BrowseTitle(), test::Q(dir_->path()));
        auto* edit = dialog.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->setText(missing);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Chosen(), missing);
    }

    void pastedNumber_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<uint>("block");
        QTest::newRow("digits then letters") << "12abc" << 12u;
        QTest::newRow("negative is the last") << "-3" << 24u;
        QTest::newRow("blank then digits") << " 7" << 7u;
        QTest::newRow("letters only is block 1") << "abc" << 1u;
    }
    void pastedNumber() {
        QFETCH(QString, pasted);
        QFETCH(uint, block);
        dialogs_.execs.push_back([&](QDialog& d) {
            auto* field = static_cast<GoToDialog&>(d).Field();
            QGuiApplication::clipboard()->setText(pasted);
            field->selectAll();
            field->paste();
            d.accept();
            return d.result();
        });
        frame_->RefreshCommandStates();
        frame_->Action("goToBlock")->trigger();
        QCOMPARE(app_->GetSession().state.current_block, block);
    }

    void typedLettersAreRefused() {
        GoToDialog dialog;
        dialog.Field()->clear();
        QTest::keyClicks(dialog.Field(), "1a-2");
        QCOMPARE(dialog.Field()->text(), QString("12"));
    }

private:
    ArchiveTreePane* tree_ = nullptr;
};

QTEST_MAIN(MendTest)
#include "MendTest.moc"
