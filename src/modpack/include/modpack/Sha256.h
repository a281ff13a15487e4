#pragma once

#include <string>

#include "format/Bytes.h"

namespace tavrel {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits (OpenSSL's libcrypto).
std::string Sha256Hex(ByteView bytes);

}  // namespace tavrel
