/*
 * Stands in for the window layer. Every recorder and dialog answer works under one mutex_. Dialog
 * answers are popped from the public queues through Answer, and a missing answer is a test
 * failure. Once StartUiThread has run, RunOnUiThread queues each task for a loop thread and blocks
 * until a wrapper marks it done. Window operations pass through NoteCall, which counts calls made
 * from any other thread.
 */
#include "support/FakeUi.h"

#include <gtest/gtest.h>

namespace tavrel::test {

// Stopping here joins the loop thread, whose lambda uses this, before the members go.
FakeUi::~FakeUi() { StopUiThread(); }

void FakeUi::StartUiThread() {
    std::unique_lock lock(mutex_);
    // A second start is ignored.
    if (threaded_) return;
    stopping_ = false;
    threaded_ = true;
    // The loop holds mutex_ only while waiting. It unlocks around each task so that tasks can call
    // the locking members without deadlock.
    ui_thread_ = std::thread([this] {
        std::unique_lock loop(mutex_);
        for (;;) {
            wake_.wait(loop, [this] { return stopping_ || !queue_.empty(); });
            // The loop returns only when the queue is empty, so tasks queued before a stop still
            // run.
            if (queue_.empty()) return;
            auto task = std::move(queue_.front());
            queue_.pop_front();
            loop.unlock();
            task();
            loop.lock();
        }
    });
    ui_id_ = ui_thread_.get_id();
}

// The lock is released before join, because the loop needs mutex_ to see stopping_.
void FakeUi::StopUiThread() {
    {
        std::lock_guard lock(mutex_);
        if (!threaded_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    ui_thread_.join();
    std::lock_guard lock(mutex_);
    threaded_ = false;
}

void FakeUi::RunOnUiThread(const std::function<void()>& task) {
    std::unique_lock lock(mutex_);
    // Inline tasks are counted too.
    ++tasks_;
    // On the UI thread itself the task runs inline; queuing it would wait on a loop that is busy
    // running the caller.
    if (!threaded_ || std::this_thread::get_id() == ui_id_) {
        lock.unlock();
        task();
        return;
    }
    // done and finished live on this stack, which stays alive because the caller waits until the
    // wrapper sets done under mutex_.
    bool done = false;
    std::condition_variable finished;
    queue_.push_back([&] {
        task();
        std::lock_guard done_lock(mutex_);
        done = true;
        finished.notify_all();
    });
    wake_.notify_all();
    // The wait releases mutex_, letting the loop take the task.
    finished.wait(lock, [&] { return done; });
}

// Before StartUiThread no call counts as off-thread.
void FakeUi::NoteCall() {
    // Called with mutex_ held.
    if (threaded_ && std::this_thread::get_id() != ui_id_) ++off_thread_;
}

void FakeUi::ShowMessage(const std::string& text, const std::string& caption) {
    {
        std::lock_guard lock(mutex_);
        NoteCall();
        messages_.push_back({text, caption});
    }
    // The callback runs after the lock is released, so it may call back into FakeUi.
    if (on_message) on_message(text);
}

void FakeUi::SetTitle(const std::string& title) {
    std::lock_guard lock(mutex_);
    NoteCall();
    titles_.push_back(title);
}

void FakeUi::InvalidateView() {
    std::lock_guard lock(mutex_);
    NoteCall();
    ++invalidations_;
}

void FakeUi::SetScrollExtent(int width, int height) {
    std::lock_guard lock(mutex_);
    NoteCall();
    extent_ = {width, height};
}

template <typename T>
std::optional<T> FakeUi::Answer(std::deque<std::optional<T>>& queue, const char* dialog) {
    std::lock_guard lock(mutex_);
    NoteCall();
    ++dialogs_;
    // The dialog is counted even without an answer, and it returns nullopt as a cancel would.
    if (queue.empty()) {
        ADD_FAILURE() << "unexpected " << dialog << " dialog";
        return std::nullopt;
    }
    auto answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

std::optional<std::filesystem::path> FakeUi::AskSaveBitmap() {
    return Answer(save_answers, "save");
}
std::optional<UiPort::SavePictureChoice> FakeUi::AskSavePicture() {
    // The format is popped before the path, so a cancelled save still uses up one format.
    PictureFileFormat format = PictureFileFormat::Bmp;
    {
        std::lock_guard lock(mutex_);
        if (!save_formats.empty()) {
            format = save_formats.front();
            save_formats.pop_front();
        }
    }
    auto path = AskSaveBitmap();
    if (!path) return std::nullopt;
    return SavePictureChoice{std::move(*path), format};
}
std::optional<std::string> FakeUi::AskNumberText() { return Answer(number_answers, "number"); }
std::optional<std::filesystem::path> FakeUi::BrowseFolder(const std::string&) {
    return Answer(folder_answers, "folder");
}

std::vector<FakeUi::Message> FakeUi::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<std::string> FakeUi::MessageTexts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& m : messages_) texts.push_back(m.text);
    return texts;
}

std::vector<std::string> FakeUi::Titles() const {
    std::lock_guard lock(mutex_);
    return titles_;
}

std::string FakeUi::Title() const {
    std::lock_guard lock(mutex_);
    return titles_.empty() ? "" : titles_.back();
}

int FakeUi::Invalidations() const {
    std::lock_guard lock(mutex_);
    return invalidations_;
}

std::pair<int, int> FakeUi::Extent() const {
    std::lock_guard lock(mutex_);
    return extent_;
}

int FakeUi::DialogsAsked() const {
    std::lock_guard lock(mutex_);
    return dialogs_;
}

int FakeUi::OffUiThreadCalls() const {
    std::lock_guard lock(mutex_);
    return off_thread_;
}

int FakeUi::TasksRun() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

bool FakeUi::OnUiThread() const {
    std::lock_guard lock(mutex_);
    return !threaded_ || std::this_thread::get_id() == ui_id_;
}

// The extent and the answer queues are left as they are.
void FakeUi::Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
    titles_.clear();
    invalidations_ = 0;
    dialogs_ = 0;
    off_thread_ = 0;
    tasks_ = 0;
}

}  // namespace tavrel::test
