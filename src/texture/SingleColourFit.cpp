/*
 * Builds, on first use, the tables of best endpoint pairs for each 8-bit channel value: one for
 * 5-bit channels and one for 6-bit green. BuildTable tries every pair of grid levels. Each
 * accessor keeps its table in a function-local static, so the table is built once and the
 * 256-entry pointer stays valid.
 */
#include "SingleColourFit.h"

#include <array>
#include <cstdlib>

#include "Rgb565.h"

namespace tavrel::detail {
namespace {

using PairTable = std::array<EndpointPair, 256>;

PairTable BuildTable(int bits, int (*widen)(int), int (*tool_widen)(int)) {
    PairTable table{};
    const int levels = 1 << bits;
    for (int v = 0; v < 256; ++v) {
        int best_score = -1;
        for (int a = 0; a < levels; ++a) {
            for (int b = 0; b < levels; ++b) {
                const int error = std::abs(Third(widen(a), widen(b)) - v);
                const int tool_error = std::abs(Third(tool_widen(a), tool_widen(b)) - v);
                // One integer compare ranks the three criteria in order. The error (at most 255)
                // sits from bit 16, the tool error (at most 255) in bits 8 to 15, and |a - b| (at
                // most 63) in the low byte. Strict < keeps the first pair found, smallest a then
                // b, on a full tie.
                const int score = (error << 16) | (tool_error << 8) | std::abs(a - b);
                if (best_score < 0 || score < best_score) {
                    best_score = score;
                    table[v] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
                }
            }
        }
    }
    return table;
}

}  // namespace

const EndpointPair* FiveBitPairs() {
    static const PairTable table = BuildTable(5, Widen5, ToolWiden5);
    return table.data();
}

const EndpointPair* SixBitPairs() {
    static const PairTable table = BuildTable(6, Widen6, ToolWiden6);
    return table.data();
}

}  // namespace tavrel::detail
