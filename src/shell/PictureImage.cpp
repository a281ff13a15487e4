/*
 * Wraps the picture's pixel buffer in a QImage, four bytes per pixel per row.
 */
#include "PictureImage.h"

namespace tavrel::shell {

QImage OpaqueImage(const Picture& picture) {
    return QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                  QImage::Format_RGB32);
}

}  // namespace tavrel::shell
