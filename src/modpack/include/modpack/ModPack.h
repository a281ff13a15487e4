#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Result.h"
#include "modpack/PackManifest.h"

// Mod packs: a modder's changed frames in one small file, applied to another player's game
// folder and taken back again, without ever losing the game's own pictures.
namespace tavrel {

// pack: every frame under `res` whose stored entry differs from its original. The originals
// are the archive's kept originals (originals/ under the program directory), or with
// `against` the same archive below that untouched game folder.
struct PackRequest {
    std::filesystem::path res;
    std::filesystem::path out;
    std::filesystem::path against;  // empty: the kept originals
    std::filesystem::path program_dir;
    std::string title;
    std::string author;
    bool with_originals = false;  // the original entries travel in the pack too
};

struct PackReport {
    std::size_t frames = 0;
    std::size_t archives = 0;
    std::vector<std::string> notes;  // archives passed over, and why
};

// Writes the pack to `out` (in one step). Fails when nothing differs or nothing can be read.
Result<PackReport> MakePack(const PackRequest& request);

// What apply or unapply does (or would do) to one frame of the pack.
enum class FrameAction {
    Replace,          // apply: the frame holds the original and takes the pack's picture
    AlreadyApplied,   // apply: the frame holds the pack's picture already
    Conflict,         // apply: the frame holds something else (see reason); left
    Forced,           // apply --force: a conflict replaced all the same
    Restore,          // unapply: the frame holds the pack's picture and gets its original back
    AlreadyOriginal,  // unapply: the frame holds its original already
    Left,             // unapply: the frame was changed since, or no original is at hand
    NotChosen,        // a frame that would change but the request did not choose; left
};
const char* FrameActionName(FrameAction action);

// Why a frame is a Conflict, Forced or Left, for a window to say in its own words.
enum class FrameProblem {
    None,
    AnotherPicture,  // the frame holds neither the original nor the pack's picture
    GameUpdate,      // the same, and the archive was replaced since its originals were kept
    DifferentSize,   // the frame's size or pixel class is not the pack's
    UnsavedCopies,   // the archive has unsaved temporary copies of its own
    ChangedSince,    // unapply: the frame was changed after the pack was applied
    NoOriginal,      // unapply: no original is kept and the pack does not carry it
};

struct FrameOutcome {
    PackFrame frame;
    FrameAction action = FrameAction::Conflict;
    std::string reason;  // for Conflict, Forced and Left
    FrameProblem problem = FrameProblem::None;
};

// A frame of a pack by the place it goes to.
struct PackFrameKey {
    std::string archive;
    std::uint32_t block = 0;
    std::uint32_t frame = 0;
    auto operator<=>(const PackFrameKey&) const = default;
};
PackFrameKey KeyOf(const PackFrame& frame);

struct ApplyRequest {
    std::filesystem::path pack;
    std::filesystem::path res;
    std::filesystem::path program_dir;
    bool dry_run = false;  // plan only: nothing is written
    bool force = false;    // apply: conflicts are replaced too (of `chosen`, when given)
    // Only these frames change; the others that would are NotChosen, and conflicts among them
    // are not forced. nullopt: every frame of the pack.
    std::optional<std::set<PackFrameKey>> chosen;
    // Told after each frame of the run that writes (of a dry run: of the plan), with the
    // frames done and their total, on the thread running the operation. It may be empty.
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct ApplyReport {
    std::vector<FrameOutcome> frames;
    std::vector<std::string> saved;  // archives saved (relative names)
    bool Refused() const;            // some frame was a Conflict or Left
};

// Every frame of the pack and every file it names is checked before anything is written (a
// hostile or damaged pack fails whole, naming the entry, with nothing changed). Then each
// archive with frames to change gets them in its block copies and is saved once, keeping its
// originals. An archive with temporary copies of its own is left (its frames Conflict).
Result<ApplyReport> ApplyPack(const ApplyRequest& request);
// Frames that hold the pack's picture get their original back (the kept originals, else the
// pack's own); each archive concerned is saved once.
Result<ApplyReport> UnapplyPack(const ApplyRequest& request);

}  // namespace tavrel
