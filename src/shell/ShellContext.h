#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

#include "CommandRules.h"
#include "batch/BatchState.h"
#include "browse/Browsing.h"
#include "browse/Session.h"

namespace tavrel::shell {

class DialogProvider;

// What the windows of one application share: the browsing session and batch state, the
// dialog provider and the state of the shell's commands. The windows themselves talk by
// signals and slots.
struct ShellContext {
    Session& session;
    BatchState& batch;
    DialogProvider& dialogs;

    bool game_path_known = false;  // set once Open accepted a game directory, never cleared
    bool batch_active = false;     // a progress dialog is open (from OK until it closes)

    // Feedback: message boxes shown so far (a command that showed none went through), the
    // file the last single export was written to, the files the running batch refused.
    int messages_shown = 0;
    QString last_export;
    QStringList refused_files;

    // A batch holds browsing off from the moment its progress dialog opens (the range is
    // computed then) until the dialog has closed; the browsing layer adds its own guard.
    ShellFlags Flags() const { return {game_path_known, batch_active || CommandsHeldOff(session)}; }
};

// Writes a modified current block to its temporary copy before the in-memory tree is
// replaced (another archive, another game directory, a batch, leaving the program).
// False when the caller must not go on: the copy could not be written (the browsing layer
// has shown why), or a batch owns the tree.
bool FlushPendingBlock(ShellContext& ctx);

}  // namespace tavrel::shell
