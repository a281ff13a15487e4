/*
 * Drives a batch from its parameter dialog to its summary. RunImport and RunExport first write the
 * pending block, then run the batch's dialog. On OK, OpenProgressDialog creates the progress
 * dialog, sets ctx.batch_active and clears the refused-file list before opening it. The dialog's
 * batchFinished signal comes back queued to OnBatchFinished, which destroys the dialog, clears
 * batch_active and reports only a batch that started. CancelPending lets the window drop a
 * progress dialog whose worker has not begun.
 */
#include "BatchCommands.h"

#include <QDir>
#include <QLineEdit>

#include "BatchExportDialog.h"
#include "BatchFeedback.h"
#include "BatchImportDialog.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "ProgressDialog.h"
#include "ShellContext.h"
#include "ShellText.h"

namespace tavrel::shell {

BatchCommands::BatchCommands(ShellContext& ctx, QWidget* window, QObject* parent)
    : QObject(parent), ctx_(ctx), window_(window) {}

BatchCommands::~BatchCommands() { progress_.reset(); }

void BatchCommands::RunImport(const QString& folder) {
    // A pending block that cannot be written stops the command before any dialog opens.
    if (!FlushPendingBlock(ctx_)) return;
    BatchImportDialog dialog(ctx_, window_);  // holds busy: the tree refuses other archives now
    if (!folder.isEmpty()) dialog.FolderField()->setText(QDir::toNativeSeparators(folder));
    if (ctx_.dialogs.Exec(dialog) == QDialog::Accepted) {
        OpenProgressDialog(BatchMode::Import);
    } else {
        // Cancel releases the hold that the import dialog's constructor took; an accepted import
        // keeps it while the progress dialog opens.
        ReleaseImportHold(ctx_.batch);
    }
}

void BatchCommands::RunExport() {
    if (!FlushPendingBlock(ctx_)) return;
    BatchExportDialog dialog(ctx_, window_);
    if (ctx_.dialogs.Exec(dialog) == QDialog::Accepted) OpenProgressDialog(BatchMode::Export);
}

void BatchCommands::OpenProgressDialog(BatchMode mode) {
    progress_ = std::make_unique<ProgressDialog>(ctx_, window_);
    // Queued, so the reset in OnBatchFinished destroys the progress dialog only after the code
    // that emitted the signal has returned to the event loop.
    connect(progress_.get(), &ProgressDialog::batchFinished, this, &BatchCommands::OnBatchFinished,
            Qt::QueuedConnection);
    ctx_.batch_active = true;
    // RefusalDetail fills this list during the run and BatchSummary reads it at the end, so each
    // batch starts with it empty.
    ctx_.refused_files.clear();
    progress_->Open(mode);
}

// After a batch that ran: its summary in a box and in the status bar.
void BatchCommands::OnBatchFinished() {
    // Started is read before the reset destroys the dialog. A dialog closed without starting gets
    // only the state change: no folder, status line or box.
    const bool ran = progress_ && progress_->Started();
    progress_.reset();
    ctx_.batch_active = false;
    emit stateChanged();
    if (!ran) return;
    RememberBatchFolder();
    emit statusMessage(BatchStatusLine(ctx_));
    ctx_.dialogs.Information(window_, BatchSummary(ctx_), ToQt(kDefaultCaption));
}

// The batch's folder is offered again only when the batch read or wrote a file there.
void BatchCommands::RememberBatchFolder() {
    const BatchState& batch = ctx_.batch;
    const bool export_mode = batch.mode == BatchMode::Export;
    // Example: an import with 3 frames replaced and 2 unchanged counts 5 files, so its folder is
    // remembered. An export with 0 frames done counts 0 and returns.
    const std::uint32_t files =
        batch.report.frames_done + (export_mode ? 0 : batch.report.frames_unchanged);
    if (files == 0) return;
    RememberFolder(ctx_.session.program_dir,
                   export_mode ? FolderKind::BatchExport : FolderKind::BatchImport,
                   ToQt(batch.picture_dir));
}

bool BatchCommands::CancelPending() {
    if (!progress_) return true;
    // A started worker cannot be dropped here; the caller has to wait for batchFinished.
    if (progress_->WorkerStarted()) return false;
    ReleaseImportHold(ctx_.batch);
    // This is a direct call, so the progress dialog is gone and batch_active is false when
    // CancelPending returns.
    OnBatchFinished();
    return true;
}

}  // namespace tavrel::shell
