/*
 * Runs the window's three mod pack commands: writing a pack from the game folder, applying a pack
 * after the user reviews its plan, and putting the open archive's kept originals back. The core
 * call of each command runs inside WithArchiveLetGo, which saves a modified block first, closes
 * the archive, runs the work, and then reopens the archive at the block and frame it was on.
 * Applying makes two passes over one ApplyRequest. A dry run builds the plan shown in
 * ApplyPackDialog, and the real apply then runs on a worker thread behind a modal progress dialog.
 * Failures end in a message box, and successes in an information box or a status message.
 */
#include "ModPackCommands.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <exception>
#include <memory>

#include "ApplyPackDialog.h"
#include "ArchiveTreePane.h"
#include "CoreText.h"
#include "DialogProvider.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "browse/Browsing.h"
#include "browse/SaveOperation.h"
#include "modpack/ModPack.h"
#include "modpack/PackPreview.h"
#include "modpack/RevertOriginals.h"

namespace tavrel::shell {
namespace {

// Packs are ZIP files. The window proposes the name ".tavmod", which the Windows installer
// opens with this program; ".zip" stays with the user's ZIP tool.
QString PackFilter() { return ModPackCommands::tr("模组包 (*.tavmod *.zip);;所有文件 (*)"); }

}  // namespace

ModPackCommands::ModPackCommands(ShellContext& ctx, ArchiveTreePane& tree, QWidget* window)
    : QObject(window), ctx_(ctx), tree_(tree), window_(window) {}

void ModPackCommands::WithArchiveLetGo(const std::function<void()>& work) {
    Session& s = ctx_.session;
    // If the modified block cannot be written, the work never runs and the archive stays open, so
    // the caller's result keeps its initial error.
    if (!FlushModifiedBlock(s)) return;
    // Only an archive that is open with at least one block is reopened afterwards. The block and
    // frame are captured before the close so that the reopen lands on the same place.
    const bool was_open = s.state.archive_open && s.state.block_count > 0;
    const std::uint32_t block = s.state.current_block;
    const std::uint32_t frame = s.state.current_frame;
    CloseArchive(s.state.archive);
    work();
    if (was_open) ReopenAt(s, block, frame);
}

void ModPackCommands::ExportPack() {
    // Without a game folder there is nothing to pack.
    if (tree_.GamePath().empty()) return;
    const auto out = ctx_.dialogs.SaveFile(window_, PackFilter(), QStringLiteral("mod.tavmod"));
    if (!out) return;
    // Starts as an error so that the error path is taken when the flush fails and MakePack never
    // runs.
    Result<PackReport> made = MakeError("");
    WithArchiveLetGo([&] {
        made = MakePack(
            {tree_.GamePath(), PathFromQt(*out), {}, ctx_.session.program_dir, {}, {}, false});
    });
    const QString caption = ToQt(kDefaultCaption);
    if (!made) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(made)), caption);
        return;
    }
    ctx_.dialogs.Information(
        window_, tr("模组包已写出：%1 帧，%2 个资源文件。").arg(made->frames).arg(made->archives),
        caption);
    emit statusMessage(tr("模组包已写出：%1").arg(*out));
}

void ModPackCommands::ApplyPack() {
    if (tree_.GamePath().empty()) return;
    const auto pack = ctx_.dialogs.OpenFile(window_, PackFilter());
    if (pack) ApplyPackFile(PathFromQt(*pack));
}

void ModPackCommands::ApplyPackFile(const std::filesystem::path& pack) {
    if (tree_.GamePath().empty()) return;
    const QString caption = ToQt(kDefaultCaption);
    ApplyRequest request;
    request.pack = pack;
    request.res = tree_.GamePath();
    request.program_dir = ctx_.session.program_dir;
    // The first pass is a dry run, and its report is the plan the dialog shows.
    request.dry_run = true;
    Result<ApplyReport> plan = MakeError("");
    Result<ApplyReport> applied = MakeError("");
    bool accepted = false;
    // The archives stay let go from the plan to the end of the apply: the dialog reads the
    // frames' pictures while it is open.
    WithArchiveLetGo([&] {
        plan = tavrel::ApplyPack(request);
        if (!plan) return;
        {
            auto preview = PackPreview::Open(request.pack, request.res, request.program_dir);
            // A preview that cannot be opened is passed as null, and the dialog still shows the
            // plan.
            ApplyPackDialog dialog(*plan, preview ? preview->get() : nullptr, window_);
            // Cancelling leaves accepted false, so the code after the lambda returns quietly.
            if (ctx_.dialogs.Exec(dialog) != QDialog::Accepted) return;
            request.force = dialog.ForcesConflicts();
            request.chosen = dialog.Chosen();
        }  // the preview lets its archives go before they are written
        accepted = true;
        // The same request, now holding the user's choices, is run for real.
        request.dry_run = false;
        applied = ApplyWithProgress(request);
    });
    // A failed plan (including a failed flush) reports the plan's error. An accepted plan whose
    // apply failed reports the apply's error.
    if (!plan || (accepted && !applied)) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(plan ? applied : plan)), caption);
        return;
    }
    if (!accepted) return;
    // The applied frames become pending changes, so the tree's marks are redrawn.
    tree_.RefreshPendingMarks();
    ctx_.dialogs.Information(window_, ApplySummary(*applied), caption);
}

// The apply runs on a thread of its own while a modal progress dialog follows it, so the
// window keeps painting; its frames' count comes back through queued calls.
Result<ApplyReport> ModPackCommands::ApplyWithProgress(ApplyRequest request) {
    // A range of 0 to 0 shows a busy indicator until the first progress report sets the maximum.
    QProgressDialog progress(tr("正在应用模组包…"), QString(), 0, 0, window_);
    progress.setObjectName(QStringLiteral("applyProgress"));
    progress.setWindowTitle(tr("应用模组包"));
    progress.setWindowModality(Qt::ApplicationModal);
    // Without a cancel button the apply cannot be stopped part way.
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(0);
    // Auto close and auto reset are off so that reaching the maximum neither hides nor resets the
    // dialog before progressShown reads its values.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();
    QProgressDialog* shown = &progress;
    // The callback is called on the worker thread. It only posts the update to the dialog's
    // thread, where setMaximum and setValue run.
    request.progress = [shown](std::size_t done, std::size_t total) {
        QMetaObject::invokeMethod(
            shown,
            [shown, done, total] {
                shown->setMaximum(static_cast<int>(total));
                shown->setValue(static_cast<int>(done));
            },
            Qt::QueuedConnection);
    };
    Result<ApplyReport> applied = MakeError("");
    // The lambda writes applied by reference, and it is read only after wait. Exceptions are
    // caught so that none leaves the thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            applied = tavrel::ApplyPack(request);
        } catch (const std::exception& e) {
            applied = MakeError(std::string("the pack could not be applied: ") + e.what());
        }
    }));
    // The local loop keeps the window painting and delivers the queued progress calls until the
    // thread's finished signal quits it.
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The thread has fully ended before applied is read and the QThread is destroyed.
    worker->wait();
    // Reports the last maximum and value the dialog reached.
    emit progressShown(progress.maximum(), progress.value());
    return applied;
}

void ModPackCommands::RevertToOriginal() {
    Session& s = ctx_.session;
    // Only an open archive has originals to put back.
    if (!s.state.archive_open) return;
    Result<RevertReport> reverted = MakeError("");
    WithArchiveLetGo([&] {
        reverted = RevertOriginals({s.state.archive.archive_path, s.program_dir, {}, {}});
    });
    if (!reverted) {
        ctx_.dialogs.Message(window_, ToQt(ErrorText(reverted)), ToQt(kDefaultCaption));
        return;
    }
    // The reverted blocks become pending changes until Save, so the tree's marks are redrawn.
    tree_.RefreshPendingMarks();
    emit statusMessage(
        tr("已还原为原版的数据块：%1 个（保存后生效）").arg(reverted->blocks.size()));
}

}  // namespace tavrel::shell
