/*
 * Checks where layoutKnobs puts the eight knobs, first at the default size of EditorState and then
 * at a smaller one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "orvikvocal/editor/EditorWindow.h"

namespace orvik {
namespace {

// The step is (560 - 72) / 8 = 61, and the first centre is 36 plus half a step, 30.5 cut to 30, so
// 66.
TEST(EditorLayout, EightKnobsInOneRowAcrossTheFixedEditor) {
    EditorState state;
    layoutKnobs(state);
    const int32_t expectedX[] = {66, 127, 188, 249, 310, 371, 432, 493};
    const char* expectedNames[] = {"Low", "Comp", "Air", "Deess", "Body", "Delay", "Verb", "Out"};
    for (int32_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(state.knobs[k].x, expectedX[k]);
        EXPECT_EQ(state.knobs[k].y, 242);
        EXPECT_EQ(state.knobs[k].radius, 22);
        EXPECT_EQ(state.knobs[k].index, k);
        ASSERT_NE(state.knobs[k].name, nullptr);
        EXPECT_STREQ(state.knobs[k].name, expectedNames[k]);
    }
}

// The row stays 78 px above the bottom edge: 100 - 78 = 22.
TEST(EditorLayout, FollowsTheSizeWithTruncatingDivision) {
    EditorState state;
    state.width = 200;  // (200 - 72) = 128: step 16, first 8 + 36
    state.height = 100;
    layoutKnobs(state);
    EXPECT_EQ(state.knobs[0].x, 44);
    EXPECT_EQ(state.knobs[7].x, 44 + 7 * 16);
    EXPECT_EQ(state.knobs[3].y, 22);
}

}  // namespace
}  // namespace orvik
