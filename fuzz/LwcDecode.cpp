// Hands any bytes to the built-in "LWC" decoder.
#include <cstddef>
#include <cstdint>

#include "archive/LwCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto codec = tavrel::MakeBuiltinLwCodec();
    const tavrel::ByteView stream(data, size);
    const std::uint32_t expected = tavrel::ReadU32(stream, 4);
    // Damaged input gives an error; only a crash or a read out of bounds is a finding.
    [[maybe_unused]] const auto decoded = codec->Decode(stream, expected);
    return 0;
}
