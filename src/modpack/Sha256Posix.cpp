/*
 * Hashes the bytes in one EVP_Digest call with SHA-256 and returns the digest as 64 lower-case hex
 * digits.
 */
#include <openssl/evp.h>

#include <cstdio>
#include <new>

#include "modpack/Sha256.h"

namespace tavrel {

std::string Sha256Hex(ByteView bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();  // the digest fails only when OpenSSL cannot allocate
    std::string hex(2 * length, '0');
    // Each snprintf writes two digits and a terminator.
    for (unsigned int i = 0; i < length; ++i) std::snprintf(&hex[2 * i], 3, "%02x", digest[i]);
    return hex;
}

}  // namespace tavrel
