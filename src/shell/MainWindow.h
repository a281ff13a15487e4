#pragma once

#include <QMainWindow>
#include <filesystem>
#include <map>

class QActionGroup;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace tavrel::shell {

class Actions;
class ArchiveController;
class ArchiveTreePane;
class EditorLoop;
class ModPackCommands;
class OverviewPanel;
class PictureView;
struct ShellContext;
enum class AlphaMode;
enum class Language;

// The main window: menu bar, toolbar "标准", status bar (message pane, picture-size pane
// 10000 in blue, empty pane 10001, then the frame's format, the pixel under the mouse and
// the zoom) and a splitter holding the resource-file tree (200 px) and the picture view.
// Menu items, toolbar buttons, the picture view's popup and keys share one QAction per
// command (Actions), run by one ArchiveController; the keys work whichever pane has the focus.
// The enabling follows the controller's stateChanged signal. The program's own menus
// hold the desktop's additions too: the recent game folders and archives in 文件, the blocks
// with pictures in 浏览, 视图 (zoom, alpha) before 帮助, and in 帮助 the language. The window
// remembers its place and the splitter in Tavrel.ini, and takes a folder dropped on it to
// the batch import. The overview of thumbnails (视图 → 缩略图, Ctrl+T) stands right of the
// picture view when it is on; Tavrel.ini remembers whether it is.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ShellContext& ctx, QWidget* parent = nullptr);

    // Enables the actions by the current state and copies the size text to pane 10000.
    void RefreshCommandStates();
    // The title the libraries set, in the user's language, with " *" while the open archive
    // has changes Save has not yet written.
    void ShowTitle();
    // Switches the language of every window and remembers it in Tavrel.ini.
    void ChooseLanguage(Language language);
    // Shows the pictures' alpha as `mode` (the View menu remembers its choice in Tavrel.ini).
    void SetAlphaMode(AlphaMode mode);
    // Opens `archive`: in the tree of the game folder when it lies there, else on its own.
    void OpenArchiveFile(const std::filesystem::path& archive);
#ifdef TAVREL_WITH_MODPACK
    // Applies the mod pack file `pack` (given on the command line, as a file association
    // passes it): opens the game directory first while none is open (that of Tavrel.ini, or
    // the one the user picks), then shows the pack's plan before anything is written.
    void OpenPackFile(const std::filesystem::path& pack);
#endif
    QMenu* RecentMenu() const { return recent_menu_; }
    EditorLoop* Editor() const { return editor_; }

    // An action by its objectName: the commands' ("open", "nextBlock", ... see Actions) and
    // the desktop's own: "zoomFit", "zoom100", "zoomIn", "zoomOut", "alphaShown",
    // "alphaIgnored", "alphaOnly", "nextPictureBlock", "prevPictureBlock", "editExternal",
    // "stopExternalEdit", "compareOriginal", "overview", "languageZh", "languageEn".
    QAction* Action(const QString& name) const;
    ArchiveController* Controller() const { return controller_; }
    ArchiveTreePane* Tree() const { return tree_; }
    PictureView* View() const { return view_; }
    OverviewPanel* Overview() const { return overview_; }
    // Shows or hides the overview; with `remember` Tavrel.ini keeps the choice.
    void ShowOverview(bool on, bool remember = true);
    QToolBar* ToolBar() const { return toolbar_; }
    QLabel* MessagePane() const { return message_pane_; }
    QLabel* SizePane() const { return size_pane_; }
    QLabel* FormatPane() const { return format_pane_; }
    QLabel* PixelPane() const { return pixel_pane_; }
    QLabel* ZoomPane() const { return zoom_pane_; }

signals:
    void aboutRequested();  // 关于, shown by the application object

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateDesktopActions();
    void RestoreAlphaMode();  // the View menu's choice kept in Tavrel.ini
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePanes();
    void CreateOverview();
    void CreateController();
    void ShowStatusMessage(const QString& text);
    void RetranslateUi();
    void AfterCommand();
    void FillRecentMenu();
    void RememberOpenArchive();
    QAction* AddDesktopAction(const QString& name, const QKeySequence& key);

    ShellContext& ctx_;
    Actions* actions_ = nullptr;
    ArchiveController* controller_ = nullptr;
    QMenu* popup_ = nullptr;  // the picture view's
    std::map<QString, QAction*> desktop_actions_;
    std::map<QMenu*, const char*> menu_titles_;
    QMenu* view_menu_ = nullptr;
    QMenu* language_menu_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    EditorLoop* editor_ = nullptr;
    ModPackCommands* packs_ = nullptr;        // where mod packs are built
    std::filesystem::path recorded_archive_;  // the open archive last put in the recent list
    QActionGroup* alpha_group_ = nullptr;
    ArchiveTreePane* tree_ = nullptr;
    PictureView* view_ = nullptr;
    OverviewPanel* overview_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* message_pane_ = nullptr;
    QLabel* size_pane_ = nullptr;
    QLabel* empty_pane_ = nullptr;
    QLabel* format_pane_ = nullptr;
    QLabel* pixel_pane_ = nullptr;
    QLabel* zoom_pane_ = nullptr;
    bool close_after_batch_ = false;
};

}  // namespace tavrel::shell
