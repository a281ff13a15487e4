// The digests a pack records are the standard SHA-256 on every system (OpenSSL on Linux,
// BCrypt on Windows): a pack made on one applies on the other only if both agree.
#include <gtest/gtest.h>

#include <string>

#include "modpack/Sha256.h"

namespace tavrel::test {
namespace {

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(Sha256, DigestsOfTheStandardTestVectors) {
    const struct {
        Bytes input;
        const char* digest;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {TextBytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {TextBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // Many blocks; bytes below 0x10 in the digest (0e, 04) keep their two hex digits.
        {Bytes(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size();
}

}  // namespace
}  // namespace tavrel::test
