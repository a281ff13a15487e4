// The main window's menus, toolbar, popup menu, keys and status bar.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "support/TestDir.h"

using namespace tavrel;
using namespace tavrel::shell;

namespace {

// A default Item, with both strings empty, stands for a separator, so the expected lists below
// write {} for one.
struct Item {
    QString text;      // "" for a separator
    QString shortcut;  // portable text, "" for none
};

// Separators become an empty Item whatever text Qt keeps on them. QKeySequence::toString()
// defaults to the portable format, which gives texts such as "Ctrl+Shift+Z" whatever the desktop's
// own key names are.
QList<Item> Items(const QList<QAction*>& actions) {
    QList<Item> items;
    for (QAction* a : actions) {
        items.push_back(a->isSeparator() ? Item{} : Item{a->text(), a->shortcut().toString()});
    }
    return items;
}

// The 13 items shared by the 浏览 menu and the view's popup. The main menu adds a separator and two
// picture-block items; the popup adds a separator and 强制导入.
const QList<Item> kBrowseItems = {
    {"导入(&I)", "Ctrl+I"},
    {"导出(&E)", "Ctrl+E"},
    {"保存(&S)", "Ctrl+S"},
    {"还原(&R)", "Ctrl+R"},
    {},
    {"上一个数据块(&Z)", "Ctrl+Z"},
    {"下一个数据块(&X)", "Ctrl+X"},
    {"第一个数据块(&Home)", "Ctrl+Home"},
    {"最后一个数据块(&End)", "Ctrl+End"},
    {"转到数据块...(&P)", "Ctrl+P"},
    {"前一帧(&C)", "Ctrl+C"},
    {"下一帧(&V)", "Ctrl+V"},
    {"转到帧...(&L)", "Ctrl+L"},
};

}  // namespace

class MenuToolbarTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() {
        MakeFolders();
        QVERIFY(StartApp(dir_->path()));
        QVERIFY(ActivateFrame());
    }
    void cleanup() { StopApp(); }

    // The program's menus with every item, in order; the desktop's additions (the recent
    // places before 退出, the blocks with pictures at the end of 浏览, 视图 before 帮助, the
    // language in 帮助) come in between without moving any of them.
    void mainMenuHasEveryItemInOrder() {
        // Exactly five top-level menus; the index loop further down relies on this count.
        QList<QAction*> popups = frame_->menuBar()->actions();
        QCOMPARE(popups.size(), 5);
        QCOMPARE(popups[0]->text(), QString("文件(&F)"));
        QCOMPARE(popups[1]->text(), QString("浏览(&V)"));
        QCOMPARE(popups[2]->text(), QString("批量(&B)"));
        QCOMPARE(popups[3]->text(), QString("视图(&W)"));
        QCOMPARE(popups[4]->text(), QString("帮助(&H)"));

        QList<Item> browse = kBrowseItems;
        browse += {{},
                   {"上一个有图片的数据块(&B)", "Ctrl+Shift+Z"},
                   {"下一个有图片的数据块(&N)", "Ctrl+Shift+X"}};
        QList<Item> file = {{"打开(&O)", "Ctrl+O"},
                            {},
                            {"更改游戏路径", ""},
                            {},
                            {"用外部编辑器编辑(&D)", "Ctrl+Shift+E"},
                            {"停止外部编辑(&T)", ""},
                            {}};
#ifdef TAVREL_WITH_MODPACK
        // These four entries, the last a separator, exist only in builds with TAVREL_WITH_MODPACK,
        // so the expected 文件 list has 10 entries in those builds and 6 without them.
        file += {{"导出模组包…", ""}, {"应用模组包…", ""}, {"还原为原版", ""}, {}};
#endif
        file += {{"最近打开(&J)", ""}, {}, {"退出(&X)", ""}};
        const QList<QList<Item>> expected = {
            file,
            browse,
            {{"批量导入...", ""}, {"批量导出...", ""}},
            {{"适应窗口(&F)", "Ctrl+F"},
             {"实际大小 100%(&A)", "Ctrl+0"},
             {"放大(&I)", "Ctrl+="},
             {"缩小(&O)", "Ctrl+-"},
             {},
             {"显示透明度（棋盘格背景）(&S)", ""},
             {"忽略透明度(&G)", ""},
             {"仅显示透明度（灰度）(&M)", ""},
             {},
             {"对比原版(&C)\t按住空格", ""},
             {"缩略图(&T)", "Ctrl+T"}},
            {{"关于 Tavrel(&A)...", ""}, {}, {"语言(&L)", ""}},
        };
        // Sizes are compared before the index loop, so it never reads past a shorter menu. Items
        // are checked by position, so a moved item fails even when the same items are present.
        for (int m = 0; m < 5; ++m) {
            QList<Item> items = Items(popups[m]->menu()->actions());
            QCOMPARE(items.size(), expected[m].size());
            for (int i = 0; i < expected[m].size(); ++i) {
                QCOMPARE(items[i].text, expected[m][i].text);
                QCOMPARE(items[i].shortcut, expected[m][i].shortcut);
            }
        }
    }

    void statusPromptsFollowTheCommands() {
        QCOMPARE(frame_->Action("open")->statusTip(), QString("展开游戏图片资源目录"));
        QCOMPARE(frame_->Action("save")->statusTip(),
                 QString("保存修改到资源文件，只有执行本命令文件才会被真正的修改！"));
        // The text after a line break is the tooltip, not part of the prompt.
        QCOMPARE(frame_->Action("changeGameDir")->statusTip(), QString("重新设置您的游戏目录"));
        QCOMPARE(frame_->Action("about")->statusTip(), QString("显示程序信息、版本号和版权信息"));
        QCOMPARE(frame_->Action("about")->toolTip(), QString("关于"));
        QCOMPARE(frame_->Action("batchImport")->statusTip(),
                 QString("将符合命名规则的多个图片一次性导入到资源包中"));
    }

    void toolbarHasElevenButtonsInOrder() {
        QToolBar* bar = frame_->ToolBar();
        QCOMPARE(bar->windowTitle(), QString("标准"));
        // 15 entries: 11 named actions and 4 separators, written as "".
        const QStringList expected = {"open",      "",       "prevBlock", "nextBlock", "firstBlock",
                                      "lastBlock", "",       "prevFrame", "nextFrame", "",
                                      "import",    "export", "",          "save",      "restore"};
        QList<QAction*> actions = bar->actions();
        QCOMPARE(actions.size(), expected.size());
        for (int i = 0; i < actions.size(); ++i) {
            if (expected[i].isEmpty()) {
                QVERIFY(actions[i]->isSeparator());
            } else {
                // Pointer equality shows the button is the menu's own QAction, so enabling or
                // disabling it changes both. A null icon gives an empty pixmap, so the size check
                // fails for a button without an icon.
                QCOMPARE(actions[i], frame_->Action(expected[i]));  // shared with the menu
                QCOMPARE(actions[i]->icon().pixmap(16, 16).size(), QSize(16, 16));
            }
        }
    }

    void popupMenuEndsWithForcedImport() {
        QMenu* popup = frame_->View()->ContextMenu();
        QCOMPARE(popup->title(), QString("浏览(&V)"));
        QList<QAction*> actions = popup->actions();
        // 13 browse items plus one separator and 强制导入 make 15.
        QCOMPARE(actions.size(), kBrowseItems.size() + 2);
        for (int i = 0; i < kBrowseItems.size(); ++i) {
            // Only the text before a tab is compared. For example, "导入(&I)\tCtrl+I" gives
            // "导入(&I)".
            QString label = actions[i]->text().section('\t', 0, 0);
            QCOMPARE(label, kBrowseItems[i].text);
        }
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QCOMPARE(actions.back()->text(), QString("强制导入"));
        QCOMPARE(actions.back()->statusTip(), QString("在目前位置强制导入头像"));
        // Only the popup offers it.
        for (QAction* a : frame_->actions()) QVERIFY(a->text() != QString("强制导入"));
    }

    void statusBarPanes() {
        QCOMPARE(frame_->MessagePane()->text(), QString("就绪"));
        // The size pane has a fixed width of 128 pixels and blue text.
        QCOMPARE(frame_->SizePane()->width(), 128);
        QCOMPARE(frame_->SizePane()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QCOMPARE(frame_->SizePane()->text(), QString());  // the size text is empty at start
        // Writing the session's size_text alone does not change the label; the pane shows the new
        // text only after the refresh below.
        app_->GetSession().display.size_text = "图片大小:  64 X 32";
        frame_->RefreshCommandStates();  // as every command does when it ends
        QCOMPARE(frame_->SizePane()->text(), QString("图片大小:  64 X 32"));
        // The pane found by the object name pane10001 stays empty.
        QCOMPARE(frame_->findChild<QLabel*>("pane10001")->text(), QString());
    }

    void ctrlCAndVAreFrameKeysInBothPanes() {
        // Frames are marked available and the commands refreshed, so prevFrame and nextFrame are
        // enabled; a disabled action would not count a trigger.
        app_->GetSession().state.frames_available = true;
        frame_->RefreshCommandStates();
        QSignalSpy prev(frame_->Action("prevFrame"), &QAction::triggered);
        QSignalSpy next(frame_->Action("nextFrame"), &QAction::triggered);
        QVERIFY(ActivateFrame());
        for (QWidget* pane :
             {static_cast<QWidget*>(frame_->Tree()), static_cast<QWidget*>(frame_->View())}) {
            pane->setFocus();
            // Focus can arrive through the event loop, so this waits for it rather than checking
            // once.
            QTRY_VERIFY(pane->hasFocus());
            QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
            QTest::keyClick(pane, Qt::Key_V, Qt::ControlModifier);
        }
        // Two each, one per pane: Ctrl+C and Ctrl+V reach the frame commands in both the tree and
        // the view.
        QCOMPARE(prev.count(), 2);
        QCOMPARE(next.count(), 2);
    }

    void noArchiveMeansNoBrowsingCommands() {
        frame_->RefreshCommandStates();
        for (const char* name :
             {"nextBlock", "prevBlock", "firstBlock", "lastBlock", "goToBlock", "import", "export",
              "save", "restore", "batchImport", "batchExport", "changeGameDir"}) {
            // The action's name is passed as the failure text, so a failure says which command was
            // left enabled.
            QVERIFY2(!frame_->Action(name)->isEnabled(), name);
        }
        // Open and About stay enabled while no archive is open.
        QVERIFY(frame_->Action("open")->isEnabled());
        QVERIFY(frame_->Action("about")->isEnabled());
        QCOMPARE(frame_->windowTitle(), QString("Tavrel 1.0    by Kelvane"));
    }

    void aboutBoxTexts() {
        QStringList texts;
        // The scripted exec gathers every label and button text and returns Accepted without
        // showing the dialog; exec_titles records the dialog's title.
        dialogs_.execs.push_back([&](QDialog& d) {
            for (QLabel* l : d.findChildren<QLabel*>()) texts << l->text();
            for (QPushButton* b : d.findChildren<QPushButton*>()) texts << b->text();
            return int(QDialog::Accepted);
        });
        frame_->Action("about")->trigger();
        QCOMPARE(dialogs_.exec_titles, QStringList{"关于 Tavrel"});
        QVERIFY(texts.contains("《Ostrim》图片修改工具"));
        QVERIFY(texts.contains("制作：Kelvane"));
        QVERIFY(texts.contains("确定"));
    }
};

QTEST_MAIN(MenuToolbarTest)
#include "MenuToolbarTest.moc"
