#pragma once

// The one way a GoogleTest check reports itself skipped; tests/skip.sh is its twin for scripts.
// With CI=true (CI sets it) a skipped check would let CI pass without having run, so it fails
// instead.
//   VOCAL_SKIP() << "why";     in place of GTEST_SKIP(), in a test body or SetUp
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vocaltest {

inline bool skipsFail() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace vocaltest

#define VOCAL_SKIP()                                                                           \
    return GTEST_MESSAGE_(                                                                     \
        ::vocaltest::skipsFail() ? "CI=true: a check that would be skipped fails" : "Skipped", \
        ::vocaltest::skipsFail() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip)
