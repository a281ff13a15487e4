#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "archive/ArchiveIndex.h"
#include "archive/LwCodec.h"
#include "archive/ResourceTree.h"
#include "browse/UiPort.h"
#include "texture/Picture.h"
#include "texture/TextureEncoder.h"

// The browsing state of the one open archive and everything the browsing operations share.
namespace tavrel {

inline constexpr const char* kAppTitle = "Tavrel 1.0    by Kelvane";

struct BrowseState {
    ArchiveIndex archive;
    BlockTree tree;
    std::uint32_t block_count = 0;
    std::uint32_t current_block = 0;
    std::uint32_t frame_count = 0;
    std::uint32_t current_frame = 0;
    std::atomic<bool> has_frames{false};
    std::atomic<bool> archive_open{false};
    std::atomic<bool> frames_available{false};
    std::atomic<bool> save_enabled{false};
    std::atomic<bool> restore_enabled{false};
    std::atomic<bool> portrait_import_enabled{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> show_start_picture{true};
    // Set while a batch (import or export) runs on its worker thread: the commands that
    // would change the browsing state under the worker are held off (CommandsHeldOff).
    std::atomic<bool> batch_running{false};

    // Where `tree` was loaded from (tree_block 0: nothing loaded). A pending modification is
    // written to the copy of exactly that block of exactly that archive, even when the
    // selection in the file tree has moved on in the meantime.
    std::uint32_t tree_block = 0;
    std::filesystem::path tree_archive_path;
    std::string tree_archive_name;
    ArchiveIdentity tree_archive_identity;
    // The tree came from the block's temporary copy. When it came from the archive although a
    // copy is there (a copy that could not be read), that copy is never written over.
    bool tree_from_temp = false;
    // Set when the block's copy was passed over for the archive's own block: it could not be
    // read, or it does not stand for the block (CheckTempCopy).
    std::optional<CopyProblem> tree_copy_problem;
};

// Sets `busy` for as long as it lives (a Save's rebuild, a batch import from its parameter
// dialog to the reopening of the archive); cleared when it ends. Only this type writes `busy`.
class BusyScope {
public:
    explicit BusyScope(BrowseState& state) : state_(state) { state_.busy = true; }
    ~BusyScope() { state_.busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BrowseState& state_;
};

struct PictureDisplay {
    Picture bitmap;  // the decoded current frame; empty when released
    bool picture_shown = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string size_text;  // status-bar pane 10000
};

// One per application object; tests create as many as they like.
struct Session {
    BrowseState state;
    PictureDisplay display;
    UiPort* ui = nullptr;
    std::filesystem::path program_dir;  // everything the tool keeps for itself lives here
    std::atomic<bool> logout{false};    // LOGOUT setting
    std::unique_ptr<LwCodec> codec;     // LoadLwCodec(program_dir)
    // The command line: nothing is displayed (frames are decoded only where a command needs
    // the picture), and the process ends after the command, so a change that did not reach
    // its temporary copy is lost rather than kept in memory.
    bool headless = false;
    // Set while a batch runs: block loads and replaced frames are not decoded for a display
    // that the progress dialog covers; the frame is shown again when the batch ends.
    bool display_held = false;
    // Read-only commands: the archive is opened for reading and nothing on disk is changed.
    bool read_only = false;
    // Bytes of pictures decoded (w * h * 4 each, for display or export) since the last reset;
    // a batch export resets it and holds it to its limit.
    std::atomic<std::uint64_t> decoded_bytes{0};
    EncodeOptions encode_options;  // every import: single, portrait and batch
};

}  // namespace tavrel
