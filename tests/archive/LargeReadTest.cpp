#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "archive/DurableFile.h"
#include "support/Fixtures.h"
#include "support/TestDir.h"

namespace tavrel {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A large read is done in two halves on two threads: the halves have to meet exactly, wherever
// the buffer starts, and a file that ends early fails the read whichever half it ends in.
TEST(ReadLargeExactAt, ReadsTheRangeOrFailsWhenTheFileEndsFirst) {
    struct Case {
        std::size_t file_size, offset, length;
        std::size_t buffer_shift;  // the buffer starts this far into its allocation
        bool whole;
    };
    const Case cases[] = {
        {12 * kMiB + 777, 77, 12 * kMiB + 700, 0, true},  // both halves
        {12 * kMiB + 777, 77, 12 * kMiB + 700, 3, true},  // an odd buffer address
        {3 * kMiB, 5, 2 * kMiB, 0, true},                 // small: one read
        {12 * kMiB, 0, 12 * kMiB + 1, 0, false},          // ends in the second half
        {4 * kMiB, 0, 12 * kMiB, 0, false},               // ends in the first half
    };
    test::TestDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_size + c.length);
        Bytes file(c.file_size);
        for (std::size_t i = 0; i < file.size(); ++i)
            file[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
        test::WriteFile(dir / "block.data", file);
        const auto fd = OpenFile(dir / "block.data", FileAccess::Read);
        ASSERT_TRUE(fd);
        std::vector<std::uint8_t> buffer(c.length + c.buffer_shift);
        const auto read =
            ReadLargeExactAt(fd->get(), buffer.data() + c.buffer_shift, c.length, c.offset);
        EXPECT_EQ(read.ok(), c.whole);
        if (!c.whole) {
            EXPECT_EQ(read.error(), std::error_code(ENODATA, std::generic_category()));
            continue;
        }
        EXPECT_TRUE(std::equal(buffer.begin() + static_cast<std::ptrdiff_t>(c.buffer_shift),
                               buffer.end(), file.begin() + static_cast<std::ptrdiff_t>(c.offset)));
    }
}

}  // namespace
}  // namespace tavrel
