#include "FileReplace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "SideFile.h"
#include "base/Utf8Path.h"
#include "format/SideFiles.h"
#include "picture/PictureFile.h"

namespace tavrel {
namespace {

constexpr const char* kPartMark = ".tavrel-part-";

// The process's number, a token drawn once per process, and a number per call: no other
// process or call uses the same side-file name, and the name tells whose it is.
std::filesystem::path SideFileName(const std::filesystem::path& path) {
    static const std::string token = [] {
        std::uint64_t value = 0;
        try {
            std::random_device device;
            value = (std::uint64_t{device()} << 32) ^ device();
        } catch (const std::exception&) {  // no random source: the clock will do
            value = static_cast<std::uint64_t>(
                std::chrono::steady_clock::now().time_since_epoch().count());
        }
        char text[20];
        std::snprintf(text, sizeof text, "%012llx",
                      static_cast<unsigned long long>(value & 0xFFFFFFFFFFFFull));
        return std::string(text);
    }();
    static std::atomic<std::uint64_t> count{0};
    std::filesystem::path part = path;
    part += kPartMark + std::to_string(detail::ProcessNumber()) + "-" + token + "-" +
            std::to_string(++count);
    return part;
}

bool AllOf(const std::string& text, const char* characters, std::size_t min, std::size_t max) {
    return text.size() >= min && text.size() <= max &&
           text.find_first_not_of(characters) == std::string::npos;
}

// The writer of a side file from what follows ".tavrel-part-" in its name: its process's
// number for "<process>-<token>-<n>", 0 for "<token>-<n>" (no writer named), nothing for a
// name of another shape (a file of the user's, left alone).
std::optional<unsigned long> SideFileWriter(const std::string& rest) {
    constexpr const char* kDigits = "0123456789";
    constexpr const char* kHex = "0123456789abcdef";
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t dash = rest.find('-', from);
        fields.push_back(rest.substr(from, dash - from));
        if (dash == std::string::npos) break;
        from = dash + 1;
    }
    if (fields.size() == 2 && AllOf(fields[0], kHex, 12, 12) && AllOf(fields[1], kDigits, 1, 20))
        return 0;
    if (fields.size() == 3 && AllOf(fields[0], kDigits, 1, 9) && AllOf(fields[1], kHex, 12, 12) &&
        AllOf(fields[2], kDigits, 1, 20))
        return std::stoul(fields[0]);
    return std::nullopt;
}

bool WriteWhole(const std::filesystem::path& path, std::initializer_list<ByteView> parts) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const ByteView part : parts) {
        out.write(reinterpret_cast<const char*>(part.data()),
                  static_cast<std::streamsize>(part.size()));
    }
    out.close();  // flushes: a full disk shows here at the latest
    return !out.fail();
}

}  // namespace

Result<void, PictureFileError> ReplaceFileWith(const std::filesystem::path& path,
                                               std::initializer_list<ByteView> parts) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A FIFO, a device or a folder: never opened (a FIFO would wait forever).
        return Fail(PictureFileError::NotAFile);
    }
    const bool replacing = std::filesystem::exists(status);
    if (replacing) {
        std::ofstream probe(path, std::ios::binary | std::ios::app);  // opens without changing it
        if (!probe) return Fail(PictureFileError::ReadOnly);
    }
    const std::filesystem::path part = SideFileName(path);
    RegisterSideFile(part);
    // Forgotten on every way out: renamed into place, or removed.
    struct Forget {
        const std::filesystem::path& part;
        ~Forget() { ForgetSideFile(part); }
    } forget{part};
    // A file that takes an older file's name is on disk before it does: a power cut never
    // leaves an empty file where the older one was. A new name costs no flush (a batch export
    // writes thousands): what a power cut can leave there is a file to export again.
    bool written = WriteWhole(part, parts) && (!replacing || detail::SyncFileAt(part));
    if (written) {
        std::filesystem::rename(part, path, ec);
        written = !ec;
    }
    if (!written) {
        std::filesystem::remove(part, ec);
        return Fail(PictureFileError::WriteFailed);
    }
    if (replacing) detail::SyncFolderOf(path);
    return {};
}

void RemoveStalePictureSideFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = PathToUtf8(it->path().filename());
        const std::size_t mark = name.rfind(kPartMark);
        if (mark == std::string::npos) continue;
        const std::optional<unsigned long> writer =
            SideFileWriter(name.substr(mark + std::strlen(kPartMark)));
        if (!writer || (*writer != 0 && detail::ProcessExists(*writer))) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

}  // namespace tavrel
