#pragma once

#include <QObject>
#include <filesystem>
#include <memory>
#include <optional>

#include "QtDialogProvider.h"
#include "batch/BatchState.h"
#include "browse/Session.h"

namespace tavrel::shell {

class MainWindow;
struct ShellContext;
enum class Language;

// The application object: owns the one browsing session and batch state, builds and shows
// the main window (title "Tavrel 1.0    by Kelvane"), shows the About box. Nothing is read
// from the settings file at start; leaving writes a pending block to its temporary copy.
class TavrelApplication : public QObject {
    Q_OBJECT
public:
    // `dialogs` replaces the real dialogs (tests); nullptr uses them.
    explicit TavrelApplication(std::filesystem::path program_dir,
                               DialogProvider* dialogs = nullptr);
    ~TavrelApplication() override;

    // Builds and shows the main window in the language remembered in Tavrel.ini, or in
    // `language` for this run only.
    bool Start(std::optional<Language> language = std::nullopt);
    int Finish();
    void OnAppAbout();

    // Runs Open with the game directory of Tavrel.ini when that names a folder, then selects
    // `archive` in the tree (or opens it directly when the tree does not list it).
    void OpenArchiveAtStart(const std::filesystem::path& archive);
#ifdef TAVREL_WITH_MODPACK
    // Opens the game directory (Tavrel.ini's, or one the user picks) and offers to apply the
    // mod pack `pack` to it, after showing its plan.
    void OpenPackAtStart(const std::filesystem::path& pack);
#endif

    MainWindow* MainFrame() const { return frame_.get(); }
    Session& GetSession() { return session_; }
    BatchState& Batch() { return batch_; }
    ShellContext& Context() { return *ctx_; }

private:
    QtDialogProvider real_dialogs_;
    Session session_;
    BatchState batch_;
    std::unique_ptr<ShellContext> ctx_;
    std::unique_ptr<MainWindow> frame_;
};

}  // namespace tavrel::shell
