/*
 * Draws a text bar on stderr by rewriting one line with carriage returns. update limits how often
 * it draws, and finish blanks the line and switches the bar off, so the destructor's call does
 * nothing after an explicit one.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace render {
namespace {
constexpr int barWidth = 40;
constexpr auto redrawInterval = std::chrono::milliseconds(100);
}  // namespace

// A total of at least 1 keeps the divisions below defined for an empty render.
ProgressBar::ProgressBar(int64_t totalFrames, bool enabled)
    : total_(std::max<int64_t>(totalFrames, 1)), visible_(enabled && ::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int64_t framesDone) {
    if (!visible_) return;
    const auto now = std::chrono::steady_clock::now();
    const int percent = static_cast<int>(std::min<int64_t>(100, framesDone * 100 / total_));
    // Reaching 100 skips the time limit, so the full bar is drawn even right after another redraw.
    if (percent == lastPercent_ || (now - lastDraw_ < redrawInterval && percent < 100)) return;
    lastPercent_ = percent;
    lastDraw_ = now;
    draw(framesDone);
}

void ProgressBar::draw(int64_t framesDone) {
    const int filled = static_cast<int>(std::min<int64_t>(barWidth, framesDone * barWidth / total_));
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(barWidth - filled), '.');
    std::fprintf(stderr, "\rrendering [%s] %3d%%", bar.c_str(), lastPercent_);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!visible_) return;
    // The drawn line is 57 characters long at a bar width of 40, so 60 spaces cover it.
    std::fprintf(stderr, "\r%*s\r", barWidth + 20, "");
    std::fflush(stderr);
    visible_ = false;
}

}  // namespace render
