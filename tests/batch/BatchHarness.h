#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchState.h"
#include "batch/RunBatch.h"
#include "support/Harness.h"

namespace tavrel::test {

// The progress the batch told, in order. Texts, ranges and positions are recorded as they
// change, as a progress dialog would show them.
struct RecordingProgress {
    std::vector<BatchProgress> steps;
    std::vector<std::string> texts;
    std::vector<std::uint16_t> ranges;
    std::vector<std::int32_t> positions;

    void Reset() { *this = RecordingProgress{}; }
    void Record(const BatchProgress& p) {
        const BatchProgress last = steps.empty() ? BatchProgress{} : steps.back();
        steps.push_back(p);
        if (p.text != last.text) texts.push_back(p.text);
        if (p.maximum != last.maximum || ranges.empty()) ranges.push_back(p.maximum);
        if (p.position != last.position || positions.empty()) positions.push_back(p.position);
    }
};

// A harness whose window runs on a UI thread of its own, and a thread to run batches on, as
// the progress dialog does: the window begins the batch, the batch runs on its own thread
// telling the window its progress and messages, and the window ends it.
struct BatchHarness : Harness {
    BatchState batch;
    RecordingProgress progress;
    // Called with each progress step on the batch's thread (after it was recorded).
    std::function<void(const BatchProgress&)> on_progress;
    std::vector<BatchMessage> messages;  // as the batch told them
    // The "中止" button.
    std::stop_source stop;
    bool began = false;

    BatchHarness() { ui.StartUiThread(); }
    ~BatchHarness() { ui.StopUiThread(); }

    void OnUi(const std::function<void()>& task) { ui.RunOnUiThread(task); }
    void SelectOnUi(const std::filesystem::path& archive) {
        OnUi([&] { Select(archive); });
    }
    // The "开始" button: the window's steps before and after on its thread, the batch between
    // on a thread of its own; messages are shown by the window while the batch waits.
    void Run(BatchMode mode) {
        BatchRequest request;
        OnUi([&] {
            request = StartRequest(s, batch, mode);
            began = BeginBatch(s, mode);
        });
        if (!began) return;
        BatchObserver observer;
        observer.progress = [this](const BatchProgress& p) {
            progress.Record(p);
            if (on_progress) on_progress(p);
        };
        observer.message = [this](const BatchMessage& m) {
            OnUi([&] { s.ui->ShowMessage(m.text); });
            messages.push_back(m);
        };
        std::thread worker(
            [&] { batch.report = RunBatch(request, s, observer, stop.get_token()); });
        worker.join();
        ReleaseImportHold(batch);
        OnUi([&] { EndBatch(s, mode, batch.report); });
    }
    void Export(const std::string& first, const std::string& last,
                const std::filesystem::path& folder) {
        ASSERT_TRUE(CheckExportParameters(batch, first, last, folder.string()));
        Run(BatchMode::Export);
    }
    void Import(const std::filesystem::path& folder) {
        HoldForImport(s, batch);  // as the import's parameter dialog does
        ASSERT_TRUE(CheckImportParameters(batch, folder.string()));
        Run(BatchMode::Import);
    }
    const BatchReport& report() const { return batch.report; }
};

}  // namespace tavrel::test
