#include "support/Files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace tavrel::test {

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::error_code ignored;  // a folder that cannot be made shows as a file not written
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tavrel::test
