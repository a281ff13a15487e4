#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "browse/Browsing.h"
#include "browse/ImportIntoFrame.h"
#include "browse/Session.h"
#include "format/Progress.h"
#include "picture/PictureFile.h"

// Batch import and export on a worker thread behind the progress dialog.
namespace tavrel {

enum class BatchMode { Import, Export };

// What the progress dialog shows; every call arrives on the user-interface thread (the
// worker goes through UiPort::RunOnUiThread).
class BatchProgress {
public:
    virtual ~BatchProgress() = default;
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void SetRange(std::uint16_t maximum) = 0;  // the bar's 16-bit maximum
    virtual void SetPosition(std::int32_t position) = 0;
    virtual void Close() = 0;  // the worker ends the dialog
};

inline constexpr std::uint64_t kDefaultDecodeLimit = std::uint64_t{4} << 30;

struct BatchState {
    BatchMode mode = BatchMode::Export;
    std::string picture_dir;  // after TrimTrailingBackslashes
    // What the batch export writes (the dialog's format choice, BMP unless chosen otherwise).
    PictureFileFormat export_format = PictureFileFormat::Bmp;
    std::string first_block_text = "1";
    std::string last_block_text = "1";
    std::uint32_t first_block = 1;
    std::uint32_t last_block = 1;
    std::int32_t progress_total = 0;
    std::int32_t progress_done = 0;
    std::string status_text;
    std::atomic<bool> running{false};
    // Outcome counters for the command line (frames written / replaced / refused).
    // A batch import counts its frames as done (changed), unchanged or refused.
    std::uint32_t frames_done = 0;
    std::uint32_t frames_unchanged = 0;
    std::uint32_t frames_refused = 0;
    bool rebuild_ok = false;  // batch import: the archive was rebuilt
    // Batch import: no frame changed and no copy waited from before, so the archive was left
    // byte for byte as it was (no rebuild, which would still drop its gaps).
    bool archive_untouched = false;
    std::uint32_t reencoded_blocks = 0;  // batch import: three-colour DXT1 blocks re-encoded
    // Batch import: the picture files it refused, in the order met (both files of a frame
    // that has two), so that each refusal can be told by the file's name.
    std::vector<std::string> refused_files;
    // Batch export: 1 writes the frames on the worker alone; otherwise a second core, where
    // there is one, writes frames of the same block alongside. Then a stop may still see the
    // frame the second core had started come out (never a frame after it).
    int export_threads = 0;
    // Batch export: the most picture bytes (w * h * 4 each, display included) one export may
    // decode, and whether it stopped there. A crafted archive of a few kilobytes can name the
    // same huge picture hundreds of times; this keeps its export to what the user allows.
    std::uint64_t decode_limit = kDefaultDecodeLimit;
    bool limit_reached = false;
    // Batch import: a block's copy could not be written, so the import stopped before the
    // rebuild (the archive keeps its old bytes, the copies written so far stay).
    bool stopped = false;
    // Batch import: holds `busy` from the opening of the parameter dialog until the rebuild
    // is over (HoldForImport / ReleaseImportHold); the one place a batch sets it.
    std::optional<BusyScope> import_hold;
};

// picture_dir + separator + "%.5d_%.5d.bmp" of block and frame; another format puts its own
// extension in place of "bmp".
std::string BatchFileName(const std::string& picture_dir, std::uint32_t block, std::uint32_t frame,
                          PictureFileFormat format = PictureFileFormat::Bmp);
// Drops trailing path separators, keeping at least one character.
std::string TrimTrailingBackslashes(std::string text);
// The export range from the two texts (atoi reading, clamped to 1..block_count).
void ComputeExportRange(BatchState& batch, std::uint32_t block_count);
std::string ProgressText(const BatchState& batch);  // RefreshProgressText's text

// Dialog checks; return the message to show, or "" when the parameters pass.
std::string CheckExportParameters(BatchState& batch, const std::string& first,
                                  const std::string& last, const std::string& folder);
std::string CheckImportParameters(BatchState& batch, const std::string& folder);

// The batch import holds the browsing state (`busy`: no other archive, no Save or Restore)
// from the opening of its parameter dialog until its rebuild is over. Holding twice or
// releasing what is not held does nothing.
void HoldForImport(Session& s, BatchState& batch);
void ReleaseImportHold(BatchState& batch);

// Called when the progress dialog opens (clears the outcome, computes the range).
void OpenBatch(Session& s, BatchState& batch, BatchMode mode);
// The worker procedure; runs on the calling thread (the worker), talking to the
// user-interface thread through s.ui->RunOnUiThread and to the dialog through `progress`.
// `report` is progress and cancel in one, called on the worker: the export calls it with
// (blocks done, blocks in the range) before every frame and exports no further frame once it
// has returned false (every remaining block is still loaded); the import hands it to the
// archive rebuild, which stops when it returns false (the archive keeps its old bytes).
void BatchWorker(Session& s, BatchState& batch, BatchProgress& progress,
                 const ProgressCallback& report = {});

// Sets the progress text (RefreshProgressText); call on the user-interface thread.
void RefreshProgressText(const BatchState& batch, BatchProgress& progress);

// The whole batch import (worker thread): every matching file of picture_dir
// ("%.5d_%.5d" with .bmp, .png or .dds) replaces its frame (two such files for one frame: the
// frame is refused with a message naming both), changed blocks go to their temporary copies, the
// archive is rebuilt (unless nothing changed and no copy was pending: archive_untouched) and
// reopened at the block and frame that were current before.
void RunBatchImport(Session& s, BatchState& batch, BatchProgress& progress,
                    const ProgressCallback& report = {});
// Replaces frame `frame` of the loaded block `block` from the file `prepared` read
// (PrepareImport): Refused (message shown) when the file was refused, Unchanged when it gave
// back the frame's entry (the frame and the block's modified flag stay as they were).
ImportOutcome ImportBatchFrame(Session& s, BatchState& batch, std::uint32_t block,
                               std::uint32_t frame, PreparedImport prepared);

// The change log "OSTRIMdatachange.log" in the program directory (INI format: one section
// named after the archive, one line "<block>=1" per changed block).
inline constexpr const char* kChangeLogName = "OSTRIMdatachange.log";
void DeleteChangeLog(const std::filesystem::path& program_dir);
[[nodiscard]] bool WriteChangeLogEntry(const std::filesystem::path& program_dir,
                                       const std::string& archive_name, std::uint32_t block);

}  // namespace tavrel
