/*
 * Owns the session, batch state and shell context, and drives the main window's lifetime. The
 * constructor points the context at either the injected dialogs or the real ones. Start must run
 * before OnAppAbout or either At-start call, because those use frame_. Finish and the destructor
 * tear the window down before the codec or the archive goes.
 */
#include "TavrelApplication.h"

#include <QApplication>
#include <system_error>

#include "AboutDialog.h"
#include "ArchiveTreePane.h"
#include "Language.h"
#include "MainWindow.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "StartPicture.h"
#include "base/Utf8Path.h"
#include "browse/SettingsFile.h"

namespace tavrel::shell {

TavrelApplication::TavrelApplication(std::filesystem::path program_dir, DialogProvider* dialogs) {
    session_.program_dir = std::move(program_dir);
    // The context keeps references to session_ and batch_, so it is built after them. A null
    // `dialogs` falls back to real_dialogs_.
    ctx_ = std::make_unique<ShellContext>(
        session_, batch_, dialogs ? *dialogs : static_cast<DialogProvider&>(real_dialogs_));
}

// The archive's file and its lock go with the application object, so a later one in the
// same process (a restart in the tests) can open the archive again.
TavrelApplication::~TavrelApplication() {
    // The window goes first, so nothing in it still uses the archive when the archive is closed.
    frame_.reset();
    CloseArchive(session_.state.archive);
}

bool TavrelApplication::Start(std::optional<Language> language) {
    QApplication::setApplicationName(QStringLiteral("Tavrel"));
    // An explicit language wins for this run; otherwise the one stored under program_dir is read.
    ApplyLanguage(language.value_or(StoredLanguage(session_.program_dir)));
    QApplication::setWindowIcon(MakeAppIcon());
    frame_ = std::make_unique<MainWindow>(*ctx_);
    connect(frame_.get(), &MainWindow::aboutRequested, this, &TavrelApplication::OnAppAbout);
    frame_->show();
    frame_->ShowTitle();
    frame_->update();
    return true;
}

int TavrelApplication::Finish() {
    frame_.reset();
    session_.codec.reset();
    return 0;
}

void TavrelApplication::OnAppAbout() {
    AboutDialog about(frame_.get());
    ctx_->dialogs.Exec(about);
}

void TavrelApplication::OpenArchiveAtStart(const std::filesystem::path& archive) {
    frame_->OpenArchiveFile(archive);
}

#ifdef TAVREL_WITH_MODPACK
void TavrelApplication::OpenPackAtStart(const std::filesystem::path& pack) {
    frame_->OpenPackFile(pack);
}
#endif

}  // namespace tavrel::shell
