// Frame times of the desktop's overview while it scrolls through the first pictures of a
// 499-block archive and their thumbnails arrive from the thumbnail thread.
//
// A plain program (run by scripts/bench.sh without arguments): it writes a game folder with
// one 499-block archive of generated pictures (three per block, up to 512 x 512, every pixel
// class), opens it in the real main window (offscreen), shows the overview's block tab and
// scrolls it from top to bottom and back, one step per frame of 16.7 ms. Each frame's time
// is the user-interface thread's own work in it: the scroll, the delivery of the thumbnails
// that arrived, the requests for those now in sight and the paint of the window, timed from
// the scroll to the end of the event processing. It prints the largest and the 99th
// percentile frame time against the 16 ms a frame may take.
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "Language.h"
#include "MainWindow.h"
#include "OverviewPanel.h"
#include "TavrelApplication.h"
#include "demo/DemoGame.h"

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

constexpr std::uint32_t kBlocks = 499;
constexpr double kLimitMs = 16.0;
constexpr qint64 kFrameNs = 16'666'667;

// Every frame of the demo game's plan, in order.
void Collect(const demo::NodePlan& node, std::vector<demo::FramePlan>& out) {
    out.insert(out.end(), node.frames.begin(), node.frames.end());
    for (const demo::NodePlan& child : node.children) Collect(child, out);
}

// One archive of 499 blocks, each a texture pack of three of the demo game's pictures.
demo::GamePlan OverviewGame() {
    std::vector<demo::FramePlan> pictures;
    for (const demo::ArchivePlan& archive : demo::MakeGamePlan(demo::DemoSize::Full).archives)
        for (const demo::NodePlan& block : archive.blocks) Collect(block, pictures);
    demo::GamePlan plan;
    demo::ArchivePlan archive;
    archive.path = "RES/Overview.bin";
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
        demo::NodePlan pack;
        pack.type = demo::NodeType::Pack;
        for (std::uint32_t f = 0; f < 3; ++f) {
            demo::FramePlan frame = pictures[(b * 3 + f) % pictures.size()];
            frame.seed += b;
            pack.frames.push_back(frame);
        }
        archive.blocks.push_back(pack);
    }
    plan.archives.push_back(archive);
    return plan;
}

// CPU time of the calling thread, in nanoseconds.
std::int64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// The calling thread's CPU time in the system (page faults, memory reclaim), in nanoseconds.
std::int64_t ThreadSystemNs() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return std::int64_t{usage.ru_stime.tv_sec} * 1'000'000'000 +
           std::int64_t{usage.ru_stime.tv_usec} * 1000;
}

struct Run {
    std::vector<double> frame_ms;  // wall time
    std::vector<double> cpu_ms;    // the UI thread's CPU time
    std::vector<double> sys_ms;    // the part of it spent in the system
    int paints = 0;
    std::uint64_t requests = 0;
};

// Counts the paints of the list's viewport.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Scrolls the list from top to bottom and back, `step` pixels a frame.
Run Scroll(shell::MainWindow& frame, QListWidget& list, int step) {
    PaintCounter counter;
    list.viewport()->installEventFilter(&counter);
    QScrollBar* bar = list.verticalScrollBar();
    const std::uint64_t requests_before = frame.Overview()->RequestsSent();
    Run run;
    std::vector<int> positions;
    for (int v = 0; v <= bar->maximum(); v += step) positions.push_back(v);
    positions.push_back(bar->maximum());
    for (int v = bar->maximum(); v >= 0; v -= step) positions.push_back(v);
    positions.push_back(0);
    for (int position : positions) {
        QElapsedTimer clock;
        clock.start();
        const std::int64_t cpu = ThreadCpuNs();
        const std::int64_t sys = ThreadSystemNs();
        bar->setValue(position);
        QCoreApplication::processEvents();
        const qint64 spent = clock.nsecsElapsed();
        run.frame_ms.push_back(static_cast<double>(spent) / 1e6);
        run.cpu_ms.push_back(static_cast<double>(ThreadCpuNs() - cpu) / 1e6);
        run.sys_ms.push_back(static_cast<double>(ThreadSystemNs() - sys) / 1e6);
        if (spent < kFrameNs)
            QThread::usleep(static_cast<unsigned long>((kFrameNs - spent) / 1000));
    }
    list.viewport()->removeEventFilter(&counter);
    run.paints = counter.paints;
    run.requests = frame.Overview()->RequestsSent() - requests_before;
    return run;
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

void Report(const char* name, const char* clock, const Run& run, const std::vector<double>& times) {
    const double max = *std::max_element(times.begin(), times.end());
    const double p99 = Percentile(times, 0.99);
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
    std::printf("| %s | %s | %zu | %d | %llu | %.2f | %.2f | %.2f | %.2f | %.2f |\n", name, clock,
                times.size(), run.paints, static_cast<unsigned long long>(run.requests), max, p99,
                mean, kLimitMs / max, kLimitMs / p99);
}

void Report(const char* name, const Run& run) {
    Report(name, "wall", run, run.frame_ms);
    Report(name, "UI thread CPU", run, run.cpu_ms);
    const auto worst = std::max_element(run.cpu_ms.begin(), run.cpu_ms.end());
    std::fprintf(stderr, "%s: the frame of most CPU: %.2f ms, %.2f ms of it in the system\n", name,
                 *worst, run.sys_ms[static_cast<std::size_t>(worst - run.cpu_ms.begin())]);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    const fs::path dir =
        fs::temp_directory_path() /
        ("tavrel-overview-bench-" + std::to_string(QCoreApplication::applicationPid()));
    fs::remove_all(dir);
    const demo::DemoResult written = demo::WriteGame(OverviewGame(), dir / "game");
    if (!written.ok) {
        std::fprintf(stderr, "overview_bench: %s\n", written.error.c_str());
        return 1;
    }
    fs::create_directories(dir / "program");
    int status = 0;
    {
        shell::TavrelApplication app(dir / "program");
        if (!app.Start(shell::Language::Chinese)) return 1;
        shell::MainWindow& frame = *app.MainFrame();
        frame.resize(1100, 760);
        frame.ShowOverview(true, false);
        frame.OpenArchiveFile(dir / "game" / "RES" / "Overview.bin");
        shell::OverviewPanel& panel = *frame.Overview();
        panel.Tabs()->setCurrentIndex(1);
        QListWidget& list = *panel.BlockList();
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        if (list.count() != static_cast<int>(kBlocks)) {
            std::fprintf(stderr, "overview_bench: the overview lists %d blocks\n", list.count());
            status = 1;
        } else {
            const int step = shell::OverviewPanel::kCellHeight / 2;
            std::printf(
                "Scrolling the overview's block tab of a %u-block archive (three generated "
                "pictures per block, up to 512 x 512, Bgra32, Dxt1 and Dxt5; %.1f MB) in a "
                "1100 x 760 window (offscreen), %d px per frame of 16.7 ms, top to bottom "
                "and back. Frame time: the UI thread's scroll, thumbnail deliveries, "
                "requests and paint in that frame, as wall time (which includes the time the "
                "system gave other processes meanwhile) and as the UI thread's own CPU time. "
                "Ratio: the 16 ms limit over the figure (above 1: within it).\n\n",
                kBlocks, static_cast<double>(written.bytes) / 1e6, step);
            std::printf(
                "| run | clock | frames | paints | thumbnails asked | max (ms) | 99th pct (ms) | "
                "mean (ms) | 16 ms / max | 16 ms / 99th pct |\n");
            std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
            Report("first scroll, thumbnails arriving", Scroll(frame, list, step));
            Report("second scroll, from the cache", Scroll(frame, list, step));
            std::printf("\nThumbnail cache after the runs: %.1f MiB of %lld MiB.\n",
                        static_cast<double>(panel.CachedBytes()) / (1 << 20),
                        static_cast<long long>(shell::OverviewPanel::kCacheBytes >> 20));
        }
        frame.close();
        app.Finish();
    }
    fs::remove_all(dir);
    return status;
}
