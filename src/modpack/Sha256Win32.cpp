// bcrypt.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <new>

#include "modpack/Sha256.h"

namespace tavrel {
namespace {

constexpr ULONG kDigestBytes = 32;

// One hash object over the system's SHA-256 provider, closed on every path.
class HashObject {
public:
    HashObject() {
        if (BCryptOpenAlgorithmProvider(&provider_, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0 ||
            BCryptCreateHash(provider_, &hash_, nullptr, 0, nullptr, 0, 0) < 0)
            throw std::bad_alloc();
    }
    ~HashObject() {
        if (hash_) BCryptDestroyHash(hash_);
        if (provider_) BCryptCloseAlgorithmProvider(provider_, 0);
    }
    HashObject(const HashObject&) = delete;
    HashObject& operator=(const HashObject&) = delete;

    // BCryptHashData takes at most 4 GiB at a time.
    void Add(ByteView bytes) {
        constexpr std::size_t kStep = 1u << 30;
        for (std::size_t done = 0; done < bytes.size(); done += kStep) {
            const auto length = static_cast<ULONG>(std::min(kStep, bytes.size() - done));
            auto* data = const_cast<PUCHAR>(bytes.data() + done);
            if (BCryptHashData(hash_, data, length, 0) < 0) throw std::bad_alloc();
        }
    }

    void Finish(UCHAR (&digest)[kDigestBytes]) {
        if (BCryptFinishHash(hash_, digest, kDigestBytes, 0) < 0) throw std::bad_alloc();
    }

private:
    BCRYPT_ALG_HANDLE provider_ = nullptr;
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

std::string Sha256Hex(ByteView bytes) {
    HashObject hash;
    hash.Add(bytes);
    UCHAR digest[kDigestBytes];
    hash.Finish(digest);
    std::string hex(2 * kDigestBytes, '0');
    for (ULONG i = 0; i < kDigestBytes; ++i) std::snprintf(&hex[2 * i], 3, "%02x", digest[i]);
    return hex;
}

}  // namespace tavrel
