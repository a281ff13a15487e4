/*
 * Builds a zip in memory. The constructor opens an archive over an empty buffer source, and Add
 * copies each entry in. Finish closes the archive, which writes the zip into the source, then
 * reads the source back as bytes. WriteTo writes those bytes to a file in one atomic step. A setup
 * failure is kept in `error` and reported by Add and Finish; after a successful Finish the archive
 * is null, so later calls fail.
 */
#include "modpack/PackWriter.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/DurableFile.h"

namespace tavrel {

struct PackWriter::Zip {
    zip_source_t* source = nullptr;  // the ZIP file in memory
    zip_t* archive = nullptr;        // writing into `source`; null once finished
    std::string error;
    ~Zip() {
        if (archive) zip_discard(archive);
        if (source) zip_source_free(source);
    }
};

PackWriter::PackWriter() : zip_(std::make_unique<Zip>()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_->source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (zip_->source) {
        // The extra reference stops zip_close from freeing the source, so Finish can read it. The
        // destructor drops it.
        zip_source_keep(zip_->source);  // still read after the archive is closed
        // ZIP_TRUNCATE starts from an empty archive in the new buffer.
        zip_->archive = zip_open_from_source(zip_->source, ZIP_TRUNCATE, &error);
    }
    if (!zip_->archive) zip_->error = zip_error_strerror(&error);
    zip_error_fini(&error);
}

PackWriter::~PackWriter() = default;

Result<void> PackWriter::Add(const std::string& name, ByteView bytes) {
    if (!zip_->archive) return MakeError("cannot write the pack: " + zip_->error);
    // libzip frees the copy once the archive is written.
    void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
    if (!copy) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    zip_source_t* data = zip_source_buffer(zip_->archive, copy, bytes.size(), 1);
    if (!data) {
        // zip_source_buffer failed and never took the copy, so it is freed here.
        std::free(copy);
        return MakeError("cannot add " + name + ": " + zip_strerror(zip_->archive));
    }
    if (zip_file_add(zip_->archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
        // zip_file_add failed, so the source is still the caller's to free.
        zip_source_free(data);
        return MakeError("cannot add " + name + ": " + zip_strerror(zip_->archive));
    }
    return {};
}

Result<Bytes> PackWriter::Finish() {
    if (!zip_->archive) return MakeError("cannot write the pack: " + zip_->error);
    zip_t* archive = zip_->archive;
    // On failure the archive stays set, and the destructor discards it.
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        return MakeError("cannot write the pack: " + why);
    }
    // Once closed, the archive is gone, and the null marks the writer as finished.
    zip_->archive = nullptr;
    zip_source_t* source = zip_->source;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The source's stat gives the size of the finished zip; opening the source is needed before
    // reading it.
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(source) != 0)
        return MakeError("cannot read the pack back from memory");
    Bytes bytes(static_cast<std::size_t>(stat.size));
    const zip_int64_t got = zip_source_read(source, bytes.data(), bytes.size());
    zip_source_close(source);
    // A single read must deliver the whole zip, or the pack counts as unreadable.
    if (got != static_cast<zip_int64_t>(bytes.size()))
        return MakeError("cannot read the pack back from memory");
    return bytes;
}

Result<void> PackWriter::WriteTo(const std::filesystem::path& path) {
    auto bytes = Finish();
    if (!bytes) return Fail(bytes.error());
    return WriteFileAtomically(path, *bytes);
}

}  // namespace tavrel
