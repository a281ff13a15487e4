/*
 * Builds SharedBytes views whose data pointer and size point into a shared owner: either a
 * moved-in vector or an uninitialised array.
 */
#include "archive/NodeBytes.h"

#include "archive/DurableFile.h"

namespace tavrel {

SharedBytes::SharedBytes(Bytes bytes) {
    auto owned = std::make_shared<Bytes>(std::move(bytes));
    // The pointer stays valid after owned is moved into owner_, because moving the shared_ptr does
    // not move the vector.
    data_ = owned->data();
    size_ = owned->size();
    owner_ = std::move(owned);
}

SharedBytes SharedBytes::ForOverwrite(std::size_t size) {
    auto array = std::make_shared_for_overwrite<std::uint8_t[]>(size);
    SharedBytes buffer;
    buffer.data_ = array.get();
    buffer.size_ = size;
    buffer.owner_ = std::move(array);
    AdviseLargeBuffer(buffer.data_, size);
    return buffer;
}

}  // namespace tavrel
