// The main window's own desktop actions: zoom, the alpha modes, the blocks with pictures,
// the outside editor, the comparison with the original, the mod packs, the overview and the
// languages. Each is a named QAction of the window with its key where it has one.
#include <QActionGroup>

#include "ArchiveController.h"
#include "DesktopSettings.h"
#include "EditorLoop.h"
#include "HoldKey.h"
#include "Language.h"
#include "MainWindow.h"
#ifdef TAVREL_WITH_MODPACK
#include "ModPackCommands.h"
#endif
#include "PictureView.h"
#include "ShellContext.h"

namespace tavrel::shell {
namespace {

// Desktop setting that holds the alpha mode's name as AlphaModeName gives it.
constexpr const char* kAlphaKey = "AlphaMode";

// Ignored, and any value the switch does not list, gives "ignored", which RestoreAlphaMode reads
// back as Ignored.
QString AlphaModeName(AlphaMode mode) {
    switch (mode) {
        case AlphaMode::Shown:
            return QStringLiteral("shown");
        case AlphaMode::Only:
            return QStringLiteral("only");
        case AlphaMode::Ignored:
            break;
    }
    return QStringLiteral("ignored");
}

}  // namespace

// The action is owned by the window and added to it. With WindowShortcut, its key works whichever
// child has the focus, even when the action sits in no open menu. The map entry lets Action find
// it by name, and an empty key sets no shortcut.
QAction* MainWindow::AddDesktopAction(const QString& name, const QKeySequence& key) {
    auto* action = new QAction(this);
    action->setObjectName(name);
    if (!key.isEmpty()) action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    desktop_actions_[name] = action;
    return action;
}

// Additions of the desktop: zoom, the alpha modes, the blocks with pictures, the language.
void MainWindow::CreateDesktopActions() {
    connect(AddDesktopAction(QStringLiteral("zoomFit"), QKeySequence(QStringLiteral("Ctrl+F"))),
            &QAction::triggered, this, [this] { view_->ZoomToFit(); });
    connect(AddDesktopAction(QStringLiteral("zoom100"), QKeySequence(QStringLiteral("Ctrl+0"))),
            &QAction::triggered, this, [this] { view_->SetZoom(1.0); });
    QAction* zoom_in = AddDesktopAction(QStringLiteral("zoomIn"), QKeySequence());
    // Two keys: Ctrl+= works without Shift on keyboards where + shares the = key.
    zoom_in->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    connect(zoom_in, &QAction::triggered, this, [this] { view_->ZoomIn(); });
    connect(AddDesktopAction(QStringLiteral("zoomOut"), QKeySequence(QStringLiteral("Ctrl+-"))),
            &QAction::triggered, this, [this] { view_->ZoomOut(); });

    // A QActionGroup is exclusive by default, so checking one mode unchecks the others. Ignored
    // starts checked, matching the view's default mode.
    alpha_group_ = new QActionGroup(this);
    const std::pair<const char*, AlphaMode> modes[] = {{"alphaShown", AlphaMode::Shown},
                                                       {"alphaIgnored", AlphaMode::Ignored},
                                                       {"alphaOnly", AlphaMode::Only}};
    for (const auto& [name, mode] : modes) {
        QAction* action = AddDesktopAction(QString::fromLatin1(name), QKeySequence());
        action->setCheckable(true);
        action->setChecked(mode == AlphaMode::Ignored);
        alpha_group_->addAction(action);
        AlphaMode chosen = mode;
        // Only the user's choice is written to the settings. RestoreAlphaMode calls SetAlphaMode
        // without writing.
        connect(action, &QAction::triggered, this, [this, chosen] {
            SetAlphaMode(chosen);
            WriteDesktopSetting(ctx_.session.program_dir, kAlphaKey, AlphaModeName(chosen));
        });
    }

    connect(AddDesktopAction(QStringLiteral("nextPictureBlock"),
                             QKeySequence(QStringLiteral("Ctrl+Shift+X"))),
            &QAction::triggered, this, [this] { controller_->NextBlockWithPictures(); });
    connect(AddDesktopAction(QStringLiteral("prevPictureBlock"),
                             QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
            &QAction::triggered, this, [this] { controller_->PrevBlockWithPictures(); });

    connect(AddDesktopAction(QStringLiteral("editExternal"),
                             QKeySequence(QStringLiteral("Ctrl+Shift+E"))),
            &QAction::triggered, this, [this] {
                // The editor starts only while Import is allowed. The refresh afterwards enables
                // "stopExternalEdit" once the editor runs.
                if (controller_->Enabled(Command::Import)) editor_->Start();
                RefreshCommandStates();
            });
    connect(AddDesktopAction(QStringLiteral("stopExternalEdit"), QKeySequence()),
            &QAction::triggered, this, [this] {
                editor_->Stop();
                RefreshCommandStates();
            });

    // Held with Space, or checked in the menu: the original picture of a changed frame.
    QAction* compare = AddDesktopAction(QStringLiteral("compareOriginal"), QKeySequence());
    compare->setCheckable(true);
    // toggled, not triggered, so a check from HoldKey or the unchecking in RefreshCommandStates
    // reaches the view too.
    connect(compare, &QAction::toggled, this, [this](bool on) { view_->SetCompareOriginal(on); });
    // Parented to the window, which owns it. Space held anywhere in the window checks
    // compareOriginal.
    new HoldKey(Qt::Key_Space, compare, this);

#ifdef TAVREL_WITH_MODPACK
    const std::pair<const char*, void (ModPackCommands::*)()> pack_commands[] = {
        {"exportPack", &ModPackCommands::ExportPack},
        {"applyPack", &ModPackCommands::ApplyPack},
        {"revertOriginal", &ModPackCommands::RevertToOriginal}};
    for (const auto& [name, run] : pack_commands) {
        // Each entry keeps a member pointer that is called on packs_. No pack command runs during
        // a batch, but AfterCommand runs either way.
        auto method = run;
        connect(AddDesktopAction(QString::fromLatin1(name), QKeySequence()), &QAction::triggered,
                this, [this, method] {
                    if (!ctx_.batch_active) (packs_->*method)();
                    AfterCommand();
                });
    }
#endif

    QAction* overview =
        AddDesktopAction(QStringLiteral("overview"), QKeySequence(QStringLiteral("Ctrl+T")));
    overview->setCheckable(true);
    // triggered carries the new check state. ShowOverview remembers it in the settings by default.
    connect(overview, &QAction::triggered, this, [this](bool on) { ShowOverview(on); });

    auto* languages = new QActionGroup(this);
    const std::pair<const char*, Language> choices[] = {{"languageZh", Language::Chinese},
                                                        {"languageEn", Language::English}};
    for (const auto& [name, language] : choices) {
        QAction* action = AddDesktopAction(QString::fromLatin1(name), QKeySequence());
        action->setCheckable(true);
        // Starts checked for the language applied before the window was built; Chinese when none
        // was applied.
        action->setChecked(language == CurrentLanguage());
        // Each language is named in its own words, so it can be found from the other one.
        action->setText(language == Language::English ? QStringLiteral("English")
                                                      : QStringLiteral("中文(简体)"));
        languages->addAction(action);
        Language chosen = language;
        connect(action, &QAction::triggered, this, [this, chosen] { ChooseLanguage(chosen); });
    }
}

void MainWindow::RestoreAlphaMode() {
    const QString alpha = ReadDesktopSetting(ctx_.session.program_dir, kAlphaKey);
    // An empty or unknown setting matches no mode and leaves Ignored checked.
    for (AlphaMode mode : {AlphaMode::Shown, AlphaMode::Ignored, AlphaMode::Only}) {
        if (alpha == AlphaModeName(mode)) SetAlphaMode(mode);
    }
}

void MainWindow::SetAlphaMode(AlphaMode mode) {
    view_->SetAlphaMode(mode);
    const char* name = mode == AlphaMode::Shown  ? "alphaShown"
                       : mode == AlphaMode::Only ? "alphaOnly"
                                                 : "alphaIgnored";
    // Checking one action of the exclusive group unchecks the others, so the menu matches the view
    // even when the mode comes from the settings.
    Action(QString::fromLatin1(name))->setChecked(true);
}

void MainWindow::ChooseLanguage(Language language) {
    // The language is stored first, then applied. ApplyLanguage delivers LanguageChange before it
    // returns, so RetranslateUi has already run before the check is set. The check is set
    // explicitly because this public method can be called without a menu click.
    StoreLanguage(ctx_.session.program_dir, language);
    ApplyLanguage(language);
    const char* name = language == Language::English ? "languageEn" : "languageZh";
    Action(QString::fromLatin1(name))->setChecked(true);
}

}  // namespace tavrel::shell
