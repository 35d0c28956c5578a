#include <gtest/gtest.h>

#include "engine/scene/input/Input.h"

namespace Engine
{
namespace
{

class InputTest : public ::testing::Test
{
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// Samples of a finger that come after its lift in the same frame (a host script or platform bridge
// that sends them late) change nothing: the finger is lifted this frame and gone the next, instead
// of coming back as held.
TEST_F(InputTest, SamplesAfterALiftInTheSameFrameLeaveTheFingerLifted)
{
    for (const TouchPhase late :
         {TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended, TouchPhase::Canceled})
    {
        SCOPED_TRACE(static_cast<int>(late));
        Input::Reset();
        Input::InjectTouch(3, TouchPhase::Began, {10, 10});
        Input::BeginFrame();
        ASSERT_EQ(Input::touchCount(), 1);

        Input::InjectTouch(3, TouchPhase::Ended, {20, 10});
        Input::InjectTouch(3, late, {90, 90});
        Input::BeginFrame();
        ASSERT_EQ(Input::touchCount(), 1);
        EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
        EXPECT_EQ(Input::GetTouch(0).position, Vector2(20, 10));
        EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 0));

        Input::BeginFrame();
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

}  // namespace
}  // namespace Engine
