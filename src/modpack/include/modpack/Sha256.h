#pragma once

#include <string>

#include "base/Bytes.h"

namespace tavrel {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits: OpenSSL's libcrypto on Linux
// (Sha256Posix.cpp), the system's BCrypt on Windows (Sha256Win32.cpp). Throws std::bad_alloc
// when the library cannot allocate what it needs, its only way to fail.
std::string Sha256Hex(ByteView bytes);

}  // namespace tavrel
