/*
 * Draws the batch progress bar on stderr: Show and Update store the latest position, total and
 * text, and Draw rewrites the line in place with a carriage return; Close ends the line only if a
 * bar was drawn.
 */
#include <algorithm>
#include <cstdio>

#include "CliCommand.h"
#include "CliUi.h"

namespace tavrel::cli {

CliProgress::CliProgress() : enabled_(StderrIsTerminal()) {}

CliProgress::~CliProgress() { Close(); }

void CliProgress::Close() {
    if (enabled_ && drawn_) std::fputs("\n", stderr);
    drawn_ = false;
}

void CliProgress::Show(const BatchProgress& progress) {
    Update(progress.position, progress.maximum, progress.text);
}

void CliProgress::Update(std::int64_t done, std::int64_t total, const std::string& text) {
    done_ = done;
    total_ = total;
    text_ = text;
    Draw();
}

void CliProgress::Draw() {
    if (!enabled_) return;
    constexpr int kWidth = 30;
    // A total of 0 counts as 1 so the division is defined; done 7 of 20 fills 7*30/20 = 10 of the
    // 30 marks.
    const std::int64_t total = std::max<std::int64_t>(total_, 1);
    const int filled =
        static_cast<int>(std::clamp<std::int64_t>(done_ * kWidth / total, 0, kWidth));
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '-');
    std::fprintf(stderr, "\r[%s] %lld/%lld %s\033[K", bar.c_str(), static_cast<long long>(done_),
                 static_cast<long long>(total_), text_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace tavrel::cli
