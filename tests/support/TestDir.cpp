#include "support/TestDir.h"

#include <random>
#include <stdexcept>
#include <string>

namespace tavrel::test {

// A name nobody else has: create_directory fails when the folder exists, so a clash with
// another test process only costs another try.
TestDir::TestDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto root = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            root / ("tavrel-test-" + std::to_string(random() % 1000000000000ull));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary test directory");
}

TestDir::~TestDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tavrel::test
