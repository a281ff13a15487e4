#pragma once

#include <cstdint>
#include <istream>
#include <optional>

#include "base/Result.h"
#include "picture/BitmapFile.h"
#include "texture/Picture.h"

// Private to the picture library: the BMP reader on a file that is already open, so that a
// picture file is opened once whatever its format turns out to be.
namespace tavrel::detail {

// ReadReplacementBitmap on the open binary stream `in` of a regular file, read from its first
// byte whatever its position; the same checks in the same order and the same outcomes.
Result<Picture, PictureFileError> ReadBitmapStream(std::istream& in,
                                                   std::optional<std::int32_t> required_width,
                                                   std::optional<std::int32_t> required_height);

}  // namespace tavrel::detail
