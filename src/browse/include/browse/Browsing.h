#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Result.h"
#include "browse/Session.h"

// The operations on the browsing state, each run on the user-interface thread.
namespace tavrel {

class AtomicWriteGroup;

// Opening, closing and loading.
void CloseSelectedArchive(Session& s);
// Uses s.state.archive.archive_path / archive_name. A modified block of the archive shown so
// far is written to its temporary copy first; when that fails the message is shown, the
// previous archive stays open and the selection fields are set back to it.
void OpenSelectedArchive(Session& s);
// Loads s.state.current_block. A temporary copy that exists but cannot be read is reported
// and the archive's own block is shown instead; the copy is left where it is.
void LoadBlock(Session& s);
// Save and Restore enabled exactly when the open archive has temporary copies (never while
// busy or in a read-only session).
void UpdateCopyCommands(Session& s);
void RefreshTitle(Session& s);
std::string DebugCode(const BrowseState& state);
void ShowCurrentFrame(Session& s);

// True while a batch runs or a rebuild is under way: commands that would change the browsing
// state (navigation, import, export, Save, Restore, another archive, Open or Change game
// directory, another batch) must not run. The shell's enabling rules read it.
bool CommandsHeldOff(const Session& s);

// An archive that can be browsed but never saved (ArchiveIndex::rewritable false): shows why
// and returns true, and the command that would change it stops. False otherwise.
bool RefuseChangeOfReadOnlyArchive(Session& s);

// Navigation.
// Writes a modified current block to its temporary copy. The tree stays usable either way
// (it is serialized without being changed): after success it is no longer marked modified;
// after a failure it stays modified in memory, the message is shown and false is returned,
// and the caller must not replace the tree (the navigation is cancelled). A copy that exists
// but was not the one the tree was read from (it could not be read) is never written over.
[[nodiscard]] bool FlushModifiedBlock(Session& s);
// The same without a message: fails with the reason, to follow the caller's text. With a
// `group` the copy is put in place when the group is committed.
Result<void> WriteModifiedBlock(Session& s, AtomicWriteGroup* group = nullptr);
// Called by the shell before Open or Change game directory and at exit: a pending
// modification reaches its temporary copy. False (message shown) when it could not be
// written, or (nothing done) while a batch owns the tree; the caller should then not go on.
[[nodiscard]] bool FlushBeforeLeaving(Session& s);
void NextBlock(Session& s);
void PrevBlock(Session& s);
void FirstBlock(Session& s);
void LastBlock(Session& s);
void GoToBlock(Session& s);
void NextFrame(Session& s);
void PrevFrame(Session& s);
void GoToFrame(Session& s);
// The nearest block after (before) the current one that holds frames, skipping blocks
// without any: the pending change is written first, as for NextBlock. False, with nothing
// written or loaded, when there is no such block or the command is held off.
bool NextBlockWithFrames(Session& s);
bool PrevBlockWithFrames(Session& s);
// atoi reading of at most 31 characters with saturation, then unsigned clamping to 1..bound.
std::uint32_t ClampNumberText(const std::string& text, std::uint32_t bound);
std::optional<std::uint32_t> AskNumber(Session& s, std::uint32_t bound);
// atoi as the C library reads it, saturating at the 32-bit limits.
std::int32_t AtoiSaturating(const std::string& text);

// What an import did to its frame. Unchanged: the picture gave back the frame's entry byte
// for byte (every block equal to its stored decode), so the frame, the block's modified flag
// and Save stay as they were.
enum class ImportOutcome { Refused, Unchanged, Replaced };

// Which picture sizes an import takes.
enum class SizeRule {
    SameAsFrame,    // the picture must have the frame's width and height (Import, batch)
    AnyPowerOfTwo,  // any size whose sides are powers of two up to 32768 (portrait import)
};

// The checks of an import before any file is read: nothing while commands are held off, the
// forced portrait import (AnyPowerOfTwo) only where it is enabled, a frame that is no picture
// is reported, a read-only archive refused (with its message). A window asks for the file
// only when they pass.
bool CanImportPicture(Session& s, SizeRule rule);
// Imports the picture file `path` (BMP, PNG or DDS, chosen by the caller) into the current
// frame under `rule` with the session's encoder options, after CanImportPicture. SameAsFrame
// is Import; AnyPowerOfTwo the forced portrait import of blocks 33-37 of a 49-block archive
// (with LOGOUT on the replaced frame is also dumped to PortraitDumpPath). Every failure shows
// its text. Unchanged: the file gave back the frame's entry byte for byte, so nothing changed.
ImportOutcome ImportPicture(Session& s, const std::filesystem::path& path, SizeRule rule);
// Single-picture export, Save and Restore.
void ExportPicture(Session& s);
void SaveArchive(Session& s);
void RestoreArchive(Session& s);

// program_dir/facetemp/"%.5d"/"%.5d.data" of block and frame.
std::filesystem::path PortraitDumpPath(const std::filesystem::path& program_dir,
                                       std::uint32_t block, std::uint32_t frame);

}  // namespace tavrel
