#pragma once

#include <QImage>

#include "texture/Picture.h"

namespace tavrel::shell {

// The picture's BGRA pixels as an opaque 32-bit image (alpha left out, as the picture view
// first shows a frame). The image shares the picture's pixels: scale or copy it before the
// picture changes or goes away.
QImage OpaqueImage(const Picture& picture);

}  // namespace tavrel::shell
