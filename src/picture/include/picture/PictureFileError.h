#pragma once

// Why a picture file (BMP, PNG or DDS) was refused or could not be written; the browsing
// layer turns each into the system's text (text::ForPictureFileError).
namespace tavrel {

enum class PictureFileError {
    // Reading. BadPng and the Dds values come from ReadPictureFile (picture/PictureFile.h),
    // never from ReadReplacementBitmap.
    OpenFailed,
    NotBmp,
    BadDepth,       // a BMP of another bit count than 24 or 32 (1, 4, 8, 16 ...)
    BmpCompressed,  // a 24- or 32-bit BMP compressed (run lengths, JPEG, PNG, Huffman)
    BmpMasks,       // 32-bit bit fields other than one whole byte for each colour (and alpha)
    BmpHeader,      // an info header of a length no BMP version has
    SizeMismatch,
    BadPng,        // a PNG file that is damaged or not complete
    BadDds,        // a DDS file that is damaged, shorter than its levels, or of an absurd size
    BadDdsFormat,  // a DDS file of a pixel format other than DXT1, DXT5 or 32 bits
    DdsCubeMap,    // a DDS cube map (six pictures)
    DdsArray,      // a DDS array of several pictures
    DdsVolume,     // a DDS volume texture
    // Writing (WritePictureFile and the writer of each format).
    NotWholePicture,  // no pixels, or not width * height * 4 bytes of them
    PngEncodeFailed,  // the PNG encoder refused the picture
    NotAFile,         // a folder, a device or a FIFO has the name: it is never opened
    ReadOnly,         // a file has the name that cannot be written
    WriteFailed,      // the new file could not be created, written in full, flushed or renamed
};

}  // namespace tavrel
