// For skip-test.sh: a GoogleTest program whose only test skips through tests/Skip.h.
#include "tests/Skip.h"

TEST(SkipProbe, Skips) {
    VOCAL_SKIP() << "no widget here";
    ADD_FAILURE() << "went on after the skip";
}
