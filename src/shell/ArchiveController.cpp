/*
 * Connects each archive command's action to a slot that checks the command's rule against the
 * session state, runs it, and then emits stateChanged. The constructor installs the controller's
 * window port into the shared session, makes sure a codec is loaded, and routes the tree pane's
 * open and close requests here. Export, Save and Restore compare the shared message counter before
 * and after running: no new message means success, and only then is a status message emitted.
 * Batch commands are handed to a BatchCommands object that this controller owns and deletes before
 * its port.
 */
#include "ArchiveController.h"

#include <QAction>
#include <QWidget>

#include "Actions.h"
#include "ArchiveTreePane.h"
#include "BatchCommands.h"
#include "DesktopSettings.h"
#include "DialogProvider.h"
#include "QtUiPort.h"
#include "ShellContext.h"
#include "ShellText.h"
#include "base/Utf8Path.h"
#include "browse/Browsing.h"

namespace tavrel::shell {

ArchiveController::ArchiveController(ShellContext& ctx, ArchiveTreePane& tree, QWidget* window)
    : QObject(window),
      ctx_(ctx),
      tree_(tree),
      window_(window),
      port_(std::make_unique<QtUiPort>(window, ctx)) {
    Session& s = ctx_.session;
    // The session then points at a port owned by this controller; the destructor clears the
    // pointer again.
    s.ui = port_.get();
    s.display.size_text.clear();
    s.display.picture_shown = false;
    // The codec is loaded only when the session has none.
    if (!s.codec) s.codec = LoadLwCodec(s.program_dir);
    FreeBlockTree(s.state.tree);
    batches_ = new BatchCommands(ctx_, window_, this);
    connect(batches_, &BatchCommands::stateChanged, this, &ArchiveController::stateChanged);
    connect(batches_, &BatchCommands::statusMessage, this, &ArchiveController::statusMessage);
    connect(&tree_, &ArchiveTreePane::archiveSelected, this, &ArchiveController::OpenArchive);
    connect(&tree_, &ArchiveTreePane::closeRequested, this, &ArchiveController::CloseArchive);
}

ArchiveController::~ArchiveController() {
    delete batches_;  // ends a running worker while the port is still here
    batches_ = nullptr;
    // If another port has been installed since, it is left in place.
    if (ctx_.session.ui == port_.get()) ctx_.session.ui = nullptr;
}

// Pairs each command with its slot. Every call adds connections, so calling this twice would run
// each slot twice per trigger.
void ArchiveController::Connect(const Actions& actions) {
    const std::pair<Command, void (ArchiveController::*)()> runs[] = {
        {Command::Open, &ArchiveController::Open},
        {Command::ChangeGameDir, &ArchiveController::ChangeGameDirectory},
        {Command::NextBlock, &ArchiveController::NextBlock},
        {Command::PrevBlock, &ArchiveController::PrevBlock},
        {Command::FirstBlock, &ArchiveController::FirstBlock},
        {Command::LastBlock, &ArchiveController::LastBlock},
        {Command::GoToBlock, &ArchiveController::GoToBlock},
        {Command::NextFrame, &ArchiveController::NextFrame},
        {Command::PrevFrame, &ArchiveController::PrevFrame},
        {Command::GoToFrame, &ArchiveController::GoToFrame},
        {Command::Import, &ArchiveController::Import},
        {Command::ForceImport, &ArchiveController::ForceImport},
        {Command::Export, &ArchiveController::Export},
        {Command::Save, &ArchiveController::Save},
        {Command::Restore, &ArchiveController::Restore},
        {Command::BatchImport, &ArchiveController::BatchImport},
        {Command::BatchExport, &ArchiveController::BatchExport},
    };
    for (const auto& [command, run] : runs)
        connect(actions.Get(command), &QAction::triggered, this, run);
}

bool ArchiveController::Enabled(Command command) const {
    return CommandEnabled(command, ctx_.session.state, ctx_.Flags());
}

template <typename Run>
void ArchiveController::RunCommand(Command command, Run run) {
    if (Enabled(command)) run(ctx_.session);
    // Emitted even when the rule refused the command, so enabling and status are refreshed either
    // way.
    emit stateChanged();
}

void ArchiveController::Open() {
    RunCommand(Command::Open, [this](Session&) { tree_.OpenGameDirectory(); });
}

void ArchiveController::ChangeGameDirectory() {
    RunCommand(Command::ChangeGameDir, [this](Session&) { tree_.ChangeGameDirectory(); });
}

// The navigation functions take a Session& and are passed straight to RunCommand, which calls them
// with ctx_.session.
void ArchiveController::NextBlock() { RunCommand(Command::NextBlock, tavrel::NextBlock); }
void ArchiveController::PrevBlock() { RunCommand(Command::PrevBlock, tavrel::PrevBlock); }
void ArchiveController::FirstBlock() { RunCommand(Command::FirstBlock, tavrel::FirstBlock); }
void ArchiveController::LastBlock() { RunCommand(Command::LastBlock, tavrel::LastBlock); }
void ArchiveController::GoToBlock() { RunCommand(Command::GoToBlock, tavrel::GoToBlock); }
void ArchiveController::NextFrame() { RunCommand(Command::NextFrame, tavrel::NextFrame); }
void ArchiveController::PrevFrame() { RunCommand(Command::PrevFrame, tavrel::PrevFrame); }
void ArchiveController::GoToFrame() { RunCommand(Command::GoToFrame, tavrel::GoToFrame); }

void ArchiveController::Import() {
    RunCommand(Command::Import, [this](Session&) { RunImport(SizeRule::SameAsFrame); });
}

void ArchiveController::ForceImport() {
    RunCommand(Command::ForceImport, [this](Session&) { RunImport(SizeRule::AnyPowerOfTwo); });
}

// The next open dialog starts in the folder of a file that was read, not of one that failed.
void ArchiveController::RunImport(SizeRule rule) {
    Session& s = ctx_.session;
    // Checked before the file dialog, so the user is not asked for a file that could not be
    // imported.
    if (!CanImportPicture(s, rule)) return;
    const std::optional<QString> file = AskOpenPicture();
    if (!file) return;
    if (ImportPicture(s, PathFromQt(*file), rule) != ImportOutcome::Refused)
        RememberFolder(s.program_dir, FolderKind::ImportBitmap, *file);
}

std::optional<QString> ArchiveController::AskOpenPicture() const {
    const QString start = RememberedFolder(ctx_.session.program_dir, FolderKind::ImportBitmap);
    return ctx_.dialogs.OpenPicture(window_, start);
}

QString ArchiveController::ArchiveName() const {
    return ToQt(ctx_.session.state.archive.archive_name);
}

// Save, Export and Restore say in the status bar that they went through; a failure has
// shown its own message instead.
void ArchiveController::Export() {
    RunCommand(Command::Export, [this](Session& s) {
        const int shown = ctx_.messages_shown;
        // Cleared first so a path left over from an earlier export is not reported as this one.
        ctx_.last_export.clear();
        ExportPicture(s);
        if (ctx_.messages_shown != shown || ctx_.last_export.isEmpty()) return;
        RememberFolder(s.program_dir, FolderKind::ExportBitmap, ctx_.last_export);
        emit statusMessage(tr("图片已导出到 %1").arg(ctx_.last_export));
    });
}

void ArchiveController::Save() {
    RunCommand(Command::Save, [this](Session& s) {
        const int shown = ctx_.messages_shown;
        SaveArchive(s);
        // Success is inferred from three facts: no new message, the archive still open, and
        // nothing left to save.
        if (ctx_.messages_shown == shown && s.state.archive_open && !s.state.save_enabled)
            emit statusMessage(tr("已保存 %1，修改已写入资源文件").arg(ArchiveName()));
    });
}

void ArchiveController::Restore() {
    RunCommand(Command::Restore, [this](Session& s) {
        const int shown = ctx_.messages_shown;
        RestoreArchive(s);
        if (ctx_.messages_shown == shown && s.state.archive_open)
            emit statusMessage(tr("已还原 %1 的全部修改").arg(ArchiveName()));
    });
}

void ArchiveController::BatchImport() {
    RunCommand(Command::BatchImport, [this](Session&) { batches_->RunImport(); });
}

void ArchiveController::BatchExport() {
    RunCommand(Command::BatchExport, [this](Session&) { batches_->RunExport(); });
}

void ArchiveController::BatchImportFrom(const QString& folder) {
    // Captures folder by reference, which holds because RunCommand calls the lambda before
    // returning.
    RunCommand(Command::BatchImport, [&](Session&) { batches_->RunImport(folder); });
}

void ArchiveController::NextBlockWithPictures() {
    // Uses NextBlock's rule; when no later block has frames, the user is told so in the status bar
    // instead.
    RunCommand(Command::NextBlock, [this](Session& s) {
        if (!NextBlockWithFrames(s)) emit statusMessage(tr("后面没有含图片的数据块"));
    });
}

void ArchiveController::PrevBlockWithPictures() {
    RunCommand(Command::PrevBlock, [this](Session& s) {
        if (!PrevBlockWithFrames(s)) emit statusMessage(tr("前面没有含图片的数据块"));
    });
}

void ArchiveController::ImportFile(const QString& path) {
    // Uses the Import rule and SizeRule::SameAsFrame. No dialog opens and no folder is remembered.
    RunCommand(Command::Import,
               [&](Session& s) { ImportPicture(s, PathFromQt(path), SizeRule::SameAsFrame); });
}

void ArchiveController::OpenArchive(const std::filesystem::path& path) {
    Session& s = ctx_.session;
    // The name and path must be set before OpenSelectedArchive, which opens from them. No command
    // rule is checked here.
    s.state.archive.archive_name = PathToUtf8(path.filename());
    s.state.archive.archive_path = path;
    OpenSelectedArchive(s);
    emit stateChanged();
}

void ArchiveController::CloseArchive() {
    CloseSelectedArchive(ctx_.session);
    emit stateChanged();
}

}  // namespace tavrel::shell
