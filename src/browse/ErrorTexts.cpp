#include <cstdio>
#include <cstring>
#include <vector>

#include "browse/Messages.h"

namespace tavrel::text {

const char* ForBitmapError(BitmapError error) {
    switch (error) {
        case BitmapError::OpenFailed:
            return kBitmapOpenFailed;
        case BitmapError::NotBmp:
            return kBitmapNotBmp;
        case BitmapError::BadDepth:
            return kBitmapBadDepth;
        case BitmapError::BmpCompressed:
            return kBitmapCompressed;
        case BitmapError::BmpMasks:
            return kBitmapMasks;
        case BitmapError::BmpHeader:
            return kBitmapHeader;
        case BitmapError::SizeMismatch:
            return kBitmapSizeMismatch;
        case BitmapError::BadPng:
            return kBitmapBadPng;
        case BitmapError::BadDds:
            return kBitmapBadDds;
        case BitmapError::BadDdsFormat:
            return kBitmapBadDdsFormat;
        case BitmapError::DdsCubeMap:
            return kDdsCubeMap;
        case BitmapError::DdsArray:
            return kDdsArray;
        case BitmapError::DdsVolume:
            return kDdsVolume;
    }
    return kBitmapOpenFailed;
}

const char* ForEncodeError(EncodeError error) {
    switch (error) {
        case EncodeError::BitmapWriteFailed:
            return kConverterBitmapFailed;
        case EncodeError::StaleOutputStuck:
            return kConverterStaleOutput;
        case EncodeError::ConverterNotStarted:
            return kConverterNotStarted;
        case EncodeError::ConverterTimedOut:
            return kConverterTimedOut;
        case EncodeError::NoOutput:
            return kConverterNoOutput;
        case EncodeError::OutputTooShort:
            return kConverterShortOutput;
    }
    return kConverterNoOutput;
}

std::string ForRebuildError(const RebuildError& error) {
    if (error.kind == RebuildFailure::ArchiveMissing) return kArchivePathWrong;
    return std::string(kSaveFailed) + error.detail;
}

std::string ForArchiveInUse(const FileHolder& holder) {
    if (holder.pid == 0 || holder.program.empty()) return kArchiveInUseUnknown;
    std::vector<char> text(std::strlen(kArchiveInUseFormat) + holder.program.size() + 24);
    std::snprintf(text.data(), text.size(), kArchiveInUseFormat, holder.program.c_str(),
                  static_cast<unsigned>(holder.pid));
    return text.data();
}

}  // namespace tavrel::text
