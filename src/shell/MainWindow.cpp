/*
 * Builds the main window and keeps it in step with the shared ShellContext. The constructor
 * creates the actions, menus, toolbar, status bar and panes in an order where each step finds what
 * it uses already made, then restores the alpha mode, the placement and the overview from the
 * desktop settings. Commands run through the ArchiveController. Its stateChanged signal, the
 * overview's navigation and the outside editor's imports all end in AfterCommand, which brings the
 * enabling, the title, the tree's marks and the overview up to date. RefreshCommandStates is the
 * common refresh point: it also copies display texts to the status panes, records the open archive
 * among the recent places and finishes a close that was put off while a batch ran.
 */
#include "MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include "Actions.h"
#include "ArchiveController.h"
#include "ArchiveTreePane.h"
#include "BatchCommands.h"
#include "CommandRules.h"
#include "CoreText.h"
#include "DesktopSettings.h"
#include "EditorLoop.h"
#ifdef TAVREL_WITH_MODPACK
#include "ModPackCommands.h"
#endif
#include "Language.h"
#include "OverviewPanel.h"
#include "PictureView.h"
#include "ProgressDialog.h"
#include "QtUiPort.h"
#include "RecentPlaces.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "StartPicture.h"
#include "WindowPlacement.h"
#include "base/Utf8Path.h"
#include "browse/SettingsFile.h"

namespace tavrel::shell {
namespace {
// Starting width of the tree in pixels. CreatePanes passes it to the splitter together with 900
// for the view and kOverviewWidth, before any restored placement is applied.
constexpr int kTreeWidth = 200;
constexpr int kSizePaneWidth = 128;
// Status messages disappear after ten seconds.
constexpr int kStatusMessageMs = 10000;
// Desktop setting that reads "1" while the overview is shown; any other value, or none, counts as
// off.
constexpr const char* kOverviewKey = "Overview";
// Width the overview gets when it is shown while narrower than half of this, taken from the
// picture view's share.
constexpr int kOverviewWidth = 280;

// A status prompt that names its command: the menu label without its mnemonic.
QString ButtonToolTip(QString label) {
    // Drops a whole "(&X)" group, so "缩小(&O)" becomes "缩小". Any ampersand left inside the label is
    // removed on the next line, so "E&xit" becomes "Exit".
    label.remove(QRegularExpression(QStringLiteral("\\(&[^)]*\\)")));
    return label.remove(QLatin1Char('&'));
}

// Framed, sunken label for a permanent status pane. The minimum width keeps the pane from
// shrinking when the status bar runs short of room.
QLabel* StatusPane(QWidget* parent, const char* name, int min_width) {
    auto* pane = new QLabel(parent);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setMinimumWidth(min_width);
    pane->setFrameShape(QFrame::StyledPanel);
    pane->setFrameShadow(QFrame::Sunken);
    return pane;
}

}  // namespace

// The order matters. CreateMenus must come before CreatePanes because the view takes popup_.
// RetranslateUi needs the menus, toolbar, panes and controller all built, because it sets every
// title and ends in RefreshCommandStates.
MainWindow::MainWindow(ShellContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setWindowTitle(ToQt(kAppTitle));
    setWindowIcon(MakeAppIcon());
    actions_ = new Actions(this);
    CreateDesktopActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreatePanes();
    RetranslateUi();
    ctx_.game_path_known = false;

    // SetAlphaMode uses view_, so this must follow CreatePanes. A missing or unknown setting
    // leaves Ignored checked.
    RestoreAlphaMode();
    RefreshCommandStates();
    // Runs once the splitter holds all three panes, so restored sizes replace the defaults set in
    // CreatePanes.
    RestoreWindowPlacement(ctx_.session.program_dir, *this, *splitter_);
    const bool overview_on =
        ReadDesktopSetting(ctx_.session.program_dir, kOverviewKey) == QStringLiteral("1");
    // ShowOverview acts only on a hidden panel. Passing false for remember keeps it from rewriting
    // the setting that was just read.
    overview_->hide();
    if (overview_on) ShowOverview(true, false);
    setAcceptDrops(true);
}

// Menus start with empty titles. menu_titles_ keeps each menu's untranslated title so
// RetranslateUi can set it in the current language. A null item in a layout stands for a
// separator.
void MainWindow::CreateMenus() {
    QMenu* help_menu = nullptr;
    for (const MenuLayout& layout : Actions::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString());
        menu_titles_[menu] = layout.title;
        for (const char* name : layout.items) {
            if (name == nullptr) {
                menu->addSeparator();
            } else {
                // These items go in just before Exit, which Fill then adds below them as usual.
                if (std::string_view(name) == "exit") {
                    // Editing in an outside editor, and the game folders and archives opened
                    // last, just before Exit.
                    menu->addAction(Action(QStringLiteral("editExternal")));
                    menu->addAction(Action(QStringLiteral("stopExternalEdit")));
                    menu->addSeparator();
#ifdef TAVREL_WITH_MODPACK
                    for (const char* name : {"exportPack", "applyPack", "revertOriginal"})
                        menu->addAction(Action(QString::fromLatin1(name)));
                    menu->addSeparator();
#endif
                    // The recent submenu is rebuilt each time it opens, so it shows the current
                    // lists and batch state.
                    recent_menu_ = menu->addMenu(QString());
                    connect(recent_menu_, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);
                    menu->addSeparator();
                }
                // Fill gets a span of one name, so items keep the layout's order with the
                // separators in between.
                actions_->Fill(menu, std::span(&name, 1));
            }
        }
        // Each menu refreshes the enabling as it opens, so its items reflect state changed since
        // the last refresh.
        connect(menu, &QMenu::aboutToShow, this, &MainWindow::RefreshCommandStates);
        // The menu whose first item is "import" gets the two picture-block items at its end.
        if (std::string_view(layout.items.front()) == "import") {
            menu->addSeparator();
            menu->addAction(Action(QStringLiteral("prevPictureBlock")));
            menu->addAction(Action(QStringLiteral("nextPictureBlock")));
        }
        // The menu whose first item is "about" is the help menu. It gets the language submenu and
        // marks where the view menu is inserted.
        if (std::string_view(layout.items.front()) == "about") {
            help_menu = menu;
            menu->addSeparator();
            language_menu_ = menu->addMenu(QString());
            language_menu_->addAction(Action(QStringLiteral("languageZh")));
            language_menu_->addAction(Action(QStringLiteral("languageEn")));
        }
    }
    // The view menu is not part of the Actions layout. It is built here and placed just before the
    // help menu.
    view_menu_ = new QMenu(this);
    menuBar()->insertMenu(help_menu->menuAction(), view_menu_);
    // Empty strings in this list mark separators.
    for (const char* name : {"zoomFit", "zoom100", "zoomIn", "zoomOut", "", "alphaShown",
                             "alphaIgnored", "alphaOnly", "", "compareOriginal", "overview"}) {
        if (*name == '\0') {
            view_menu_->addSeparator();
        } else {
            view_menu_->addAction(Action(QString::fromLatin1(name)));
        }
    }
    connect(view_menu_, &QMenu::aboutToShow, this, &MainWindow::RefreshCommandStates);
    // The picture view's popup: the browse menu's actions, then the forced import.
    popup_ = new QMenu(this);
    actions_->Fill(popup_, Actions::PopupMenu().items);
    connect(popup_, &QMenu::aboutToShow, this, &MainWindow::RefreshCommandStates);
}

// Folders come first, then archives. A separator appears only when both lists have entries, and a
// disabled "（无）" entry appears when both are empty. Each entry is disabled while a batch runs, and
// each lambda keeps its own copy of its path.
void MainWindow::FillRecentMenu() {
    recent_menu_->clear();
    const std::filesystem::path& program_dir = ctx_.session.program_dir;
    const QStringList folders = RecentPlaces(program_dir, RecentKind::GameFolder);
    const QStringList archives = RecentPlaces(program_dir, RecentKind::Archive);
    const bool idle = !ctx_.batch_active;
    for (const QString& folder : folders) {
        QAction* action = recent_menu_->addAction(QDir::toNativeSeparators(folder));
        action->setEnabled(idle);
        // Makes the folder the tree's game directory, then AfterCommand updates the enabling and
        // the marks.
        connect(action, &QAction::triggered, this, [this, folder] {
            tree_->UseGameDirectory(PathFromQt(folder));
            AfterCommand();
        });
    }
    if (!folders.isEmpty() && !archives.isEmpty()) recent_menu_->addSeparator();
    for (const QString& archive : archives) {
        QAction* action = recent_menu_->addAction(QDir::toNativeSeparators(archive));
        action->setEnabled(idle);
        connect(action, &QAction::triggered, this,
                [this, archive] { OpenArchiveFile(PathFromQt(archive)); });
    }
    if (folders.isEmpty() && archives.isEmpty())
        recent_menu_->addAction(tr("（无）"))->setEnabled(false);
}

// Nothing opens while a batch runs.
void MainWindow::OpenArchiveFile(const std::filesystem::path& archive) {
    if (ctx_.batch_active) return;
    std::error_code ec;
    const Settings settings = ReadSettings(ctx_.session.program_dir);
    // When the stored settings name an existing game folder, the archive is looked for in the
    // tree, first as the tree stands and then after opening that folder. If found, it is selected
    // there instead of being opened on its own.
    if (settings.file_exists &&
        std::filesystem::is_directory(PathFromUtf8(settings.game_path), ec)) {
        if (tree_->FindItem(archive) == nullptr) tree_->OpenGameDirectory();
        if (QTreeWidgetItem* item = tree_->FindItem(archive)) {
            tree_->setCurrentItem(item);
            AfterCommand();
            return;
        }
    }
    // The current block's pending modification must reach its copy first. If it can't, the current
    // archive stays open and nothing else opens.
    if (!FlushPendingBlock(ctx_)) return;
    // Made absolute here, so a relative path is resolved against the current directory at this
    // moment.
    controller_->OpenArchive(std::filesystem::absolute(archive, ec));
}

#ifdef TAVREL_WITH_MODPACK
// Runs only while no batch runs. With no game directory open, one is opened first. If that still
// leaves none, the pack is not applied, but AfterCommand runs either way.
void MainWindow::OpenPackFile(const std::filesystem::path& pack) {
    if (ctx_.batch_active) return;
    if (tree_->GamePath().empty()) tree_->OpenGameDirectory();
    if (!tree_->GamePath().empty()) packs_->ApplyPackFile(pack);
    AfterCommand();
}
#endif

// Comparing with recorded_archive_ means the frequent RefreshCommandStates calls add an archive to
// the recent list only once per change of the open archive. Reopening an archive after another one
// records it again.
void MainWindow::RememberOpenArchive() {
    const BrowseState& state = ctx_.session.state;
    if (!state.archive_open || state.archive.archive_path == recorded_archive_) return;
    recorded_archive_ = state.archive.archive_path;
    RememberRecentPlace(ctx_.session.program_dir, RecentKind::Archive, PathToQt(recorded_archive_));
}

namespace {

// The one local folder a drag carries; empty for anything else.
QString DroppedFolder(const QMimeData* data) {
    // Needs exactly one URL. Several items, a non-local URL or a plain file all give an empty
    // string.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return {};
    const QUrl url = data->urls().front();
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir() ? url.toLocalFile()
                                                                     : QString();
}

}  // namespace

// Only a single local folder is accepted, so any other drag shows as refused.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFolder(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// The drop's data is checked again, and only a folder goes on to the batch import.
void MainWindow::dropEvent(QDropEvent* event) {
    const QString folder = DroppedFolder(event->mimeData());
    if (folder.isEmpty()) return;
    event->acceptProposedAction();
    controller_->BatchImportFrom(folder);
}

void MainWindow::CreateToolBar() {
    // The title is set in RetranslateUi. QMainWindow's saveState and restoreState tell toolbars
    // apart by their objectName.
    toolbar_ = addToolBar(QString());
    toolbar_->setObjectName(QStringLiteral("standard"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setMovable(true);
    actions_->Fill(toolbar_, Actions::ToolBar());
}

void MainWindow::CreateStatusBar() {
    // Stretch 1 lets the message pane take whatever room the permanent panes on the right leave.
    // Temporary messages from ShowStatusMessage cover it, but they do not cover the permanent
    // panes.
    message_pane_ = new QLabel(this);
    statusBar()->addWidget(message_pane_, 1);

    // Fixed at 128 px with blue text, set through the palette's WindowText role.
    size_pane_ = new QLabel(tr("图片大小"), this);
    size_pane_->setObjectName(QStringLiteral("pane10000"));
    size_pane_->setFixedWidth(kSizePaneWidth);
    size_pane_->setFrameShape(QFrame::StyledPanel);
    size_pane_->setFrameShadow(QFrame::Sunken);
    QPalette blue = size_pane_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    size_pane_->setPalette(blue);
    statusBar()->addPermanentWidget(size_pane_);

    // This window's code never sets text on this pane.
    empty_pane_ = StatusPane(this, "pane10001", 60);
    statusBar()->addPermanentWidget(empty_pane_);
    format_pane_ = StatusPane(this, "formatPane", 90);
    statusBar()->addPermanentWidget(format_pane_);
    pixel_pane_ = StatusPane(this, "pixelPane", 120);
    statusBar()->addPermanentWidget(pixel_pane_);
    // The zoom text is centred in its pane.
    zoom_pane_ = StatusPane(this, "zoomPane", 56);
    zoom_pane_->setAlignment(Qt::AlignCenter);
    statusBar()->addPermanentWidget(zoom_pane_);
}

void MainWindow::CreatePanes() {
    // The panes sit at indexes 0, 1 and 2: tree, view, overview. With stretch factors 0, 1 and 0,
    // only the view grows when the window is resized. Panes can't be dragged down to nothing.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    tree_ = new ArchiveTreePane(ctx_, splitter_);
    view_ = new PictureView(ctx_, splitter_);
    view_->SetContextMenu(popup_);
    splitter_->addWidget(tree_);
    splitter_->addWidget(view_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // The overview must be added before setSizes, so the three sizes 200, 900 and 280 all apply.
    CreateOverview();
    splitter_->setSizes({kTreeWidth, 900, kOverviewWidth});
    setCentralWidget(splitter_);

    // Runs after the tree and view exist, because the controller takes the tree and connects the
    // view's drops.
    CreateController();
    connect(view_, &PictureView::statusMessage, this, &MainWindow::ShowStatusMessage);
    connect(view_, &PictureView::pixelTextChanged, pixel_pane_, &QLabel::setText);
    connect(view_, &PictureView::zoomChanged, this, &MainWindow::RefreshCommandStates);
    // The editor is created after the controller is connected. AfterCommand and
    // RefreshCommandStates both allow for a null editor_.
    editor_ = new EditorLoop(ctx_, this);
#ifdef TAVREL_WITH_MODPACK
    packs_ = new ModPackCommands(ctx_, *tree_, this);
    connect(packs_, &ModPackCommands::statusMessage, this, &MainWindow::ShowStatusMessage);
#endif
    connect(editor_, &EditorLoop::statusMessage, this, &MainWindow::ShowStatusMessage);
    connect(editor_, &EditorLoop::runningChanged, this, &MainWindow::RefreshCommandStates);
    connect(editor_, &EditorLoop::fileImported, this, &MainWindow::AfterCommand);
    // Every change of game directory is added to the recent game folders.
    connect(tree_, &ArchiveTreePane::gameDirectoryChanged, this, [this](const QString& folder) {
        RememberRecentPlace(ctx_.session.program_dir, RecentKind::GameFolder, folder);
    });
    tree_->setFocus();
}

// The controller runs the commands of the actions and of the panes; the view shows what the
// window port asks for.
void MainWindow::CreateController() {
    // Connect hooks the controller to the shared actions. About and Exit are handled by the window
    // itself. About is passed on as a signal, and Exit goes through close(), so closeEvent's
    // checks still apply.
    controller_ = new ArchiveController(ctx_, *tree_, this);
    controller_->Connect(*actions_);
    connect(actions_->Get(Command::About), &QAction::triggered, this, &MainWindow::aboutRequested);
    connect(actions_->Get(Command::Exit), &QAction::triggered, this, &QWidget::close);
    connect(controller_, &ArchiveController::stateChanged, this, &MainWindow::AfterCommand);
    connect(controller_, &ArchiveController::statusMessage, this, &MainWindow::ShowStatusMessage);
    // The port tells the window when the title changes and tells the view when to repaint or
    // resize its scroll area.
    QtUiPort& port = controller_->Port();
    connect(&port, &QtUiPort::titleChanged, this, &MainWindow::ShowTitle);
    connect(&port, &QtUiPort::viewInvalidated, view_, &PictureView::Invalidate);
    connect(&port, &QtUiPort::scrollExtentChanged, view_, &PictureView::SetScrollExtent);
    connect(view_, &PictureView::fileDropped, controller_, &ArchiveController::ImportFile);
    connect(view_, &PictureView::folderDropped, controller_, &ArchiveController::BatchImportFrom);
}

void MainWindow::ShowStatusMessage(const QString& text) {
    statusBar()->showMessage(text, kStatusMessageMs);
}

// Index 2 in the splitter with no stretch, hidden to begin with. Navigating in the overview ends
// in AfterCommand like any other command.
void MainWindow::CreateOverview() {
    overview_ = new OverviewPanel(ctx_, splitter_);
    splitter_->addWidget(overview_);
    splitter_->setStretchFactor(2, 0);
    overview_->hide();
    connect(overview_, &OverviewPanel::navigated, this, &MainWindow::AfterCommand);
}

// The check is set first, so the action matches even when the visibility is already right and the
// method returns early on the next line.
void MainWindow::ShowOverview(bool on, bool remember) {
    Action(QStringLiteral("overview"))->setChecked(on);
    if (overview_->isHidden() != on) return;
    if (on) {
        QList<int> sizes = splitter_->sizes();
        // Example: sizes {200, 900, 0} give room = min(280, 450) = 280, and the splitter becomes
        // {200, 620, 280}. Nothing is resized when the overview is already at least 140 px wide.
        if (sizes.size() == 3 && sizes[2] < kOverviewWidth / 2) {
            const int room = std::min(kOverviewWidth, sizes[1] / 2);
            sizes[1] -= room;
            sizes[2] = room;
            splitter_->setSizes(sizes);
        }
    }
    overview_->setVisible(on);
    // Refreshed as it appears, so it never shows stale thumbnails.
    if (on) overview_->Refresh();
    if (remember) {
        WriteDesktopSetting(ctx_.session.program_dir, kOverviewKey,
                            on ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// Rebuilds every text from its source through tr. It runs once at construction and again on each
// LanguageChange.
void MainWindow::RetranslateUi() {
    actions_->Retranslate();
    for (auto& [menu, title] : menu_titles_) menu->setTitle(Actions::Title(title));
    popup_->setTitle(Actions::Title(Actions::PopupMenu().title));
    language_menu_->setTitle(tr("语言(&L)"));
    recent_menu_->setTitle(tr("最近打开(&J)"));
    view_menu_->setTitle(tr("视图(&W)"));
    // Labels of the window's own actions. Each status tip repeats its label without the mnemonic.
    const std::pair<const char*, QString> texts[] = {
        {"zoomFit", tr("适应窗口(&F)")},
        {"zoom100", tr("实际大小 100%(&A)")},
        {"zoomIn", tr("放大(&I)")},
        {"zoomOut", tr("缩小(&O)")},
        {"alphaShown", tr("显示透明度（棋盘格背景）(&S)")},
        {"alphaIgnored", tr("忽略透明度(&G)")},
        {"alphaOnly", tr("仅显示透明度（灰度）(&M)")},
        {"prevPictureBlock", tr("上一个有图片的数据块(&B)")},
        {"nextPictureBlock", tr("下一个有图片的数据块(&N)")},
        {"editExternal", tr("用外部编辑器编辑(&D)")},
        {"stopExternalEdit", tr("停止外部编辑(&T)")},
        {"overview", tr("缩略图(&T)")},
        {"compareOriginal", tr("对比原版(&C)")},
#ifdef TAVREL_WITH_MODPACK
        {"exportPack", tr("导出模组包…")},
        {"applyPack", tr("应用模组包…")},
        {"revertOriginal", tr("还原为原版")},
#endif
    };
    for (const auto& [name, text] : texts) {
        QAction* action = Action(QString::fromLatin1(name));
        action->setText(text);
        action->setStatusTip(ButtonToolTip(text));
    }
    // The key is held, not pressed: it is named after the tab, where a menu shows a key.
    QAction* compare = Action(QStringLiteral("compareOriginal"));
    // The label is rebuilt from tr on each call, so the tab suffix is never added twice. Text
    // after a tab shows in a menu's key column.
    compare->setText(compare->text() + QLatin1Char('\t') + tr("按住空格"));
    compare->setStatusTip(tr("按住空格键（或勾选本项）时，显示已修改帧的原版图片"));
    Action(QStringLiteral("nextPictureBlock"))
        ->setStatusTip(tr("跳至后面第一个含有图片的数据块，跳过没有图片的数据块"));
    Action(QStringLiteral("prevPictureBlock"))
        ->setStatusTip(tr("跳至前面第一个含有图片的数据块，跳过没有图片的数据块"));
    toolbar_->setWindowTitle(tr("标准"));
    message_pane_->setText(tr("就绪"));
    // Ends with the title and a refresh because the title and the size pane hold core texts
    // translated at display time.
    ShowTitle();
    RefreshCommandStates();
}

void MainWindow::changeEvent(QEvent* event) {
    // A LanguageChange that arrives before CreatePanes has run is skipped. The constructor calls
    // RetranslateUi itself once everything exists.
    if (event->type() == QEvent::LanguageChange && view_ != nullptr) RetranslateUi();
    QMainWindow::changeEvent(event);
}

// Looks in the shared Actions first, then among the window's own actions. Returns nullptr when
// neither has the name.
QAction* MainWindow::Action(const QString& name) const {
    if (QAction* action = actions_->Find(name)) return action;
    auto it = desktop_actions_.find(name);
    return it == desktop_actions_.end() ? nullptr : it->second;
}

// After every command: the enabling, the title's mark, the tree's highlight and
// its pending marks follow the new state.
void MainWindow::AfterCommand() {
    // The null checks let this run while the editor or overview is not yet created.
    if (editor_) editor_->FollowOpenArchive();
    RefreshCommandStates();
    tree_->FollowOpenArchive();
    tree_->RefreshPendingMarks();
    if (overview_) overview_->Refresh();
}

void MainWindow::ShowTitle() {
    // Falls back to kAppTitle when there is no controller or the core title is empty. For example,
    // an open archive with save_enabled set shows the title followed by " *".
    const std::string& core = controller_ ? controller_->Port().CoreTitle() : std::string();
    QString title = TranslateCoreText(core.empty() ? std::string(kAppTitle) : core);
    const BrowseState& state = ctx_.session.state;
    if (state.archive_open && state.save_enabled) title += QStringLiteral(" *");
    // The title is only set when it differs, so repeated refreshes don't reset it.
    if (windowTitle() != title) setWindowTitle(title);
}

void MainWindow::RefreshCommandStates() {
    const ShellFlags flags = ctx_.Flags();
    actions_->Refresh(ctx_.session.state, flags);
    // Both directions follow NextBlock's enabling rule.
    const bool blocks = CommandEnabled(Command::NextBlock, ctx_.session.state, flags);
    Action(QStringLiteral("nextPictureBlock"))->setEnabled(blocks);
    Action(QStringLiteral("prevPictureBlock"))->setEnabled(blocks);
    Action(QStringLiteral("editExternal"))
        ->setEnabled(CommandEnabled(Command::Import, ctx_.session.state, flags));
    Action(QStringLiteral("stopExternalEdit"))->setEnabled(editor_ && editor_->Running());
    QAction* compare = Action(QStringLiteral("compareOriginal"));
    // Comparing needs an open archive with a picture shown and no batch running. Unchecking here
    // emits toggled, so the view drops the comparison as well.
    const bool comparable =
        !ctx_.batch_active && ctx_.session.state.archive_open && ctx_.session.display.picture_shown;
    if (!comparable) compare->setChecked(false);
    compare->setEnabled(comparable);
#ifdef TAVREL_WITH_MODPACK
    const bool game = !ctx_.batch_active && !tree_->GamePath().empty();
    Action(QStringLiteral("exportPack"))->setEnabled(game);
    Action(QStringLiteral("applyPack"))->setEnabled(game);
    Action(QStringLiteral("revertOriginal"))
        ->setEnabled(game && ctx_.session.state.archive_open && ctx_.session.state.block_count > 0);
#endif
    // The language can't be changed while a batch runs.
    for (const char* name : {"languageZh", "languageEn"})
        Action(QString::fromLatin1(name))->setEnabled(!ctx_.batch_active);

    QString size_text = TranslateCoreText(ctx_.session.display.size_text);
    if (size_pane_->text() != size_text) size_pane_->setText(size_text);
    QString format = view_->FrameFormatText();
    if (format_pane_->text() != format) format_pane_->setText(format);
    // Four significant digits: a zoom of 1.0 gives "100 %", 0.125 gives "12.5 %" and 1/3 gives
    // "33.33 %".
    QString zoom = QString::number(view_->Zoom() * 100, 'g', 4) + QStringLiteral(" %");
    if (zoom_pane_->text() != zoom) zoom_pane_->setText(zoom);
    ShowTitle();
    if (!ctx_.batch_active) tree_->FollowOpenArchive();
    if (overview_) overview_->Refresh(false);
    RememberOpenArchive();
    // closeEvent sets close_after_batch_ while a batch runs. The first refresh after the batch
    // ends schedules close through a zero-delay timer, so it runs from the event loop after this
    // refresh returns, and closeEvent's checks run again.
    if (close_after_batch_ && !ctx_.batch_active) {
        close_after_batch_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (ctx_.batch_active) controller_->Batches().CancelPending();  // one not started just goes
    if (ctx_.batch_active) {
        // The worker owns the block while it runs: ask an export to stop and leave once the
        // batch has ended (an import runs on to the end of its rebuild).
        if (ProgressDialog* progress = controller_->Batches().Progress()) progress->reject();
        // RefreshCommandStates closes the window once the batch is over.
        close_after_batch_ = true;
        event->ignore();
        return;
    }
    // A modification that cannot reach its temporary copy keeps the window open (the message
    // says why); Save or Restore settle it.
    if (!FlushPendingBlock(ctx_)) {
        event->ignore();
        return;
    }
    // The placement is saved only when the window really closes.
    SaveWindowPlacement(ctx_.session.program_dir, *this, *splitter_);
    event->accept();
}

}  // namespace tavrel::shell
