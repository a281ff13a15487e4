// Which commands are enabled as the browsing state moves: no archive, a recognised archive,
// a block without frames, an unrecognised file; and the same command from either pane, by
// key, toolbar or popup.
#include <QLabel>
#include <QMenu>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "CommandRules.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellContext.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "support/TestDir.h"

using namespace tavrel;
using namespace tavrel::shell;
namespace fs = std::filesystem;

namespace {

const QStringList kBlockCommands = {"nextBlock", "prevBlock",   "firstBlock", "lastBlock",
                                    "goToBlock", "batchImport", "batchExport"};
// Commands that also need a frame in the current block, so they go off at block 2 while the block
// commands stay on.
const QStringList kFrameCommands = {"prevFrame", "nextFrame", "goToFrame", "import", "export"};

// The popup menu's action of `name`.
QAction* PopupAction(MainWindow* frame, const QString& name) {
    // Matches by objectName and returns nullptr when no popup action has that name, so the
    // QCOMPARE in sameCommandFromEitherPane fails before the result is triggered.
    for (QAction* action : frame->View()->ContextMenu()->actions()) {
        if (action->objectName() == name) return action;
    }
    return nullptr;
}

}  // namespace

class EnablingTest : public test::ShellTest {
    Q_OBJECT
private slots:
    // The game folder holds Good.bin and Other.bin, but no archive is open yet, so each test
    // starts with "open". ActivateFrame lets the focus checks below succeed.
    void init() {
        MakeFolders();
        test::WriteGoodAndOtherGame(program_, game_);
        QVERIFY(StartApp(program_));
        QVERIFY(ActivateFrame());
    }
    void cleanup() { StopApp(); }

    // The enabling follows each command at once (no explicit refresh here).
    void stateSequence() {
        // The stage text goes into the failure message, so a mismatch names both the step and the
        // command.
        auto expect = [&](const QStringList& names, bool enabled, const char* stage) {
            for (const QString& name : names) {
                QVERIFY2(frame_->Action(name)->isEnabled() == enabled,
                         qPrintable(QString("%1: command %2").arg(stage, name)));
            }
        };
        // With nothing open, every browsing command plus save, restore and changeGameDir is off;
        // only open, about and exit are on.
        expect(kBlockCommands + kFrameCommands + QStringList{"save", "restore", "changeGameDir"},
               false, "start");
        expect({"open", "about", "exit"}, true, "start");

        // A game folder is open but no archive is selected, so only changeGameDir joins the
        // enabled set.
        frame_->Action("open")->trigger();
        expect({"changeGameDir"}, true, "game directory");
        expect(kBlockCommands + kFrameCommands, false, "game directory");

        // Selecting the archive in the tree loads block 1; save and restore stay off because
        // nothing has changed yet.
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        expect(kBlockCommands + kFrameCommands, true, "recognised archive");
        expect({"save", "restore"}, false, "recognised archive");
        QCOMPARE(frame_->SizePane()->text(), QString("图片大小:  4 X 4"));

        // Block 2 of the fixture has no frames, so the size pane shows the not-a-picture text
        // instead of a size.
        frame_->Action("nextBlock")->trigger();  // block 2 has no frames
        QCOMPARE(app_->GetSession().state.current_block, 2u);
        expect(kBlockCommands, true, "block without frames");
        expect(kFrameCommands, false, "block without frames");
        QCOMPARE(frame_->SizePane()->text(), QString("非图片或工具尚未支持"));

        // An unrecognised file turns every browsing command off, marks the title and empties the
        // size pane.
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Other.bin"));
        expect(kBlockCommands + kFrameCommands + QStringList{"save", "restore"}, false,
               "unrecognised");
        QCOMPARE(frame_->windowTitle(), QString("Tavrel:    无法识别"));
        QCOMPARE(frame_->SizePane()->text(), QString());
    }

    void sameCommandFromEitherPane() {
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        const BrowseState& state = app_->GetSession().state;

        // Focus arrives through the event loop, so QTRY_VERIFY waits for it before the command
        // runs.
        frame_->Tree()->setFocus();
        QTRY_VERIFY(frame_->Tree()->hasFocus());
        frame_->Action("lastBlock")->trigger();
        // The fixture has 24 blocks, so lastBlock lands on 24, where frame 2 exists.
        QCOMPARE(state.current_block, 24u);
        frame_->Action("nextFrame")->trigger();
        QCOMPARE(state.current_frame, 2u);

        frame_->View()->setFocus();
        QTRY_VERIFY(frame_->View()->hasFocus());
        frame_->Action("firstBlock")->trigger();
        QCOMPARE(state.current_block, 1u);
        frame_->Action("nextFrame")->trigger();
        QCOMPARE(state.current_frame, 2u);
        // The popup holds the same QAction object, so triggering it runs the same handler as the
        // menu and keys.
        QAction* popup_prev = PopupAction(frame_, "prevFrame");
        QCOMPARE(popup_prev, frame_->Action("prevFrame"));  // the popup shares the action
        popup_prev->trigger();
        QCOMPARE(state.current_frame, 1u);
    }

    // A key pressed in the tree and in the picture view runs its action once: one step.
    void keyInEitherPaneRunsItsActionOnce_data() {
        // One data row per pane; the test body runs once for the tree and once for the view.
        QTest::addColumn<QString>("pane");
        QTest::newRow("tree") << "tree";
        QTest::newRow("view") << "view";
    }
    void keyInEitherPaneRunsItsActionOnce() {
        QFETCH(QString, pane);
        frame_->Action("open")->trigger();
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Good.bin"));
        const BrowseState& state = app_->GetSession().state;
        QWidget* widget = pane == "tree" ? static_cast<QWidget*>(frame_->Tree())
                                         : static_cast<QWidget*>(frame_->View());
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
        QSignalSpy next_frame(frame_->Action("nextFrame"), &QAction::triggered);
        QSignalSpy last_block(frame_->Action("lastBlock"), &QAction::triggered);
        // Ctrl+V is nextFrame and Ctrl+End lastBlock; each spy count of 1 shows that a key handled
        // by the focused pane does not also fire the window's shortcut.
        QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(next_frame.count(), 1);
        QCOMPARE(state.current_frame, 2u);
        QTest::keyClick(widget, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(last_block.count(), 1);
        QCOMPARE(state.current_block, 24u);
        // Moving to another block resets the frame to 1.
        QCOMPARE(state.current_frame, 1u);
        QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);  // the previous block, once
        QCOMPARE(state.current_block, 23u);
    }

    // Checks CommandEnabled directly, with no window, on a state where everything else would allow
    // the command.
    void batchHoldsOffBrowsing() {
        BrowseState state;
        state.archive_open = true;
        state.frames_available = true;
        state.save_enabled = true;
        // Same first flag as the allowing case below; only the second flag is set, and that alone
        // turns every listed command off.
        ShellFlags running{true, true};
        for (Command command :
             {Command::NextBlock, Command::PrevBlock, Command::FirstBlock, Command::LastBlock,
              Command::GoToBlock, Command::BatchImport, Command::BatchExport, Command::PrevFrame,
              Command::NextFrame, Command::GoToFrame, Command::Import, Command::Export,
              Command::Save, Command::Open, Command::ChangeGameDir}) {
            QVERIFY(CommandEnabled(command, state, ShellFlags{true, false}));
            QVERIFY(!CommandEnabled(command, state, running));
        }
        // About is the one command checked here that stays on while the second flag is set.
        QVERIFY(CommandEnabled(Command::About, state, running));
    }
};

QTEST_MAIN(EnablingTest)
#include "EnablingTest.moc"
