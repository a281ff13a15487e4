#pragma once

#include "ColourFit.h"

// The fast level's endpoint search for four blocks at once, one block in each lane of the
// four-wide floats: the long chains of dependent steps of one block (means, power iteration,
// two refits) then run side by side.
namespace tavrel::detail {

inline constexpr int kFastFitBlocks = 4;

// out[n] = FitEndpoints(px[n], EncodeQuality::Fast) for n < 4, bit for bit: every lane does
// the float operations of the one-block search in the same order.
void FitFastFour(const BlockPixels* px, EndpointPair565* out);

}  // namespace tavrel::detail
