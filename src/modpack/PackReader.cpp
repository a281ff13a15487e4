/*
 * Opens a mod pack zip from a path or from memory, and validates it before any reader is handed
 * out. Start checks the entry count, refuses bad names, Unix links or special files and duplicate
 * names, then reads and parses manifest.json. Entries are read by name through ReadEntry, which
 * caps the declared size and insists the data inflates to exactly that size. NewEntry and
 * OriginalEntry build on ReadEntry; the original is also checked against the manifest's size and
 * SHA-256.
 */
#include "modpack/PackReader.h"

#include <zip.h>

#include <set>

#include "base/Utf8Path.h"
#include "modpack/EntryName.h"
#include "modpack/FrameFile.h"
#include "modpack/Sha256.h"

namespace tavrel {

namespace {

// These are the Unix file-type bits (octal), which zip tools keep in the upper 16 bits of an
// entry's external attributes.
constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kRegularFile = 0100000;
constexpr std::uint32_t kDirectory = 0040000;

// Turns the error code from zip_open into libzip's text for the message.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Why entry `index` cannot be in a pack, or "" when it can.
std::string EntryProblem(zip_t* zip, zip_uint64_t index, const std::string& name) {
    if (const std::string why = EntryNameProblem(name); !why.empty()) return why;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0)
        return "unreadable attributes";
    // For example, attributes of (0120777 << 16) give type 0120000, which is neither a regular
    // file nor a directory, so it is refused. A type of 0 (no mode stored) passes, and attributes
    // from non-Unix systems are not interpreted.
    const std::uint32_t type = (attributes >> 16) & kFileTypeMask;
    if (system == ZIP_OPSYS_UNIX && type != 0 && type != kRegularFile && type != kDirectory)
        return "a link or a special file";
    return {};
}

}  // namespace

// zip_discard closes the archive without writing anything, which suits a read-only reader.
struct PackReader::Zip {
    zip_t* archive = nullptr;
    ~Zip() {
        if (archive) zip_discard(archive);
    }
};

PackReader::PackReader(std::unique_ptr<Zip> zip) : zip_(std::move(zip)) {}
PackReader::~PackReader() = default;

Result<std::unique_ptr<PackReader>> PackReader::Open(const std::filesystem::path& path) {
    int code = 0;
    auto zip = std::make_unique<Zip>();
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open, so a malformed zip fails
    // here rather than later.
    zip->archive = zip_open(PathToUtf8(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!zip->archive)
        return MakeError(PathToUtf8(path) + ": not a readable mod pack (" + ZipErrorText(code) +
                         ")");
    return Start(std::move(zip));
}

Result<std::unique_ptr<PackReader>> PackReader::OpenBytes(ByteView bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The buffer is created with freep 0: libzip does not free it and reads from it for the
    // source's lifetime, so `bytes` must outlive the reader.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    auto zip = std::make_unique<Zip>();
    if (source) zip->archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // The text is taken before zip_error_fini. It covers a failure of either the buffer or the
    // open, since both share `error`.
    std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    if (!zip->archive) {
        // A failed zip_open_from_source leaves the source with the caller, so it is freed here. On
        // success the archive owns it.
        if (source) zip_source_free(source);
        return MakeError("not a readable mod pack (" + why + ")");
    }
    return Start(std::move(zip));
}

Result<std::unique_ptr<PackReader>> PackReader::Start(std::unique_ptr<Zip> zip) {
    const zip_int64_t count = zip_get_num_entries(zip->archive, 0);
    // A negative count, meaning libzip could not count the entries, also fails here.
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxPackEntries) {
        return MakeError("the pack has " + std::to_string(count) + " entries, more than the " +
                         std::to_string(kMaxPackEntries) + " a pack may have");
    }
    std::set<std::string> names;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        // Raw names are the stored bytes without conversion. They match ReadEntry's raw lookup.
        const char* raw = zip_get_name(zip->archive, i, ZIP_FL_ENC_RAW);
        const std::string name = raw ? raw : "";
        if (const std::string why = EntryProblem(zip->archive, i, name); !why.empty())
            return MakeError("entry \"" + name + "\" refused: " + why);
        // A repeated name is refused, so each accepted name leads to one entry only.
        if (!names.insert(name).second) return MakeError("entry \"" + name + "\" appears twice");
    }
    // The reader exists before the manifest is read because ReadEntry is a member. The manifest is
    // capped at kMaxManifestBytes (8 MiB).
    std::unique_ptr<PackReader> reader(new PackReader(std::move(zip)));
    auto text = reader->ReadEntry(kManifestName, kMaxManifestBytes);
    if (!text) return Fail(text.error());
    auto manifest = ParseManifest(*text);
    if (!manifest) return Fail(manifest.error());
    reader->manifest_ = std::move(*manifest);
    return reader;
}

Result<Bytes> PackReader::ReadEntry(const std::string& name, std::uint64_t limit) {
    zip_t* archive = zip_->archive;
    const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return MakeError("entry \"" + name + "\" is missing from the pack");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return MakeError("entry \"" + name + "\": its size cannot be read");
    // The declared size is checked before the buffer is allocated, so an entry declaring more than
    // `limit` never costs memory.
    if (stat.size > limit) {
        return MakeError("entry \"" + name + "\" declares " + std::to_string(stat.size) +
                         " bytes, more than the " + std::to_string(limit) + " it may hold");
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        return MakeError("entry \"" + name + "\" cannot be opened (" + zip_strerror(archive) + ")");
    Bytes bytes(static_cast<std::size_t>(stat.size));
    std::size_t done = 0;
    zip_int64_t got = 1;
    // Reads repeat until the buffer is full, a read returns 0 (end of data) or a read returns a
    // negative value (error).
    while (done < bytes.size() && got > 0) {
        got = zip_fread(file, bytes.data() + done, bytes.size() - done);
        if (got > 0) done += static_cast<std::size_t>(got);
    }
    // One byte more must not come: an entry never inflates beyond what it declares.
    std::uint8_t extra = 0;
    const zip_int64_t beyond = got < 0 ? -1 : zip_fread(file, &extra, 1);
    // The message is taken while the file is still open, because zip_fclose ends the handle.
    const std::string why = zip_file_strerror(file);
    zip_fclose(file);
    if (got < 0 || beyond < 0) return MakeError("entry \"" + name + "\" is damaged (" + why + ")");
    // For example, 136 declared bytes of which only 100 arrive fail here, and so does a 137th
    // byte.
    if (done != bytes.size() || beyond != 0)
        return MakeError("entry \"" + name + "\" does not hold the size it declares");
    return bytes;
}

Result<Bytes> PackReader::NewEntry(const PackFrame& frame) {
    // FrameFileLimit sets the largest size this frame's file may declare before it is read.
    auto file = ReadEntry(frame.file, FrameFileLimit(frame, frame.file));
    if (!file) return Fail(file.error());
    auto entry = EntryOfFile(frame, frame.file, *file);
    if (!entry) return MakeError(ErrorText(entry) + " (" + FrameName(frame) + ")");
    return entry;
}

Result<Bytes> PackReader::OriginalEntry(const PackFrame& frame) {
    if (frame.original_file.empty())
        return MakeError("the pack does not carry the original of " + FrameName(frame));
    // original_size is the limit, so a larger original fails before it is read. A smaller one
    // fails on the size comparison below.
    auto entry = ReadEntry(frame.original_file, frame.original_size);
    if (!entry) return Fail(entry.error());
    if (entry->size() != frame.original_size || Sha256Hex(*entry) != frame.original_sha256)
        return MakeError("entry \"" + frame.original_file +
                         "\" does not match the manifest's "
                         "original_sha256 (" +
                         FrameName(frame) + ")");
    return entry;
}

}  // namespace tavrel
