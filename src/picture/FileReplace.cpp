#include "FileReplace.h"

#include <fstream>
#include <system_error>

namespace tavrel {
namespace {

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

bool ReplaceFileWith(const std::filesystem::path& path, std::initializer_list<ByteView> parts) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return false;  // a FIFO, a device or a folder: never opened (a FIFO would wait forever)
    }
    if (std::filesystem::exists(status)) {
        std::ofstream probe(path, std::ios::binary | std::ios::app);  // opens without changing it
        if (!probe) return false;
    }
    std::filesystem::path part = path;
    part += ".tavrel-part";
    if (!WriteWhole(part, parts)) {
        std::filesystem::remove(part, ec);
        return false;
    }
    std::filesystem::rename(part, path, ec);
    if (ec) {
        std::filesystem::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace tavrel
