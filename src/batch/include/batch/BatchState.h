#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Result.h"
#include "batch/BatchReport.h"
#include "batch/BatchRequest.h"
#include "browse/Browsing.h"
#include "browse/Session.h"
#include "picture/PictureFile.h"

// The window's batch: what its dialogs asked for, and what the last run did.
namespace tavrel {

struct BatchState {
    BatchMode mode = BatchMode::Export;
    std::string picture_dir;  // after TrimTrailingBackslashes
    // What the batch export writes (the dialog's format choice, BMP unless chosen otherwise).
    PictureFileFormat export_format = PictureFileFormat::Bmp;
    std::string first_block_text = "1";
    std::string last_block_text = "1";
    std::uint32_t first_block = 1;
    std::uint32_t last_block = 1;
    std::uint64_t decode_limit = kDefaultDecodeLimit;
    int export_threads = 0;  // BatchRequest::threads
    // A batch runs (from 开始 until its end has been shown).
    std::atomic<bool> running{false};
    BatchReport report;  // the last run's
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

// Why the dialog's parameters do not pass: the message to show.
struct ParameterRefusal {
    std::string text;
};
// Dialog checks: record the texts and the folder in `batch`; the refusal to show, if any.
[[nodiscard]] Result<void, ParameterRefusal> CheckExportParameters(BatchState& batch,
                                                                   const std::string& first,
                                                                   const std::string& last,
                                                                   const std::string& folder);
[[nodiscard]] Result<void, ParameterRefusal> CheckImportParameters(BatchState& batch,
                                                                   const std::string& folder);

// The request for the batch the dialogs set up (an export's range computed for the session's
// archive), with the last report cleared for the new run.
BatchRequest StartRequest(const Session& s, BatchState& batch, BatchMode mode);

// The batch import holds the browsing state (`busy`: no other archive, no Save or Restore)
// from the opening of its parameter dialog until its rebuild is over. Holding twice or
// releasing what is not held does nothing.
void HoldForImport(Session& s, BatchState& batch);
void ReleaseImportHold(BatchState& batch);

// The change log "OSTRIMdatachange.log" in the program directory (INI format: one section
// named after the archive, one line "<block>=1" per changed block).
inline constexpr const char* kChangeLogName = "OSTRIMdatachange.log";
void DeleteChangeLog(const std::filesystem::path& program_dir);
struct ChangeLogError {
    std::filesystem::path path;  // the log that could not be written
};
[[nodiscard]] Result<void, ChangeLogError> WriteChangeLogEntry(
    const std::filesystem::path& program_dir, const std::string& archive_name, std::uint32_t block);

}  // namespace tavrel
