#pragma once

#include <filesystem>

#include "base/Bytes.h"

// Whole files for the tests of every layer, the desktop's included.
namespace tavrel::test {

// Writes `bytes` as the file at `path`, creating its folder when missing.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
// The whole file at `path`; empty when it cannot be read.
Bytes ReadFile(const std::filesystem::path& path);

}  // namespace tavrel::test
