#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "CommandRules.h"
#include "browse/Browsing.h"

class QWidget;

namespace tavrel::shell {

class Actions;
class ArchiveTreePane;
class BatchCommands;
class QtUiPort;
struct ShellContext;

// Runs the commands on the session: each command's action is connected to one slot here,
// which checks the command's rule, runs it and then tells the windows that the state may
// have changed (stateChanged) and, where it went through, how (statusMessage). Owns the
// session's window port and the batch commands.
class ArchiveController : public QObject {
    Q_OBJECT
public:
    // `tree` chooses the game directory; `window` is the parent of the dialogs.
    ArchiveController(ShellContext& ctx, ArchiveTreePane& tree, QWidget* window);
    ~ArchiveController() override;

    // Connects each archive command's action to its slot.
    void Connect(const Actions& actions);
    bool Enabled(Command command) const;
    QtUiPort& Port() const { return *port_; }
    BatchCommands& Batches() const { return *batches_; }

public slots:
    void Open();
    void ChangeGameDirectory();
    void NextBlock();
    void PrevBlock();
    void FirstBlock();
    void LastBlock();
    void GoToBlock();
    void NextFrame();
    void PrevFrame();
    void GoToFrame();
    void Import();
    void ForceImport();
    void Export();
    void Save();
    void Restore();
    void BatchImport();
    void BatchExport();
    // The next (previous) block that holds pictures; blocks without any are skipped.
    void NextBlockWithPictures();
    void PrevBlockWithPictures();
    // A picture file given from outside (dropped, saved by an outside editor) imported into
    // the current frame as Import does, without a dialog.
    void ImportFile(const QString& path);
    // The batch import dialog with `folder` filled in.
    void BatchImportFrom(const QString& folder);
    // Opens the archive file `path` in place of the open one (the pending block must already
    // be written); CloseArchive closes it.
    void OpenArchive(const std::filesystem::path& path);
    void CloseArchive();

signals:
    void stateChanged();                      // refresh enabling, title, status and marks
    void statusMessage(const QString& text);  // how a command went, for the status bar

private:
    // Runs `run` when `command` may run now, then signals the change.
    template <typename Run>
    void RunCommand(Command command, Run run);
    QString ArchiveName() const;
    // Import (SameAsFrame) or the forced portrait import (AnyPowerOfTwo): the open dialog for
    // a picture file, then the import; remembers the file's folder when it was read.
    void RunImport(SizeRule rule);
    // The open dialog for BMP, PNG and DDS files, in the folder last used for imports.
    std::optional<QString> AskOpenPicture() const;

    ShellContext& ctx_;
    ArchiveTreePane& tree_;
    QWidget* window_;
    std::unique_ptr<QtUiPort> port_;
    BatchCommands* batches_ = nullptr;
};

}  // namespace tavrel::shell
