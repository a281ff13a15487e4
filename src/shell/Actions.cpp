/*
 * Keeps each command's action name, texts and key in one table, and the menus, popup and toolbar
 * as lists of those names with null marking a separator. The constructor makes one QAction per
 * table row and stores it in actions_ by command, then Retranslate sets its texts through the
 * translator. Fill turns layout names into actions with Find, so every name in a layout must match
 * a row's name. Refresh sets each action's enabled state from CommandEnabled.
 */
#include "Actions.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidget>
#include <array>

#include "ToolbarIcons.h"

namespace tavrel::shell {
namespace {

// This must equal the first argument of every QT_TRANSLATE_NOOP below; otherwise Translated finds
// no translation and returns the Chinese source text.
constexpr const char* kContext = "Command";

struct CommandText {
    Command command;
    const char* name;       // the action's objectName
    const char* menu_text;  // label, then "\t" and the key name when there is a key
    const char* key;        // the key pressed with Ctrl ("O", "Home"), or "" for none
    const char* prompt;     // status-bar prompt; text after a "\n" is the tooltip
};

// One row per command, each command once. Retranslate keeps only the menu text before the tab, so
// the key shown in menus comes from `key`; keep the two in agreement when editing a row.
constexpr std::array kCommands = {
    CommandText{Command::Open, "open", QT_TRANSLATE_NOOP("Command", "打开(&O)\tCtrl+O"), "O",
                QT_TRANSLATE_NOOP("Command", "展开游戏图片资源目录")},
    CommandText{Command::ChangeGameDir, "changeGameDir",
                QT_TRANSLATE_NOOP("Command", "更改游戏路径"), "",
                QT_TRANSLATE_NOOP("Command", "重新设置您的游戏目录\n")},
    CommandText{Command::Exit, "exit", QT_TRANSLATE_NOOP("Command", "退出(&X)"), "",
                QT_TRANSLATE_NOOP("Command", "退出应用程序")},
    CommandText{Command::Import, "import", QT_TRANSLATE_NOOP("Command", "导入(&I)\tCtrl+I"), "I",
                QT_TRANSLATE_NOOP("Command", "导入用于修改的图片")},
    CommandText{Command::Export, "export", QT_TRANSLATE_NOOP("Command", "导出(&E)\tCtrl+E"), "E",
                QT_TRANSLATE_NOOP("Command", "导出当前浏览的图片")},
    CommandText{
        Command::Save, "save", QT_TRANSLATE_NOOP("Command", "保存(&S)\tCtrl+S"), "S",
        QT_TRANSLATE_NOOP("Command", "保存修改到资源文件，只有执行本命令文件才会被真正的修改！")},
    CommandText{Command::Restore, "restore", QT_TRANSLATE_NOOP("Command", "还原(&R)\tCtrl+R"), "R",
                QT_TRANSLATE_NOOP("Command", "撤消选中资源文件的所有修改")},
    CommandText{Command::PrevBlock, "prevBlock",
                QT_TRANSLATE_NOOP("Command", "上一个数据块(&Z)\tCtrl+Z"), "Z",
                QT_TRANSLATE_NOOP("Command", "浏览上一个数据块")},
    CommandText{Command::NextBlock, "nextBlock",
                QT_TRANSLATE_NOOP("Command", "下一个数据块(&X)\tCtrl+X"), "X",
                QT_TRANSLATE_NOOP("Command", "浏览下一个数据块")},
    CommandText{Command::FirstBlock, "firstBlock",
                QT_TRANSLATE_NOOP("Command", "第一个数据块(&Home)\tCtrl+Home"), "Home",
                QT_TRANSLATE_NOOP("Command", "跳至第一个数据块")},
    CommandText{Command::LastBlock, "lastBlock",
                QT_TRANSLATE_NOOP("Command", "最后一个数据块(&End)\tCtrl+End"), "End",
                QT_TRANSLATE_NOOP("Command", "跳至最后一个数据块")},
    CommandText{Command::GoToBlock, "goToBlock",
                QT_TRANSLATE_NOOP("Command", "转到数据块...(&P)\tCtrl+P"), "P",
                QT_TRANSLATE_NOOP("Command", "输入数值，转至指定数据块")},
    CommandText{Command::PrevFrame, "prevFrame", QT_TRANSLATE_NOOP("Command", "前一帧(&C)\tCtrl+C"),
                "C", QT_TRANSLATE_NOOP("Command", "浏览前面一帧")},
    CommandText{Command::NextFrame, "nextFrame", QT_TRANSLATE_NOOP("Command", "下一帧(&V)\tCtrl+V"),
                "V", QT_TRANSLATE_NOOP("Command", "浏览后面一帧")},
    CommandText{Command::GoToFrame, "goToFrame",
                QT_TRANSLATE_NOOP("Command", "转到帧...(&L)\tCtrl+L"), "L",
                QT_TRANSLATE_NOOP("Command", "输入数值，转至特定帧")},
    CommandText{Command::BatchImport, "batchImport", QT_TRANSLATE_NOOP("Command", "批量导入..."),
                "", QT_TRANSLATE_NOOP("Command", "将符合命名规则的多个图片一次性导入到资源包中")},
    CommandText{Command::BatchExport, "batchExport", QT_TRANSLATE_NOOP("Command", "批量导出..."),
                "", QT_TRANSLATE_NOOP("Command", "将范围内的图片全部导出")},
    CommandText{Command::About, "about", QT_TRANSLATE_NOOP("Command", "关于 Tavrel(&A)..."), "",
                QT_TRANSLATE_NOOP("Command", "显示程序信息、版本号和版权信息\n关于")},
    CommandText{Command::ForceImport, "forceImport", QT_TRANSLATE_NOOP("Command", "强制导入"), "",
                QT_TRANSLATE_NOOP("Command", "在目前位置强制导入头像")},
};

constexpr const char* kFileMenu[] = {"open", nullptr, "changeGameDir", nullptr, "exit"};

constexpr const char* kBrowseMenu[] = {
    "import",     "export",    "save",      "restore",   nullptr,     "prevBlock", "nextBlock",
    "firstBlock", "lastBlock", "goToBlock", "prevFrame", "nextFrame", "goToFrame",
};

// The popup menu: the browse menu, then the forced import.
constexpr const char* kPopupMenu[] = {
    "import",    "export",    "save",       "restore",   nullptr,
    "prevBlock", "nextBlock", "firstBlock", "lastBlock", "goToBlock",
    "prevFrame", "nextFrame", "goToFrame",  nullptr,     "forceImport",
};

constexpr const char* kBatchMenu[] = {"batchImport", "batchExport"};
constexpr const char* kHelpMenu[] = {"about"};

// Each menu's items are a span over one of the name arrays above; the titles stay as source text
// here and are translated through Title.
constexpr std::array kMainMenu = {
    MenuLayout{QT_TRANSLATE_NOOP("Command", "文件(&F)"), kFileMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "浏览(&V)"), kBrowseMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "批量(&B)"), kBatchMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "帮助(&H)"), kHelpMenu},
};

// Eleven buttons and four separators; commands such as the jumps, the batch commands, About and
// the forced import have no button.
constexpr const char* kToolbar[] = {
    "open",      nullptr,  "prevBlock", "nextBlock", "firstBlock",
    "lastBlock", nullptr,  "prevFrame", "nextFrame", nullptr,
    "import",    "export", nullptr,     "save",      "restore",
};

QString Translated(const char* text) { return QCoreApplication::translate(kContext, text); }

// A button's tooltip names its command: the menu label without its mnemonic.
QString ButtonToolTip(QString label) {
    // Drops a whole parenthesised mnemonic first, so "打开(&O)" and "第一个数据块(&Home)" lose the
    // parentheses too; any other '&' is then removed.
    label.remove(QRegularExpression(QStringLiteral("\\(&[^)]*\\)")));
    return label.remove(QLatin1Char('&'));
}

}  // namespace

// The actions are children of this object, which is a child of `window`, so they live as long as
// the window.
Actions::Actions(QWidget* window) : QObject(window) {
    for (const CommandText& text : kCommands) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(text.name));
        action->setIcon(MakeCommandIcon(text.command));
        action->setIconVisibleInMenu(false);
        // An empty key string means no shortcut; such actions are not added to the window.
        if (*text.key) {
            // For example, key "Home" gives Ctrl+Home.
            action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QLatin1String(text.key)));
            // The tree pane and the picture view both take the keys.
            action->setShortcutContext(Qt::WindowShortcut);
            // A window shortcut fires only through a widget the action belongs to, so each keyed
            // action is added to the window itself.
            window->addAction(action);
        }
        // Since each command appears once in kCommands, every command gets exactly one action;
        // Get's at() throws for a command missing from the table.
        actions_[text.command] = action;
    }
    // Texts are set only by Retranslate; it runs after the loop because it reads each action back
    // through Get.
    Retranslate();
}

QAction* Actions::Get(Command command) const { return actions_.at(command); }

// A linear search over the map's actions, comparing objectNames; it returns the first match.
QAction* Actions::Find(const QString& name) const {
    for (const auto& [command, action] : actions_) {
        if (action->objectName() == name) return action;
    }
    return nullptr;
}

// Every command goes through CommandEnabled, so the menu entry, button and key that share an
// action are always enabled together.
void Actions::Refresh(const BrowseState& state, const ShellFlags& flags) {
    for (const auto& [command, action] : actions_)
        action->setEnabled(CommandEnabled(command, state, flags));
}

void Actions::Retranslate() {
    for (const CommandText& text : kCommands) {
        QAction* action = Get(text.command);
        // "打开(&O)\tCtrl+O" becomes "打开(&O)"; the shortcut text beside a menu entry comes from the
        // action's shortcut instead.
        action->setText(Translated(text.menu_text).section(QLatin1Char('\t'), 0, 0));
        const QString prompt = Translated(text.prompt);
        // The status tip is the prompt's first line, or the whole prompt when it has no newline.
        action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
        const qsizetype tip = prompt.indexOf(QLatin1Char('\n'));
        // Without a newline the tooltip is the label minus its mnemonic ("打开"). With one it is the
        // text after the newline: About's prompt gives "关于", while ChangeGameDir's trailing
        // newline gives an empty string.
        action->setToolTip(tip < 0 ? ButtonToolTip(action->text()) : prompt.mid(tip + 1));
    }
}

std::span<const MenuLayout> Actions::MainMenu() { return kMainMenu; }

// The popup shares the browse menu's title but uses its own list, which ends with the forced
// import after a separator.
MenuLayout Actions::PopupMenu() { return {QT_TRANSLATE_NOOP("Command", "浏览(&V)"), kPopupMenu}; }

std::span<const char* const> Actions::ToolBar() { return kToolbar; }

QString Actions::Title(const char* title) { return Translated(title); }

// Each name is looked up with Find when the menu is filled; a null entry becomes a separator.
void Actions::Fill(QMenu* menu, std::span<const char* const> items) const {
    for (const char* name : items) {
        if (name == nullptr) {
            menu->addSeparator();
        } else {
            menu->addAction(Find(QString::fromLatin1(name)));
        }
    }
}

// This walks the list exactly as the menu overload does, so the toolbar's order and separators
// follow kToolbar.
void Actions::Fill(QToolBar* bar, std::span<const char* const> items) const {
    for (const char* name : items) {
        if (name == nullptr) {
            bar->addSeparator();
        } else {
            bar->addAction(Find(QString::fromLatin1(name)));
        }
    }
}

}  // namespace tavrel::shell
