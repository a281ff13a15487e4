#include "FileReplace.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace tavrel {
namespace {

// A token drawn once per process, and a number per call: no other process or call uses the
// same side-file name.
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
    part += ".tavrel-part-" + token + "-" + std::to_string(++count);
    return part;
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
    const std::filesystem::path part = SideFileName(path);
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
