#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <span>

#include "CommandRules.h"

class QAction;
class QMenu;
class QToolBar;
class QWidget;

// One QAction per command, shared by the menus, the toolbar, the picture view's popup menu
// and the keys. Each action is named (objectName "open", "nextBlock", ...), carries the
// command's texts in the user's language (context "Command"; the program's own Chinese texts
// are the translation's sources), its Ctrl key and its toolbar picture. The keys belong to
// the main window, so they work whichever pane has the focus.
namespace tavrel::shell {

// A menu or toolbar layout: commands by action name, a separator where the name is null.
struct MenuLayout {
    const char* title;
    std::span<const char* const> items;
};

class Actions : public QObject {
    Q_OBJECT
public:
    // The actions are children of this object, a child of `window`; the keyed ones are
    // added to `window` for their keys.
    explicit Actions(QWidget* window);

    QAction* Get(Command command) const;
    // A command's action by its objectName; nullptr for an unknown name.
    QAction* Find(const QString& name) const;

    // Enables each action by the rules for `state` and `flags`.
    void Refresh(const BrowseState& state, const ShellFlags& flags);
    // Sets the texts, status prompts and tooltips in the current language.
    void Retranslate();

    // 文件, 浏览, 批量, 帮助 of the main menu; the popup menu (浏览 with 强制导入 at the
    // bottom); the toolbar's eleven buttons with their separators.
    static std::span<const MenuLayout> MainMenu();
    static MenuLayout PopupMenu();
    static std::span<const char* const> ToolBar();
    // Adds the layout's actions and separators to `menu` or `bar`.
    void Fill(QMenu* menu, std::span<const char* const> items) const;
    void Fill(QToolBar* bar, std::span<const char* const> items) const;
    // A layout title in the current language.
    static QString Title(const char* title);

private:
    std::map<Command, QAction*> actions_;
};

}  // namespace tavrel::shell
