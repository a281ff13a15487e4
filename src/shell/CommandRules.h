#pragma once

#include "batch/BatchState.h"
#include "browse/Session.h"

// The commands of the menus, keys, toolbar and popup menu, and whether each may run now.
// Every way in (menu, toolbar, key, popup) triggers the same action, so a command has the
// same effect wherever it was asked for.
namespace tavrel::shell {

enum class Command {
    Open,           // 打开
    ChangeGameDir,  // 更改游戏路径
    Exit,
    Import,
    Export,
    Save,
    Restore,
    PrevBlock,
    NextBlock,
    FirstBlock,
    LastBlock,
    GoToBlock,
    PrevFrame,
    NextFrame,
    GoToFrame,
    BatchImport,
    BatchExport,
    About,
    ForceImport,  // picture view popup only
};

struct ShellFlags {
    bool game_path_known = false;  // an Open accepted a game directory in this run
    bool batch_running = false;    // a batch's progress dialog is open
};

bool CommandEnabled(Command command, const BrowseState& state, const ShellFlags& shell);

// Commands that would change the browsing state under a running batch worker.
bool HeldOffWhileBatchRuns(Command command);

}  // namespace tavrel::shell
