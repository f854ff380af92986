/*
 * Tests for the instance built-in rows on fresh instances. Motion rows keep hspeed and vspeed
 * consistent with speed and direction. Position is stored at single precision and marks the
 * bounding box dirty. The tests also cover alarm index handling, the two flag rounding rules,
 * image and sprite rows scaled by the instance, lazy box recomputation, path and depth rows, and
 * physics rows in a room without a world. Each test owns its instances through unique_ptr, so they
 * are freed at the end of the test.
 */
#include <cmath>
#include <functional>
#include <memory>

#include "Files/Object/InstanceTestSupport.h"
#include "Files/Variable/VariableTestSupport.h"
#include "Files/Code/VarsTestSupport.h"
#include "Run/Run_Deferred.h"
#include "Services/ErrorReport.h"

using namespace vartest;

namespace {

using InstanceVars = BuiltInTest;
using Ptr = std::unique_ptr<CInstance>;

Ptr NewInstance() { return Ptr(new CInstance(0, 0, 100000, -1, false)); }

TEST_F(InstanceVars, MotionRowsKeepTheVelocityCoupled) {
    struct Case {
        const char* what;
        std::function<void(CInstance*)> act;
        double hspeed, vspeed, speed, direction;
    };
    // vspeed is negative upward: hspeed 3 and vspeed -4 give speed 5 and a direction of about
    // 53.13°, and vspeed 2 alone points at 270. Directions are wrapped into 0..360, so -30 becomes
    // 330 and 360 becomes 0.
    const Case cases[] = {
        {"hspeed 3, vspeed -4", [](CInstance* i) { Set(i, "hspeed", 3); Set(i, "vspeed", -4); }, 3, -4, 5,
         53.13010025024414},
        {"vspeed 2 from rest", [](CInstance* i) { Set(i, "vspeed", 2); }, 0, 2, 2, 270},
        {"hspeed -1", [](CInstance* i) { Set(i, "hspeed", -1); }, -1, 0, 1, 180},
        {"direction -30", [](CInstance* i) { Set(i, "direction", -30); }, 0, 0, 0, 330},
        {"direction 360", [](CInstance* i) { Set(i, "direction", 360); }, 0, 0, 0, 0},
        {"direction 90 at speed 4", [](CInstance* i) { Set(i, "speed", 4); Set(i, "direction", 90); }, 0, -4, 4, 90},
    };
    for (const Case& c : cases) {
        Ptr i = NewInstance();
        c.act(i.get());
        EXPECT_EQ(Num(i.get(), "hspeed"), c.hspeed) << c.what;
        EXPECT_EQ(Num(i.get(), "vspeed"), c.vspeed) << c.what;
        EXPECT_EQ(Num(i.get(), "speed"), c.speed) << c.what;
        EXPECT_EQ(Num(i.get(), "direction"), c.direction) << c.what;
        // -0.0 compares equal to 0, so only signbit can show that a snapped zero is negative.
        EXPECT_FALSE(std::signbit(Num(i.get(), "direction"))) << c.what;
    }
}

TEST_F(InstanceVars, SnappedZerosAreNeverNegative) {
    Ptr i = NewInstance();
    Set(i.get(), "hspeed", 1);
    double d = Num(i.get(), "direction");
    EXPECT_EQ(d, 0.0);
    EXPECT_FALSE(std::signbit(d));
    Ptr j = NewInstance();
    Set(j.get(), "speed", 2);  // direction 0: vspeed is -(2 sin 0)
    EXPECT_EQ(Num(j.get(), "hspeed"), 2);
    EXPECT_FALSE(std::signbit(Num(j.get(), "vspeed")));
}

TEST_F(InstanceVars, PositionIsNarrowedAndIgnoresTheIndex) {
    Ptr i = NewInstance();
    EXPECT_TRUE(Set(i.get(), "x", 5, 3));
    EXPECT_EQ(Num(i.get(), "x", 7), 5);
    Set(i.get(), "x", 0.1);
    // 0.10000000149011612 is the single-precision value nearest 0.1, showing x is narrowed to
    // float.
    EXPECT_EQ(Num(i.get(), "x"), 0.10000000149011612);
    EXPECT_TRUE(i->bboxDirty);
}

TEST_F(InstanceVars, AlarmsClampTheirIndexAndRoundHalvesToEven) {
    Ptr i = NewInstance();
    // Both out-of-range indexes, 12 on write and -3 on read, land on alarm 0. Halves round to
    // even: 3.5 to 4, 2.5 to 2.
    Set(i.get(), "alarm", 5, 12);
    EXPECT_EQ(i->alarm[0], 5);
    Set(i.get(), "alarm", 3.5, 2);
    EXPECT_EQ(i->alarm[2], 4);
    Set(i.get(), "alarm", 2.5, 2);
    EXPECT_EQ(i->alarm[2], 2);
    EXPECT_EQ(Num(i.get(), "alarm", 2), 2);
    EXPECT_EQ(Num(i.get(), "alarm", -3), 5);
}

TEST_F(InstanceVars, TheTwoFlagRules) {
    Ptr i = NewInstance();
    struct Case {
        const char* name;
        double in;
        double out;
    };
    // solid, visible and persistent round halves to even and are true when the result is nonzero,
    // so -0.6 gives 1 and 0.5 gives 0. timeline_running is true only above 0.5, so -0.6 gives 0.
    for (Case c : {Case{"solid", 0.4, 0}, {"solid", -0.6, 1}, {"solid", 0.6, 1}, {"solid", 0.5, 0},
                   {"timeline_running", 0.6, 1}, {"timeline_running", 0.5, 0}, {"timeline_running", -0.6, 0},
                   {"timeline_running", 0.4, 0}, {"visible", -0.6, 1}, {"persistent", 0.4, 0}}) {
        Set(i.get(), c.name, c.in);
        EXPECT_EQ(Num(i.get(), c.name), c.out) << c.name << " = " << c.in;
    }
}

TEST_F(InstanceVars, ImageRows) {
    Ptr i = NewInstance();
    Set(i.get(), "image_blend", 255);
    // The stored colour has its byte order swapped against the value read back.
    EXPECT_EQ(i->image_blend, 0xFF0000u);
    EXPECT_EQ(Num(i.get(), "image_blend"), 255);
    Set(i.get(), "image_blend", std::nan(""));
    EXPECT_EQ(i->image_blend, 0u);  // the indefinite integer's low 32 bits

    i->image_index = 2;
    // -1 keeps the current frame and sets the speed to 1. A frame number such as 3 stops the
    // animation with speed 0, and the row reads back what was assigned.
    Set(i.get(), "image_single", -1);
    EXPECT_EQ(i->image_index, 2);
    EXPECT_EQ(i->image_speed, 1);
    EXPECT_EQ(Num(i.get(), "image_single"), -1);
    Set(i.get(), "image_single", 3);
    EXPECT_EQ(i->image_speed, 0);
    EXPECT_EQ(Num(i.get(), "image_single"), 3);
}

TEST_F(InstanceVars, SpriteRowsFollowTheSprite) {
    int sprite = insttest::AddSprite(0, 0, 15, 7, 4, 2, 4);
    Ptr i = NewInstance();
    i->image_index = 5.5f;
    // Setting the sprite resets an index of 5.5, past the 4 frames, to 0, but keeps 3.9, which
    // lies within them.
    Set(i.get(), "sprite_index", sprite);
    EXPECT_EQ(i->image_index, 0);
    i->image_index = 3.9f;
    Set(i.get(), "sprite_index", sprite);
    EXPECT_FLOAT_EQ(i->image_index, 3.9f);
    EXPECT_EQ(Num(i.get(), "image_number"), 4);

    i->image_xscale = -2;
    i->image_yscale = 1.5f;
    // Each reading is the sprite size times the instance scale: width 16 × -2 = -32, height 8 ×
    // 1.5 = 12, and offsets 4 × -2 = -8 and 2 × 1.5 = 3.
    EXPECT_EQ(Num(i.get(), "sprite_width"), -32);
    EXPECT_EQ(Num(i.get(), "sprite_height"), 12);
    EXPECT_EQ(Num(i.get(), "sprite_xoffset"), -8);
    EXPECT_EQ(Num(i.get(), "sprite_yoffset"), 3);

    Set(i.get(), "sprite_index", insttest::kNoSprite);
    EXPECT_EQ(Num(i.get(), "sprite_width"), 0);
}

TEST_F(InstanceVars, TheBoxIsRecomputedOnlyWhenDirty) {
    int sprite = insttest::AddSprite(0, 0, 9, 9, 0, 0);
    Ptr i = NewInstance();
    i->SetSpriteIndex(sprite);
    Set(i.get(), "x", 20);
    EXPECT_TRUE(i->bboxDirty);
    // Reading a box edge while the box is dirty recomputes it and clears the flag.
    EXPECT_EQ(Num(i.get(), "bbox_left"), 20);
    EXPECT_FALSE(i->bboxDirty);
    i->bbox_left = 77;  // a clean box is read as stored
    EXPECT_EQ(Num(i.get(), "bbox_left"), 77);
}

TEST_F(InstanceVars, PathAndDepthRows) {
    Ptr i = NewInstance();
    Set(i.get(), "path_position", 1.7);
    // path_position is clamped to 0..1.
    EXPECT_EQ(Num(i.get(), "path_position"), 1);
    Set(i.get(), "path_position", -0.2);
    EXPECT_EQ(Num(i.get(), "path_position"), 0);

    ASSERT_NE(DepthChangeList, nullptr);
    int before = DepthChangeList->count;
    // Setting the depth to its current value queues nothing, and two changes on the same instance
    // add only one entry.
    Set(i.get(), "depth", i->depth);
    EXPECT_EQ(DepthChangeList->count, before);
    Set(i.get(), "depth", 10);
    Set(i.get(), "depth", 20);
    EXPECT_EQ(DepthChangeList->count, before + 1);
    EXPECT_EQ(Num(i.get(), "layer"), -1);
}

TEST_F(InstanceVars, PhysicsRowsWithoutAWorld) {
    Ptr i = NewInstance();
    RValue r = Get(i.get(), "phy_mass");
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_UNDEFINED));
    r = Get(i.get(), "phy_collision_points");
    EXPECT_EQ(RValue_Kind(&r), static_cast<uint32_t>(VALUE_UNDEFINED)) << "no world, nothing to count";
    // Without a physics world, reads give undefined and writes fail. Position and rotation report
    // different messages.
    std::string message = varstest::FatalMessageOf([&] { EXPECT_FALSE(Set(i.get(), "phy_position_x", 5)); });
    EXPECT_NE(message.find("Can not set any physics properties as physics has not been in this room."),
              std::string::npos) << message;
    message = varstest::FatalMessageOf([&] { EXPECT_FALSE(Set(i.get(), "phy_rotation", 5)); });
    EXPECT_NE(message.find("Can not set the physics property for object \"<undefined>\""), std::string::npos)
        << message;
}

}  // namespace
