/*
 * Decides for each command whether it may run now. A running batch first holds off every command
 * except About and Exit; after that, each command depends on one browse-state or shell flag.
 */
#include "CommandRules.h"

namespace tavrel::shell {

bool HeldOffWhileBatchRuns(Command command) {
    return command != Command::About && command != Command::Exit;
}

bool CommandEnabled(Command command, const BrowseState& state, const ShellFlags& shell) {
    if (shell.batch_running && HeldOffWhileBatchRuns(command)) return false;
    switch (command) {
        case Command::Open:
        case Command::About:
        case Command::Exit:
            // Open, About and Exit need no state.
            return true;
        case Command::ChangeGameDir:
            // Change game directory needs a game directory that was already accepted in this run.
            return shell.game_path_known;
        case Command::NextBlock:
        case Command::PrevBlock:
        case Command::FirstBlock:
        case Command::LastBlock:
        case Command::GoToBlock:
        case Command::BatchImport:
        case Command::BatchExport:
            return state.archive_open;
        // Go to frame asks for a frame number, so it needs frames.
        case Command::Import:
        case Command::Export:
        case Command::PrevFrame:
        case Command::NextFrame:
        case Command::GoToFrame:
            return state.frames_available;
        case Command::Save:
            return state.save_enabled;
        case Command::Restore:
            return state.restore_enabled;
        case Command::ForceImport:
            return state.portrait_import_enabled;
    }
    // Reached only for a value outside the enumerators, and such a command is disabled.
    return false;
}

}  // namespace tavrel::shell
