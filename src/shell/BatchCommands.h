#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "batch/BatchState.h"

class QWidget;

namespace tavrel::shell {

class ProgressDialog;
struct ShellContext;

// Batch import and batch export as the window runs them: the batch's dialog, then its
// progress dialog, which runs the batch; at the end the summary in a box and in the status
// bar. From the moment the progress dialog opens until it has closed the batch holds the
// other commands off (ShellContext::batch_active).
class BatchCommands : public QObject {
    Q_OBJECT
public:
    BatchCommands(ShellContext& ctx, QWidget* window, QObject* parent = nullptr);
    ~BatchCommands() override;

    // The batch import dialog (with `folder` filled in when given), the batch export dialog.
    void RunImport(const QString& folder = {});
    void RunExport();
    // Drops a batch whose progress dialog is open but not started; false when it runs.
    bool CancelPending();
    ProgressDialog* Progress() const { return progress_.get(); }

signals:
    void stateChanged();
    void statusMessage(const QString& text);

private:
    void OpenProgressDialog(BatchMode mode);
    void OnBatchFinished();
    void RememberBatchFolder();

    ShellContext& ctx_;
    QWidget* window_;
    std::unique_ptr<ProgressDialog> progress_;
};

}  // namespace tavrel::shell
