#pragma once

#include <cstdint>
#include <optional>

#include "ByteSource.h"
#include "picture/PngFile.h"

// Private to the picture library: DecodePng on a file that is already open.
namespace tavrel::detail {

// DecodePng reading from `source` (positioned at the signature): the same checks and
// outcomes, and no more of the file is read than the chunks up to IEND.
PngDecode DecodePngFrom(ByteSource& source, std::optional<std::int32_t> required_width,
                        std::optional<std::int32_t> required_height);

}  // namespace tavrel::detail
