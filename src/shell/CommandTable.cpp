/*
 * Holds the command table and the menu, popup and toolbar layouts as constexpr data. Each
 * CommandEntry carries an id, a menu text with an optional shortcut after a tab, a key name and a
 * prompt. The prompt's first line is the status prompt and the part after the first newline is the
 * tooltip. The accessors split these texts, either raw or translated in the Command context. The
 * layouts list command ids and separators, a static_assert ties the popup to the browse menu, and
 * kForwards maps ids to private messages.
 */
#include "CommandTable.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace tavrel::shell {
namespace {

// AllCommands yields entries in this order. FindCommand scans it from the front, so an id listed
// twice would be found at its first entry.
constexpr std::array kCommands = {
    CommandEntry{kCmdOpen, QT_TRANSLATE_NOOP("Command", "打开(&O)\tCtrl+O"), "O",
                 QT_TRANSLATE_NOOP("Command", "展开游戏图片资源目录")},
    CommandEntry{kCmdChangeGameDir, QT_TRANSLATE_NOOP("Command", "更改游戏路径"), "",
                 QT_TRANSLATE_NOOP("Command", "重新设置您的游戏目录\n")},
    CommandEntry{kCmdExit, QT_TRANSLATE_NOOP("Command", "退出(&X)"), "",
                 QT_TRANSLATE_NOOP("Command", "退出应用程序")},
    CommandEntry{kCmdImport, QT_TRANSLATE_NOOP("Command", "导入(&I)\tCtrl+I"), "I",
                 QT_TRANSLATE_NOOP("Command", "导入用于修改的图片")},
    CommandEntry{kCmdExport, QT_TRANSLATE_NOOP("Command", "导出(&E)\tCtrl+E"), "E",
                 QT_TRANSLATE_NOOP("Command", "导出当前浏览的图片")},
    CommandEntry{
        kCmdSave, QT_TRANSLATE_NOOP("Command", "保存(&S)\tCtrl+S"), "S",
        QT_TRANSLATE_NOOP("Command", "保存修改到资源文件，只有执行本命令文件才会被真正的修改！")},
    CommandEntry{kCmdRestore, QT_TRANSLATE_NOOP("Command", "还原(&R)\tCtrl+R"), "R",
                 QT_TRANSLATE_NOOP("Command", "撤消选中资源文件的所有修改")},
    CommandEntry{kCmdPrevBlock, QT_TRANSLATE_NOOP("Command", "上一个数据块(&Z)\tCtrl+Z"), "Z",
                 QT_TRANSLATE_NOOP("Command", "浏览上一个数据块")},
    CommandEntry{kCmdNextBlock, QT_TRANSLATE_NOOP("Command", "下一个数据块(&X)\tCtrl+X"), "X",
                 QT_TRANSLATE_NOOP("Command", "浏览下一个数据块")},
    CommandEntry{kCmdFirstBlock, QT_TRANSLATE_NOOP("Command", "第一个数据块(&Home)\tCtrl+Home"),
                 "Home", QT_TRANSLATE_NOOP("Command", "跳至第一个数据块")},
    CommandEntry{kCmdLastBlock, QT_TRANSLATE_NOOP("Command", "最后一个数据块(&End)\tCtrl+End"),
                 "End", QT_TRANSLATE_NOOP("Command", "跳至最后一个数据块")},
    CommandEntry{kCmdGoToBlock, QT_TRANSLATE_NOOP("Command", "转到数据块...(&P)\tCtrl+P"), "P",
                 QT_TRANSLATE_NOOP("Command", "输入数值，转至指定数据块")},
    CommandEntry{kCmdPrevFrame, QT_TRANSLATE_NOOP("Command", "前一帧(&C)\tCtrl+C"), "C",
                 QT_TRANSLATE_NOOP("Command", "浏览前面一帧")},
    CommandEntry{kCmdNextFrame, QT_TRANSLATE_NOOP("Command", "下一帧(&V)\tCtrl+V"), "V",
                 QT_TRANSLATE_NOOP("Command", "浏览后面一帧")},
    CommandEntry{kCmdGoToFrame, QT_TRANSLATE_NOOP("Command", "转到帧...(&L)\tCtrl+L"), "L",
                 QT_TRANSLATE_NOOP("Command", "输入数值，转至特定帧")},
    CommandEntry{kCmdBatchImport, QT_TRANSLATE_NOOP("Command", "批量导入..."), "",
                 QT_TRANSLATE_NOOP("Command", "将符合命名规则的多个图片一次性导入到资源包中")},
    CommandEntry{kCmdBatchExport, QT_TRANSLATE_NOOP("Command", "批量导出..."), "",
                 QT_TRANSLATE_NOOP("Command", "将范围内的图片全部导出")},
    CommandEntry{kCmdAbout, QT_TRANSLATE_NOOP("Command", "关于 Tavrel(&A)..."), "",
                 QT_TRANSLATE_NOOP("Command", "显示程序信息、版本号和版权信息\n关于")},
    CommandEntry{kCmdForceImport, QT_TRANSLATE_NOOP("Command", "强制导入"), "",
                 QT_TRANSLATE_NOOP("Command", "在目前位置强制导入头像")},
};

constexpr LayoutEntry kFileMenu[] = {
    {kCmdOpen}, {kSeparator}, {kCmdChangeGameDir}, {kSeparator}, {kCmdExit}};

constexpr LayoutEntry kBrowseMenu[] = {
    {kCmdImport},    {kCmdExport},    {kCmdSave},       {kCmdRestore},   {kSeparator},
    {kCmdPrevBlock}, {kCmdNextBlock}, {kCmdFirstBlock}, {kCmdLastBlock}, {kCmdGoToBlock},
    {kCmdPrevFrame}, {kCmdNextFrame}, {kCmdGoToFrame},
};

// The popup menu: the browse menu, then the forced import.
constexpr LayoutEntry kPopupMenu[] = {
    {kCmdImport},    {kCmdExport},    {kCmdSave},       {kCmdRestore},   {kSeparator},
    {kCmdPrevBlock}, {kCmdNextBlock}, {kCmdFirstBlock}, {kCmdLastBlock}, {kCmdGoToBlock},
    {kCmdPrevFrame}, {kCmdNextFrame}, {kCmdGoToFrame},  {kSeparator},    {kCmdForceImport},
};

// Checked at compile time: the popup must repeat the browse menu id for id and then have exactly
// two more entries. Editing one list without the other fails the build.
constexpr bool PopupStartsWithBrowseMenu() {
    for (std::size_t i = 0; i < std::size(kBrowseMenu); ++i) {
        if (kPopupMenu[i].id != kBrowseMenu[i].id) return false;
    }
    return std::size(kPopupMenu) == std::size(kBrowseMenu) + 2;
}
static_assert(PopupStartsWithBrowseMenu());

constexpr LayoutEntry kBatchMenu[] = {{kCmdBatchImport}, {kCmdBatchExport}};
constexpr LayoutEntry kHelpMenu[] = {{kCmdAbout}};

// The menu bar order is File, Browse, Batch, Help; each title is only marked for translation here.
constexpr std::array kMainMenu = {
    MenuLayout{QT_TRANSLATE_NOOP("Command", "文件(&F)"), kFileMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "浏览(&V)"), kBrowseMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "批量(&B)"), kBatchMenu},
    MenuLayout{QT_TRANSLATE_NOOP("Command", "帮助(&H)"), kHelpMenu},
};

// The toolbar leaves out Change game directory, Exit, Go to block, Go to frame, both batch
// commands, About and Forced import.
constexpr LayoutEntry kToolbar[] = {
    {kCmdOpen},      {kSeparator}, {kCmdPrevBlock}, {kCmdNextBlock}, {kCmdFirstBlock},
    {kCmdLastBlock}, {kSeparator}, {kCmdPrevFrame}, {kCmdNextFrame}, {kSeparator},
    {kCmdImport},    {kCmdExport}, {kSeparator},    {kCmdSave},      {kCmdRestore},
};

struct Forward {
    int id;
    PrivateMessage message;
};
// Open, Change game directory, Exit, About and Forced import have no entry here, so ForwardMessage
// returns the zero message for them.
constexpr Forward kForwards[] = {
    {kCmdPrevBlock, kMsgPrevBlock},     {kCmdFirstBlock, kMsgFirstBlock},
    {kCmdNextBlock, kMsgNextBlock},     {kCmdLastBlock, kMsgLastBlock},
    {kCmdImport, kMsgImportPicture},    {kCmdExport, kMsgExportPicture},
    {kCmdSave, kMsgSaveArchive},        {kCmdRestore, kMsgRestoreArchive},
    {kCmdGoToBlock, kMsgGoToBlock},     {kCmdBatchImport, kMsgBatchImport},
    {kCmdBatchExport, kMsgBatchExport}, {kCmdNextFrame, kMsgNextFrame},
    {kCmdPrevFrame, kMsgPrevFrame},     {kCmdGoToFrame, kMsgGoToFrame},
};

}  // namespace

std::span<const CommandEntry> AllCommands() { return kCommands; }

const CommandEntry* FindCommand(int id) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(),
                           [id](const CommandEntry& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

std::span<const MenuLayout> MainMenuLayout() { return kMainMenu; }
// Built on each call with the browse menu's title text, so the popup shares that translation.
MenuLayout PopupMenuLayout() { return {QT_TRANSLATE_NOOP("Command", "浏览(&V)"), kPopupMenu}; }
std::span<const LayoutEntry> ToolbarLayout() { return kToolbar; }

// Example: 打开(&O)\tCtrl+O gives 打开(&O). A text without a tab comes back whole, since find returns
// npos and substr(0, npos) takes everything.
std::string_view MenuLabel(const CommandEntry& command) {
    std::string_view text = command.menu_text;
    return text.substr(0, text.find('\t'));
}

std::string_view StatusPrompt(const CommandEntry& command) {
    std::string_view text = command.prompt;
    return text.substr(0, text.find('\n'));
}

// Example: the About prompt gives 关于. Change game directory's prompt ends in a newline, so it
// gives an empty tooltip, as does a prompt with no newline.
std::string_view PromptToolTip(const CommandEntry& command) {
    std::string_view text = command.prompt;
    auto pos = text.find('\n');
    return pos == std::string_view::npos ? std::string_view{} : text.substr(pos + 1);
}

// Looks the text up in kCommandContext, while the table marks its texts in the Command context.
QString Translated(const char* text) { return QCoreApplication::translate(kCommandContext, text); }

QString TrMenuText(const CommandEntry& command) { return Translated(command.menu_text); }

QString TrMenuLabel(const CommandEntry& command) {
    // The tab is split after translation, so the translated text decides which part is the label.
    return TrMenuText(command).section(QLatin1Char('\t'), 0, 0);
}

QString TrStatusPrompt(const CommandEntry& command) {
    return Translated(command.prompt).section(QLatin1Char('\n'), 0, 0);
}

QString TrToolTip(const CommandEntry& command) {
    // Works like PromptToolTip, but on the translated prompt; it returns a null QString when there
    // is no newline.
    QString prompt = Translated(command.prompt);
    qsizetype pos = prompt.indexOf(QLatin1Char('\n'));
    return pos < 0 ? QString() : prompt.mid(pos + 1);
}

// A linear search over kForwards. Any id not listed, unknown ones included, yields
// PrivateMessage{}, which is 0 and matches no enumerator.
PrivateMessage ForwardMessage(int id) {
    for (const Forward& f : kForwards) {
        if (f.id == id) return f.message;
    }
    return PrivateMessage{};
}

}  // namespace tavrel::shell
