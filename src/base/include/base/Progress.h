#pragma once

#include <cstdint>
#include <functional>

// How long work reports how far it has come, and how its caller stops it: one callback,
// called with (steps done, steps in all). It returns true to go on, false to stop.
namespace tavrel {

using ProgressCallback = std::function<bool(std::uint32_t done, std::uint32_t total)>;

// Calls `progress` when there is one; true (go on) without one.
inline bool ReportProgress(const ProgressCallback& progress, std::uint32_t done,
                           std::uint32_t total) {
    return !progress || progress(done, total);
}

}  // namespace tavrel
