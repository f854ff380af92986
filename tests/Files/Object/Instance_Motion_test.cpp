#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Files/Object/InstanceTestSupport.h"
#include "Object/Instance_Geometry.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"

namespace ZK_UNITY_ID {

using namespace insttest;

namespace {

using Motion = InstanceTest;
using Ptr = std::unique_ptr<CInstance>;

// A direction brought into [0, 360) by an exact remainder.
float Reduced(float d) {
    float r = std::fmod(d, 360.0f);
    return r < 0 ? r + 360.0f : r;
}

struct Expect {
    float hspeed, vspeed, speed, direction;
};

TEST_F(Motion, SettersKeepSpeedDirectionAndComponentsConsistent) {
    struct Case {
        const char* what;
        std::function<void(CInstance*)> act;
        Expect e;
    };
    const Case cases[] = {
        {"hspeed 3 then vspeed -4", [](CInstance* i) { i->SetHSpeed(3); i->SetVSpeed(-4); }, {3, -4, 5, 53.1301003f}},
        {"hspeed -2", [](CInstance* i) { i->SetHSpeed(-2); }, {-2, 0, 2, 180}},
        {"vspeed 2 alone", [](CInstance* i) { i->SetVSpeed(2); }, {0, 2, 2, 270}},
        {"vspeed -2 alone", [](CInstance* i) { i->SetVSpeed(-2); }, {0, -2, 2, 90}},
        {"direction -450", [](CInstance* i) { i->SetSpeed(1); i->SetDirection(-450); }, {0, 1, 1, 270}},
        {"direction 360 at speed 2", [](CInstance* i) { i->SetSpeed(2); i->SetDirection(360); }, {2, 0, 2, 0}},
        {"direction 720.5", [](CInstance* i) { i->SetDirection(720.5f); }, {0, 0, 0, 0.5f}},
        {"speed 1 at direction 90 snaps hspeed", [](CInstance* i) { i->SetDirection(90); i->SetSpeed(1); }, {0, -1, 1, 90}},
        {"a direction of 1e30 ends", [](CInstance* i) { i->SetDirection(1e30f); }, {0, 0, 0, Reduced(1e30f)}},
        {"a negative huge direction ends", [](CInstance* i) { i->SetDirection(-1e30f); }, {0, 0, 0, Reduced(-1e30f)}},
        {"motion_add 10 at 0", [](CInstance* i) { i->AddMotion(0, 10); }, {10, 0, 10, 0}},
        {"speed set to its value does nothing", [](CInstance* i) { i->direction = 45; i->SetSpeed(0); }, {0, 0, 0, 45}},
    };
    for (const Case& c : cases) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        c.act(i.get());
        EXPECT_FLOAT_EQ(i->hspeed, c.e.hspeed) << c.what;
        EXPECT_FLOAT_EQ(i->vspeed, c.e.vspeed) << c.what;
        EXPECT_FLOAT_EQ(i->speed, c.e.speed) << c.what;
        EXPECT_FLOAT_EQ(i->direction, c.e.direction) << c.what;
    }
}

// Degrees from speeds divide by single-precision pi: the exact angle of 3, -4 is 53.1301024 (whose
// nearest float is 53.130104), but dividing by that slightly larger pi gives 53.1301008, which rounds
// to 53.1301003. Expected values were worked out from atan2 in double precision times 180 divided by
// 3.1415927410125732, rounded to float; about a third of these pairs land one float step away from
// what the factor 57.29578f gives.
TEST_F(Motion, DirectionFromSpeedsDividesBySinglePrecisionPi) {
    struct Case {
        float hspeed, vspeed, direction;
    };
    const Case cases[] = {
        {1, -5, 78.6900635f},  {1, 6, 279.462341f},    {3, -4, 53.1301003f},  {12, -5, 22.6198635f},
        {2, -1, 26.5650501f},  {-3, -2, 146.309921f},  {-7, 2, 195.945404f},  {-3, 12, 255.96376f},
        {-4, 3, 216.869904f},  {1, 1, 315.0f},         {-1, -1, 135.0f},      {0, 5, 270.0f},
    };
    for (const Case& c : cases) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        i->SetHSpeed(c.hspeed);
        i->SetVSpeed(c.vspeed);
        EXPECT_EQ(i->direction, c.direction) << c.hspeed << ", " << c.vspeed;
    }
}

TEST_F(Motion, DirectionOfThreeFourAtSpeedFive) {
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->SetHSpeed(3);
    i->SetVSpeed(-4);
    EXPECT_EQ(i->direction, 53.1301003f);
    EXPECT_EQ(i->speed, 5.0f);
    // Exactly zero after snapping, not a tiny remainder.
    i->SetSpeed(1);
    i->SetDirection(90);
    EXPECT_EQ(i->hspeed, 0.0f);
}

// A direction above 360 becomes the exact remainder, for every size of value: whole multiples,
// values a step either side of them, fractions, the largest floats and the non-finite ones.
TEST_F(Motion, DirectionAbove360IsTheExactRemainder) {
    std::vector<float> values = {360.00003f, 361, 719.99994f, 720, 720.00006f, 1e6f + 0.5f, 16777216, 16777218,
                                 2147483520.0f, 2147483648.0f, 4294967296.0f, 1e30f, 3.4e38f, INFINITY, NAN};
    for (float m : {360.0f * 3, 360.0f * 1234567, 360.0f * 5965232}) {
        values.push_back(m);
        values.push_back(std::nextafter(m, 0.0f));
        values.push_back(std::nextafter(m, INFINITY));
    }
    uint32_t seed = 99;   // a fixed walk over float bit patterns between 360 and 2^32
    for (int k = 0; k < 20000; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t bits = 0x43B40001u + seed % (0x4F800000u - 0x43B40001u);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    for (float d : values) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        i->SetDirection(d);
        const float want = std::fmod(d, 360.0f);
        if (std::isnan(want)) {
            ASSERT_TRUE(std::isnan(i->direction)) << d;
        } else {
            ASSERT_EQ(i->direction, want) << std::hexfloat << d;
        }
    }
}

// Stepping a negative direction up by 360 ends on +0 for a multiple of 360; -0 is left as it is.
TEST_F(Motion, DirectionReducesToPositiveZeroFromNegativeMultiplesOf360) {
    struct Case {
        float d;
        bool negativeZero;
    };
    const Case cases[] = {{-360, false}, {-720, false}, {-36000, false}, {360, false}, {0, false}, {-0.0f, true}};
    for (const Case& c : cases) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        i->SetDirection(c.d);
        EXPECT_EQ(i->direction, 0.0f) << c.d;
        EXPECT_EQ(std::signbit(i->direction), c.negativeZero) << c.d;
    }
}

// Components within 1e-4 of a whole number land on it (as +0 for zero), whatever the speed's size:
// beyond 2^23 every float is whole, and a negative speed rounds the same way mirrored. The
// reference rounds with the library's nearest-integer function.
TEST_F(Motion, ComponentsSnapToTheNearestWholeNumberAtEverySize) {
    auto reference = [](float v) {
        const float r = std::nearbyint(v);
        return std::fabs(r - v) < 9.999999747378752e-05f ? r + 0.0f : v;
    };
    const float speeds[] = {1, 2.5f, -3, 7.75f, 1000, -65536.5f, 8388607, 8388609, 3e7f, -1e9f};
    int snapped = 0;
    for (float speed : speeds) {
        for (int tenth = 0; tenth < 3600; tenth += 7) {
            Ptr i(new CInstance(0, 0, 100000, -1, false));
            i->speed = speed;
            i->SetDirection(static_cast<float>(tenth) / 10.0f);
            const double r = Instance_Radians(i->direction);
            const float h = static_cast<float>(speed * std::cos(r)), v = static_cast<float>(-speed * std::sin(r));
            ASSERT_EQ(i->hspeed, reference(h)) << speed << " at " << tenth;
            ASSERT_EQ(i->vspeed, reference(v)) << speed << " at " << tenth;
            ASSERT_FALSE(std::signbit(i->hspeed) && i->hspeed == 0) << speed << " at " << tenth;
            snapped += (i->hspeed != h) + (i->vspeed != v);
        }
    }
    EXPECT_GT(snapped, 0);   // some components were moved onto a whole number
}

TEST_F(Motion, FrictionStopsAtZeroAndGravityAddsMotion) {
    struct Case {
        float speed, direction, friction, gravity, gravityDirection;
        Expect e;
    };
    const Case cases[] = {
        {0.3f, 0, 0.5f, 0, 270, {0, 0, 0, 0}},          // crosses zero: stops
        {-2, 0, 0.5f, 0, 270, {-1.5f, 0, -1.5f, 0}},    // negative speed moves towards zero
        {2, 180, 0.5f, 0, 270, {-1.5f, 0, 1.5f, 180}},
        {0, 0, 0.5f, 0.5f, 270, {0, 0.5f, 0.5f, 270}},  // at rest friction does nothing; gravity pulls down
        {3, 0, 0, 1, 90, {3, -1, std::sqrt(10.0f), 18.434948f}},
    };
    for (const Case& c : cases) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        i->direction = c.direction;
        i->SetSpeed(c.speed);
        i->friction = c.friction;
        i->gravity = c.gravity;
        i->gravity_direction = c.gravityDirection;
        i->ApplyFrictionGravity();
        EXPECT_NEAR(i->hspeed, c.e.hspeed, 1e-6) << c.speed << " " << c.friction;
        EXPECT_NEAR(i->vspeed, c.e.vspeed, 1e-6) << c.speed << " " << c.friction;
        EXPECT_NEAR(i->speed, c.e.speed, 1e-6) << c.speed << " " << c.friction;
        EXPECT_NEAR(i->direction, c.e.direction, 1e-4) << c.speed << " " << c.friction;
    }
}

class PathFollow : public InstanceTest {
protected:
    void SetUp() override {
        InstanceTest::SetUp();
        // A two-point open path along x: length 100, normal speed at both points.
        CPath* p = Path_New();
        Path_SetClosed(p, false);
        Path_AddPoint(p, 10, 20, 100);
        Path_AddPoint(p, 110, 20, 100);
        m_path = Path_Insert(p);
    }
    int m_path = -1;
};

TEST_F(PathFollow, StartPlacesAbsolutePathsAndKeepsRelativeOnes) {
    Ptr i(new CInstance(300, 400, 100000, -1, false));
    i->StartPath(m_path, -2, 1, 0, false, PATH_END_STOP);
    EXPECT_EQ(i->x, 110.0f);
    EXPECT_EQ(i->y, 20.0f);
    EXPECT_EQ(i->path_position, 1.0f);
    EXPECT_EQ(i->path_positionprevious, 1.0f);
    EXPECT_EQ(i->pathOriginX, 10.0f);

    Ptr r(new CInstance(300, 400, 100001, -1, false));
    r->StartPath(m_path, 2, 1, 0, true, PATH_END_RESTART);
    EXPECT_EQ(r->x, 300.0f);
    EXPECT_EQ(r->pathOriginX, 300.0f);
    EXPECT_EQ(r->path_position, 0.0f);
    EXPECT_EQ(r->path_endaction, PATH_END_RESTART);

    // A missing path, a negative scale and path -1 all leave path_index -1.
    r->StartPath(99, 2, 1, 0, true, 0);
    EXPECT_EQ(r->path_index, -1);
    r->StartPath(m_path, 3, -1, 0, true, 0);
    EXPECT_EQ(r->path_index, -1);
    EXPECT_EQ(r->path_speed, 3.0f);
    r->StartPath(-1, 0, 1, 0, true, 0);
    EXPECT_EQ(r->path_index, -1);
}

TEST_F(PathFollow, EndActionsOnATwoPointPath) {
    struct Case {
        const char* what;
        int endAction;
        float position, pathSpeed;   // position before the step; speed 30 moves 0.3 of the length
        bool ended;
        float positionAfter, speedAfter;
        int indexAfter;              // -1 when the path was left, else the path
        float x;
    };
    const Case cases[] = {
        {"stop forward", PATH_END_STOP, 0.95f, 30, true, 1.0f, 30, -1, 110},
        {"stop backward", PATH_END_STOP, 0.05f, -30, true, 0.0f, -30, -1, 10},
        {"restart", PATH_END_RESTART, 0.95f, 30, true, 0.25f, 30, 0, 35},
        {"continue", PATH_END_CONTINUE, 0.95f, 30, true, 0.25f, 30, 0, 135},
        {"reverse", PATH_END_REVERSE, 0.95f, 30, true, 0.75f, -30, 0, 85},
        {"reverse at the start", PATH_END_REVERSE, 0.05f, -30, true, 0.25f, 30, 0, 35},
        {"an unknown action stops at the end", 7, 0.05f, -30, true, 1.0f, -30, -1, 110},
        {"no end yet", PATH_END_STOP, 0.5f, 30, false, 0.8f, 30, 0, 90},
    };
    for (const Case& c : cases) {
        Ptr i(new CInstance(0, 0, 100000, -1, false));
        i->StartPath(m_path, c.pathSpeed, 1, 0, false, c.endAction);
        i->path_position = c.position;
        i->SetPosition(Path_GetX(Path_Find(m_path), c.position), 20);
        EXPECT_EQ(i->AdvancePath(), c.ended) << c.what;
        EXPECT_NEAR(i->path_position, c.positionAfter, 1e-5) << c.what;
        EXPECT_EQ(i->path_speed, c.speedAfter) << c.what;
        EXPECT_EQ(i->path_index, c.indexAfter < 0 ? -1 : m_path) << c.what;
        EXPECT_NEAR(i->x, c.x, 1e-3) << c.what;
        EXPECT_EQ(i->y, 20.0f) << c.what;
        // The step leaves no motion behind, with the direction along the step.
        EXPECT_EQ(i->speed, 0.0f) << c.what;
        EXPECT_EQ(i->hspeed, 0.0f) << c.what;
        EXPECT_EQ(i->vspeed, 0.0f) << c.what;
    }
}

TEST_F(PathFollow, StopWithPositiveSpeedLandsExactlyOnTheLastPoint) {
    Ptr i(new CInstance(0, 0, 100000, -1, false));
    i->StartPath(m_path, 7, 1, 0, false, PATH_END_STOP);
    int steps = 0;
    while (i->path_index >= 0 && steps < 100) {
        bool ended = i->AdvancePath();
        ++steps;
        EXPECT_EQ(ended, i->path_index < 0);
    }
    EXPECT_EQ(steps, 15);
    EXPECT_EQ(i->x, 110.0f);
    EXPECT_EQ(i->y, 20.0f);
    EXPECT_EQ(i->direction, 0.0f);
}

TEST_F(PathFollow, OrientationAndScaleTurnTheStepAroundTheOrigin) {
    Ptr i(new CInstance(50, 50, 100000, -1, false));
    i->StartPath(m_path, 20, 2, 90, true, PATH_END_STOP);
    i->AdvancePath();
    // 20 / (2 x 100) of the length, then turned 90 degrees counter-clockwise and doubled.
    EXPECT_NEAR(i->path_position, 0.1f, 1e-6);
    EXPECT_NEAR(i->x, 50, 1e-4);
    EXPECT_NEAR(i->y, 30, 1e-4);
    EXPECT_NEAR(i->direction, 90, 1e-4);
}

}  // namespace

}  // namespace ZK_UNITY_ID
