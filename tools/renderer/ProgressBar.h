#pragma once

// A one-line progress bar on stderr, drawn only when stderr is a terminal.

#include <chrono>
#include <cstdint>

namespace render {

class ProgressBar {
public:
    // Shows nothing unless `enabled` and stderr is a terminal.
    ProgressBar(int64_t totalFrames, bool enabled);
    ~ProgressBar();

    void update(int64_t framesDone);
    void finish();  // clears the line

private:
    void draw(int64_t framesDone);

    int64_t total_;
    bool visible_;
    int lastPercent_ = -1;
    std::chrono::steady_clock::time_point lastDraw_;
};

}  // namespace render
