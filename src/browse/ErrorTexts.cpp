/*
 * Turns the error values of picture files, the external converter, archive rebuilds and an archive
 * held by another program into the texts of Messages.h. Some texts get a prefix for the operation
 * that failed or the detail the error carries.
 */
#include <cstdio>
#include <cstring>
#include <vector>

#include "browse/Messages.h"
#include "converter/ExternalConverter.h"

namespace tavrel::text {

// Each listed value has its own text; a value outside the enum falls back to the open-failed text.
const char* ForPictureFileError(PictureFileError error) {
    switch (error) {
        case PictureFileError::OpenFailed:
            return kBitmapOpenFailed;
        case PictureFileError::NotBmp:
            return kBitmapNotBmp;
        case PictureFileError::BadDepth:
            return kBitmapBadDepth;
        case PictureFileError::BmpCompressed:
            return kBitmapCompressed;
        case PictureFileError::BmpMasks:
            return kBitmapMasks;
        case PictureFileError::BmpHeader:
            return kBitmapHeader;
        case PictureFileError::SizeMismatch:
            return kBitmapSizeMismatch;
        case PictureFileError::BadPng:
            return kBitmapBadPng;
        case PictureFileError::BadDds:
            return kBitmapBadDds;
        case PictureFileError::BadDdsFormat:
            return kBitmapBadDdsFormat;
        case PictureFileError::DdsCubeMap:
            return kDdsCubeMap;
        case PictureFileError::DdsArray:
            return kDdsArray;
        case PictureFileError::DdsVolume:
            return kDdsVolume;
        case PictureFileError::NotWholePicture:
            return kPictureNotWhole;
        case PictureFileError::PngEncodeFailed:
            return kPngEncodeFailed;
        case PictureFileError::NotAFile:
            return kTargetNotAFile;
        case PictureFileError::ReadOnly:
            return kTargetReadOnly;
        case PictureFileError::WriteFailed:
            return kFileWriteFailed;
    }
    return kBitmapOpenFailed;
}

// The export message is the fixed failure text followed by the picture-file reason.
std::string ExportFailedText(PictureFileError error) {
    return std::string(kExportFailed) + ForPictureFileError(error);
}

// A value outside the enum falls back to the no-output text.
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

// A missing archive gets its own text with no detail; every other failure appends the error's
// detail to the save-failed text.
std::string ForRebuildError(const RebuildError& error) {
    if (error.kind == RebuildFailure::ArchiveMissing) return kArchivePathWrong;
    return std::string(kSaveFailed) + error.detail;
}

std::string ForArchiveInUse(const FileHolder& holder) {
    // When the holder's process id is 0 or its program name is empty, the generic in-use text is
    // shown instead.
    if (holder.pid == 0 || holder.program.empty()) return kArchiveInUseUnknown;
    // The buffer has room for the format, the program name and 24 more characters for the process
    // id's digits and the terminator; snprintf stops at text.size().
    std::vector<char> text(std::strlen(kArchiveInUseFormat) + holder.program.size() + 24);
    std::snprintf(text.data(), text.size(), kArchiveInUseFormat, holder.program.c_str(),
                  static_cast<unsigned>(holder.pid));
    return text.data();
}

}  // namespace tavrel::text
