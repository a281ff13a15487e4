// Reads any bytes as a mod pack: a pack that opens has a manifest within its limits, and every
// frame entry that reads back is the size its manifest gives and has its digest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modpack/PackReader.h"
#include "modpack/Sha256.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = tavrel::PackReader::OpenBytes(tavrel::ByteView(data, size));
    if (!reader) return 0;
    const tavrel::PackManifest& manifest = (*reader)->manifest();
    if (manifest.frames.size() > tavrel::kMaxPackFrames) std::abort();
    for (const tavrel::PackFrame& frame : manifest.frames) {
        auto entry = (*reader)->NewEntry(frame);
        if (entry && (entry->size() != frame.size || tavrel::Sha256Hex(*entry) != frame.new_sha256))
            std::abort();
        auto original = (*reader)->OriginalEntry(frame);
        if (original && (original->size() != frame.original_size ||
                         tavrel::Sha256Hex(*original) != frame.original_sha256))
            std::abort();
    }
    return 0;
}
