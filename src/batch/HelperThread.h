#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A second thread kept for the length of a batch, so that work split across both cores does
// not pay for starting a thread each time. One task at a time: Start hands it over, Wait
// returns once it has ended.
namespace tavrel::batch_detail {

class HelperThread {
public:
    HelperThread();
    ~HelperThread();  // waits for a running task, then ends the thread
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Whether there is a second core for the helper to run on.
    static bool Worthwhile();

    void Start(std::function<void()> task);
    void Wait();

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> task_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace tavrel::batch_detail
