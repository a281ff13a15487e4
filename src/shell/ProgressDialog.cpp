/*
 * Runs one batch on a worker thread while this modeless dialog only reports on it. Open records
 * the mode and shows the dialog. Start begins the batch, or finishes at once when BeginBatch
 * fails, and then creates the worker. The worker's progress arrives as queued calls to
 * ShowProgress, and its messages run on the user-interface thread while the worker waits.
 * OnWorkerFinished joins the thread, hands the report to the shared batch state, calls EndBatch
 * and closes the dialog. The destructor handles a dialog that goes away mid-batch: it sets
 * closing_ so the queued calls do nothing, then waits for the worker itself.
 */
#include "ProgressDialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "BatchFeedback.h"
#include "CoreText.h"
#include "DialogProvider.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "UiThreadCall.h"

namespace tavrel::shell {

ProgressDialog::ProgressDialog(ShellContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setModal(false);
    auto* label = new QLabel(tr("当前进度："), this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("progressText"));
    bar_ = new QProgressBar(this);
    bar_->setTextVisible(false);
    // A placeholder range until the first progress report sets the batch's own maximum.
    bar_->setRange(0, 100);
    bar_->setValue(0);
    start_ = new QPushButton(tr("开始"), this);
    start_->setDefault(true);
    abort_ = new QPushButton(tr("中止"), this);
    connect(start_, &QPushButton::clicked, this, &ProgressDialog::Start);
    connect(abort_, &QPushButton::clicked, this, &ProgressDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1, 1, 3);
    layout->addWidget(bar_, 1, 0, 1, 4);
    layout->addWidget(start_, 2, 0);
    // The empty stretching column 2 pushes 开始 to the left edge and 中止 to the right.
    layout->setColumnStretch(2, 1);
    layout->addWidget(abort_, 2, 3);
    setMinimumWidth(480);
}

ProgressDialog::~ProgressDialog() {
    // Without a worker there is nothing to stop or wait for.
    if (!worker_) return;
    // The batch may be waiting for a message to be shown: keep serving it until it ends.
    closing_ = true;
    stop_.request_stop();
    while (!worker_done_) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker_->wait();
    ReleaseImportHold(ctx_.batch);
    ctx_.session.state.batch_running = false;
    ctx_.batch.running = false;
}

void ProgressDialog::Open(BatchMode mode) {
    ctx_.batch.mode = mode;
    // A stop_source cannot be reset, so each Open gets a fresh one; otherwise a stop asked in an
    // earlier export would cancel this batch before it starts.
    stop_ = std::stop_source();
    text_->clear();
    abort_->setEnabled(false);
    start_->setEnabled(true);
    show();
    // Centred on the main window's frame, or on the screen when the dialog has no parent.
    QRect area =
        parentWidget() ? parentWidget()->window()->frameGeometry() : screen()->availableGeometry();
    move(area.center() - rect().center());
}

void ProgressDialog::Start() {
    // started_ stays set after a failed BeginBatch, so pressing 开始 again never starts a second
    // batch.
    if (worker_ || started_) return;
    const BatchMode mode = ctx_.batch.mode;
    request_ = StartRequest(ctx_.session, ctx_.batch, mode);
    start_->setEnabled(false);
    started_ = true;
    if (!BeginBatch(ctx_.session, mode)) {
        // The pending change could not be written (its message was shown): no batch.
        ReleaseImportHold(ctx_.batch);
        ctx_.session.display_held = false;
        done(QDialog::Accepted);
        hide();
        emit batchFinished();
        return;
    }
    // Only an export can be aborted, which matches reject.
    if (mode == BatchMode::Export) abort_->setEnabled(true);
    ctx_.batch.running = true;
    BatchObserver observer;
    // The progress is captured by value and the call is queued, so the worker never waits for a
    // repaint.
    observer.progress = [this](const BatchProgress& progress) {
        QMetaObject::invokeMethod(
            this, [this, progress] { ShowProgress(progress); }, Qt::QueuedConnection);
    };
    observer.message = [this](const BatchMessage& message) {
        // Capturing by reference works here because the call blocks until the message box closes,
        // so `message` outlives the lambda.
        RunOnUiThreadBlocking(this, [&] { ShowMessage(message); });
    };
    worker_.reset(QThread::create([this, observer, stop = stop_.get_token()] {
        report_ = RunBatch(request_, ctx_.session, observer, stop);
        // Set after report_ is written. The destructor polls it from the user-interface thread,
        // which is why it is atomic.
        worker_done_ = true;
        QMetaObject::invokeMethod(
            this, [this] { OnWorkerFinished(); }, Qt::QueuedConnection);
    }));
    worker_->start();
}

// Escape, or 中止. A batch import is not stopped from here: once its frames go in, its
// rebuild is the one step that makes them the archive.
void ProgressDialog::reject() {
    // Overriding reject keeps QDialog from closing on Escape. In import mode nothing happens.
    if (ctx_.batch.mode == BatchMode::Export) stop_.request_stop();
}

void ProgressDialog::ShowProgress(const BatchProgress& progress) {
    if (closing_) return;
    const QString text = TranslateCoreText(progress.text);
    // The signal fires only when the translated text really changes, not on every bar step.
    if (text != text_->text()) {
        text_->setText(text);
        emit progressTextChanged(text_->text());
    }
    bar_->setRange(0, progress.maximum);
    bar_->setValue(progress.position);
}

void ProgressDialog::ShowMessage(const BatchMessage& message) {
    const QString shown = TranslateCoreText(message.text) + RefusalDetail(ctx_, message);
    // Counted, so a caller can tell whether the batch showed any message box.
    ++ctx_.messages_shown;
    ctx_.dialogs.Message(window(), shown, TranslateCoreText(kDefaultCaption));
}

void ProgressDialog::OnWorkerFinished() {
    if (closing_) return;
    if (worker_) {
        // Joins the thread, which has already passed its last statement, before report_ is read.
        worker_->wait();
        worker_.reset();
    }
    ctx_.batch.report = report_;
    // Released before the import opens the archive again, which then looks for copies left.
    ReleaseImportHold(ctx_.batch);
    EndBatch(ctx_.session, ctx_.batch.mode, ctx_.batch.report);
    ctx_.batch.running = false;
    done(QDialog::Accepted);
    hide();
    emit batchFinished();
}

}  // namespace tavrel::shell
