#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/Pose.h"
#include "support/Near.h"

using namespace Platform;
using namespace Platform::Render;

namespace {

// The top of a model standing 0.25 tall, once posed.
Vec3 Top(const std::string& state, float time, const Mat4& parent = Mat4(1.0f), Strike strike = Strike::Lunge) {
    Animator a;
    a.Play(state);
    a.stateTime = time;
    return Vec3(parent * AnimationPose(a, strike) * glm::vec4(0, 0.25f, 0, 1));
}

}  // namespace

TEST(AnimationPose, EachStateShowsItsMovementAndThenLetsGo) {
    struct Case {
        const char* state;
        float time;
        Vec3 expectSign;  // -1, 0 or 1 per axis: which way the top has moved from standing
    };
    const Case cases[] = {
        {"Jump", 0.15f, {0, 1, 0}},                                // up in the middle of the hop
        {"Attack", 0.14f, {1, -1, 0}},                             // leaning forward, towards +x
        {"Death", 0.6f, {-1, -1, 0}},                              // lying on its back
        {"Jump", 1.0f, {0, 0, 0}},                                 // the hop is over
        {"Attack", 1.0f, {0, 0, 0}},   {"Wave", 0.1f, {0, 0, 0}},  // a state with no look stands still
    };
    const Vec3 standing(0, 0.25f, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " at " + std::to_string(c.time));
        const Vec3 moved = Top(c.state, c.time) - standing;
        for (int axis = 0; axis < 3; ++axis) {
            if (c.expectSign[axis] == 0)
                EXPECT_NEAR(moved[axis], 0, 1e-4f) << "axis " << axis;
            else
                EXPECT_GT(moved[axis] * c.expectSign[axis], 0.01f) << "axis " << axis;
        }
    }
}

TEST(AnimationPose, TheDeadStayDownSunkIntoTheGround) {
    const Vec3 fallen = Top("Death", StateLength("Death") - 0.6f);
    const Vec3 sunk = Top("Death", StateLength("Death") + 5);
    EXPECT_LT(fallen.y, 0.1f);
    EXPECT_LT(sunk.y, fallen.y - 0.05f);
}

TEST(AnimationPose, AMirroredSoldierStrikesTheWayItFaces) {
    const Mat4 mirrored = glm::scale(Mat4(1.0f), Vec3(-1, 1, 1));
    EXPECT_LT(Top("Attack", 0.14f, mirrored).x, -0.01f);
}

TEST(AnimationPose, AShooterRecoilsWhereASwordsmanLunges) {
    EXPECT_LT(Top("Attack", 0.14f, Mat4(1.0f), Strike::Shot).x, -0.01f);
    EXPECT_GT(Top("Attack", 0.14f, Mat4(1.0f), Strike::Lunge).x, 0.01f);
    EXPECT_NEAR(Top("Attack", 1.0f, Mat4(1.0f), Strike::Shot).x, 0, 1e-5f);
}
