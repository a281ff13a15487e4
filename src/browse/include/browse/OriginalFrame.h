#pragma once

#include "browse/Session.h"
#include "texture/Picture.h"

// The original picture of the current frame, for comparing a changed frame with the game's
// own: the frame as the block's kept original holds it (originals/, kept by the first save
// that replaced the block), or, for a block no save has replaced yet, as the archive holds it.
namespace tavrel {

enum class OriginalLook {
    Shown,       // the frame differs from its original; `picture` is the original
    Unchanged,   // the frame holds its original
    NoOriginal,  // nothing is kept for the block and the frame is as the archive holds it
    Unreadable,  // the original cannot be read or decoded
};

struct OriginalFrame {
    OriginalLook look = OriginalLook::NoOriginal;
    Picture picture;
};

// Reads the original of the state's current frame (decoded as the display decodes).
OriginalFrame ReadOriginalFrame(Session& s);

}  // namespace tavrel
