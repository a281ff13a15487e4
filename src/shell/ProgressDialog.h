#pragma once

#include <QDialog>
#include <QThread>
#include <atomic>
#include <memory>
#include <stop_token>

#include "batch/BatchState.h"
#include "batch/RunBatch.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavrel::shell {

struct ShellContext;

// The modeless batch progress dialog: "当前进度：" with the progress text, the bar, "开始"
// (begins the batch and runs it on a thread of its own) and "中止" (asks an export to stop; it
// never closes the dialog). The dialog only observes the batch: its progress arrives as queued
// calls, and its messages are shown while the batch waits for them. When the batch ends the
// dialog shows the session again (EndBatch), closes, and batchFinished follows.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    ProgressDialog(ShellContext& ctx, QWidget* parent = nullptr);
    ~ProgressDialog() override;  // stops a batch still running and waits for it

    // Records the mode, makes the request, shows the dialog.
    void Open(BatchMode mode);
    void Start();            // "开始"
    void reject() override;  // "中止", Escape: asks an export to stop, nothing else
    bool WorkerStarted() const { return worker_ != nullptr; }
    bool Started() const { return started_; }  // "开始" was pressed, the batch ran or runs

    QPushButton* StartButton() const { return start_; }
    QPushButton* AbortButton() const { return abort_; }
    QProgressBar* Bar() const { return bar_; }
    QLabel* ProgressText() const { return text_; }

signals:
    void batchFinished();
    void progressTextChanged(const QString& text);

private:
    void ShowProgress(const BatchProgress& progress);  // user-interface thread
    void ShowMessage(const BatchMessage& message);     // user-interface thread
    void OnWorkerFinished();

    ShellContext& ctx_;
    QPushButton* start_;
    QPushButton* abort_;
    QProgressBar* bar_;
    QLabel* text_;
    BatchRequest request_;
    BatchReport report_;     // the batch's, until the worker has ended
    std::stop_source stop_;  // "中止": asked before the start, it stops the batch at once
    std::atomic<bool> worker_done_{false};
    bool closing_ = false;  // the dialog goes while the batch runs: nothing more is shown
    std::unique_ptr<QThread> worker_;  // last: waited for before the rest goes
    bool started_ = false;
};

}  // namespace tavrel::shell
