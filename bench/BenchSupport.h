#pragma once

// What the benchmark programs share: the window and progress of a batch without a window, and
// the reference writer the export and write-back figures are measured against.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "archive/ArchiveIndex.h"
#include "archive/LwCodec.h"
#include "base/Bytes.h"
#include "batch/BatchState.h"
#include "batch/RunBatch.h"
#include "browse/Browsing.h"
#include "browse/Session.h"
#include "browse/UiPort.h"

namespace tavrel::bench {

// Registration of a benchmark whose one iteration is a whole run (an import, an export, a
// rebuild): wall time in milliseconds, one iteration, five repetitions whose median the
// report takes. `BENCHMARK(BM_X)->Apply(bench::OneRunFiveTimes);`
inline void OneRunFiveTimes(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
}

// Messages are counted (and shown on stderr); every task for the user-interface thread runs at
// once on the calling thread; every dialog is cancelled.
class BenchUi : public UiPort {
public:
    int messages = 0;
    void ShowMessage(const std::string& text, const std::string&) override {
        ++messages;
        std::fprintf(stderr, "bench: message: %s\n", text.c_str());
    }
    void SetTitle(const std::string&) override {}
    void InvalidateView() override {}
    void SetScrollExtent(int, int) override {}
    std::optional<std::filesystem::path> AskSaveBitmap() override { return std::nullopt; }
    std::optional<std::string> AskNumberText() override { return std::nullopt; }
    std::optional<std::filesystem::path> BrowseFolder(const std::string&) override {
        return std::nullopt;
    }
    void RunOnUiThread(const std::function<void()>& task) override { task(); }
};

// A batch as the window runs it (BeginBatch, RunBatch, EndBatch), on the calling thread and
// without an observer; the report lands in batch.report. False when it could not begin.
inline bool RunWindowBatch(Session& s, BatchState& batch, BatchMode mode) {
    const BatchRequest request = StartRequest(s, batch, mode);
    if (!BeginBatch(s, mode)) return false;
    batch.report = RunBatch(request, s, BatchObserver{});
    ReleaseImportHold(batch);
    EndBatch(s, mode, batch.report);
    return true;
}

// The reference writer: `bytes` into a new `path` with 1 MiB write() calls (what `dd bs=1M`
// does), flushed to the disk first when `sync` is set. False when any step failed.
inline bool WriteInChunks(const std::filesystem::path& path, const Bytes& bytes, bool sync) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(kChunk, bytes.size() - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool synced = fd >= 0 && (!sync || ::fsync(fd) == 0);
    return fd >= 0 && ::close(fd) == 0 && synced && done == bytes.size();
}

// A new folder "<temp>/<prefix>-XXXXXX" of this run, removed with all it holds when the object
// goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A session with `archive` open as the file tree leaves it after a selection, its batch
// import at `quality` on `threads` (0: all cores).
struct OpenSession {
    BenchUi ui;
    Session s;

    OpenSession(const std::filesystem::path& archive, const std::filesystem::path& program_dir,
                EncodeQuality quality = EncodeQuality::Default, int threads = 0) {
        s.ui = &ui;
        s.program_dir = program_dir;
        s.codec = MakeBuiltinLwCodec();
        s.encode_options.quality = quality;
        s.encode_options.threads = threads;
        s.state.archive.archive_path = archive;
        s.state.archive.archive_name = archive.filename().string();
        OpenSelectedArchive(s);
    }
    ~OpenSession() { CloseArchive(s.state.archive); }
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;
    // Open and of `blocks` blocks.
    bool Ready(std::uint32_t blocks) const {
        return s.state.archive_open && s.state.block_count == blocks;
    }
};

}  // namespace tavrel::bench
