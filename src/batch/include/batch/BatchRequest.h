#pragma once

#include <cstdint>
#include <string>

#include "picture/PictureFile.h"

// What a batch is asked to do. The archive is the session's open archive (RunBatch).
namespace tavrel {

enum class BatchMode { Import, Export };

inline constexpr std::uint64_t kDefaultDecodeLimit = std::uint64_t{4} << 30;

struct BatchRequest {
    BatchMode mode = BatchMode::Export;
    // The export's range of blocks (1-based, inclusive, within the archive); an import goes
    // through every block of the archive.
    std::uint32_t first_block = 1;
    std::uint32_t last_block = 1;
    // The folder of the picture files: "%.5d_%.5d" names with .bmp, .png or .dds (BatchFileName).
    std::string picture_dir;
    // What the export writes.
    PictureFileFormat export_format = PictureFileFormat::Bmp;
    // The export's most picture bytes (w * h * 4 each) decoded in all: a crafted archive of a
    // few kilobytes can name the same huge picture hundreds of times; this keeps its export to
    // what the user allows. The export ends before the first frame that would pass it.
    std::uint64_t decode_limit = kDefaultDecodeLimit;
    // Threads that decode and write the export's frames, the batch's own included: 1 writes
    // every frame on the batch's thread; 0 takes one per processor. The files, counts and
    // messages are the same for any number. The import encodes its frames on as many threads
    // as the session's encode_options.threads says, one frame per thread.
    int threads = 0;
};

}  // namespace tavrel
