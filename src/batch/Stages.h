/*
 * Declares the two batch runners that RunBatch chooses between by mode, and helpers that pass
 * progress and messages on only where the observer set that callback.
 */
#pragma once

#include <stop_token>

#include "batch/RunBatch.h"

// The two kinds of batch behind RunBatch.
namespace tavrel::batch_detail {

BatchReport RunExport(const BatchRequest& request, Session& s, const BatchObserver& observer,
                      std::stop_token stop);
BatchReport RunImport(const BatchRequest& request, Session& s, const BatchObserver& observer,
                      std::stop_token stop);

// Tells the observer, when it listens.
inline void Tell(const BatchObserver& observer, const BatchProgress& progress) {
    if (observer.progress) observer.progress(progress);
}
inline void Say(const BatchObserver& observer, const BatchMessage& message) {
    if (observer.message) observer.message(message);
}
inline void Say(const BatchObserver& observer, const std::string& text) {
    // The plain text is wrapped in a BatchMessage with its other fields empty and zero.
    Say(observer, BatchMessage{text, {}, 0, 0});
}

}  // namespace tavrel::batch_detail
