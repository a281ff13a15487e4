#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/Bytes.h"
#include "base/Result.h"

// Writing a mod pack: entries are collected, then the ZIP file (libzip, deflated) is put in
// place in one step (WriteFileAtomically), so a failed or stopped pack leaves no half file.
namespace tavrel {

class PackWriter {
public:
    PackWriter();
    ~PackWriter();
    PackWriter(const PackWriter&) = delete;
    PackWriter& operator=(const PackWriter&) = delete;

    // Adds entry `name` holding `bytes` (copied).
    Result<void> Add(const std::string& name, ByteView bytes);
    // The whole ZIP file.
    Result<Bytes> Finish();
    // Finish, written to `path`.
    Result<void> WriteTo(const std::filesystem::path& path);

    struct Zip;

private:
    std::unique_ptr<Zip> zip_;
};

}  // namespace tavrel
