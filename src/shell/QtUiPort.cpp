/*
 * Carries the browsing and batch layer's requests to the window. Each method wraps its work in
 * RunOnUiThread, which hands the lambda to RunOnUiThreadBlocking. The lambdas capture locals by
 * reference, so callers must not return before the work ends, and the results, such as a chosen
 * path or typed text, are copied out afterwards. The two save dialogs share SuggestedExportPath,
 * and they record in ctx_.last_export the file the export will write.
 */
#include "QtUiPort.h"

#include <QDir>

#include "BatchFeedback.h"
#include "CoreText.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "GoToDialog.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "UiThreadCall.h"
#include "batch/BatchState.h"

namespace tavrel::shell {
namespace {

// Converts a dialog's optional QString to a native path, keeping nullopt.
std::optional<std::filesystem::path> ToPath(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return PathFromQt(*text);
}

}  // namespace

QtUiPort::QtUiPort(QWidget* window, ShellContext& ctx, QObject* parent)
    : QObject(parent), window_(window), ctx_(ctx) {}

void QtUiPort::ShowMessage(const std::string& text, const std::string& caption) {
    RunOnUiThread([&] {
        QString shown = TranslateCoreText(text);
        ++ctx_.messages_shown;
        ctx_.dialogs.Message(window_, shown, TranslateCoreText(caption));
    });
}

void QtUiPort::SetTitle(const std::string& title) {
    RunOnUiThread([&] {
        // Stored untranslated so the window can translate it again, for example after a language
        // change.
        core_title_ = title;
        emit titleChanged();
    });
}

void QtUiPort::InvalidateView() {
    RunOnUiThread([&] { emit viewInvalidated(); });
}

void QtUiPort::SetScrollExtent(int width, int height) {
    RunOnUiThread([&] { emit scrollExtentChanged(QSize(width, height)); });
}

QString QtUiPort::SuggestedExportPath() const {
    const BrowseState& st = ctx_.session.state;
    QString name = ToQt(BatchFileName("", st.current_block, st.current_frame));
    // A separator left at the front from the empty folder argument is dropped, so QDir::filePath
    // treats the name as relative. For example "/00003_00012.bmp" becomes "00003_00012.bmp".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))) name.remove(0, 1);
    QString folder = RememberedFolder(ctx_.session.program_dir, FolderKind::ExportBitmap);
    // With no remembered folder only the bare name is proposed, and SafeDialogStart decides which
    // folder the dialog opens in.
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

std::optional<std::filesystem::path> QtUiPort::AskSaveBitmap() {
    std::optional<QString> chosen;
    RunOnUiThread([&] {
        chosen = ctx_.dialogs.SaveBitmap(window_, SuggestedExportPath());
        if (chosen) {
            // Its folder is remembered by the command once the file was written.
            ctx_.last_export =
                PathToQt(WithPictureExtension(PathFromQt(*chosen), PictureFileFormat::Bmp));
        }
    });
    return ToPath(chosen);
}

std::optional<UiPort::SavePictureChoice> QtUiPort::AskSavePicture() {
    std::optional<std::pair<QString, PictureFileFormat>> chosen;
    RunOnUiThread([&] {
        chosen = ctx_.dialogs.SavePicture(window_, SuggestedExportPath());
        if (chosen) {
            // The file the export writes (its folder is remembered once it was written): the name
            // with the chosen format's extension.
            ctx_.last_export =
                PathToQt(WithPictureExtension(PathFromQt(chosen->first), chosen->second));
        }
    });
    // The path is converted outside the UI-thread lambda, after `chosen` has been filled in.
    if (!chosen) return std::nullopt;
    return SavePictureChoice{PathFromQt(chosen->first), chosen->second};
}

std::optional<std::string> QtUiPort::AskNumberText() {
    std::optional<std::string> typed;
    RunOnUiThread([&] {
        GoToDialog dialog(window_);
        if (ctx_.dialogs.Exec(dialog) == QDialog::Accepted)
            typed = ToUtf8(GoToDialog::ResultText());
    });
    return typed;
}

std::optional<std::filesystem::path> QtUiPort::BrowseFolder(const std::string& title) {
    std::optional<QString> chosen;
    RunOnUiThread([&] { chosen = ctx_.dialogs.Folder(window_, TranslateCoreText(title)); });
    return ToPath(chosen);
}

void QtUiPort::RunOnUiThread(const std::function<void()>& task) {
    // Every UiPort call passes through here, so each one waits until its work on the
    // user-interface thread is done.
    RunOnUiThreadBlocking(this, task);
}

}  // namespace tavrel::shell
