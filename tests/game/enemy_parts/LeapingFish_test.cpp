// The fish generator's leaping fish, made as the generator makes it (4 px above view 0's bottom,
// nothing written): its side by the view's middle, its seeded speed and look, the arc against the
// replay through terrain, the capped fall, the end below the room only, and the enemy parent's
// stomp, spin and side contact.
#include <string>
#include <utility>
#include <vector>

#include "Contact.h"
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using XY = std::pair<double, double>;

class FishTest : public enemykit::SectionTest {
protected:
    // A flat section with ten empty rows under its floor (the room 368 px high), the player at its
    // left end, the view at the top left: its bottom edge (216) lies below the floor.
    void Section(bool blockAcross = false) {
        std::vector<std::string> rows = enemykit::Flat();
        rows[11][1] = 'P';
        if (blockAcross) rows[3] = std::string(rows[3].size(), '#');
        for (int r = 0; r < 10; ++r) rows.push_back(std::string(rows[0].size(), ' '));
        ASSERT_NE(Build(rows), nullptr);
        ASSERT_NE(player, nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    double Bottom() const { return rig.Num(nullptr, "view_yview", 0) + rig.Num(nullptr, "view_hview", 0) - 4; }
    double Middle() const { return rig.Num(nullptr, "view_xview", 0) + rig.Num(nullptr, "view_wview", 0) / 2; }
    CInstance* Fish(double x) { return enemykit::Spawn(rig, R::obj_generatorfinbo, x, Bottom()); }
};

// Seeded, at the view's middle it leaps right at 80 degrees, one pixel right of it left at 100, with
// 4 + random(3) drawn first and the look's choose after it. The path equals the replay with or
// without a solid row across the arc; every step ends with vspeed at most 4.1; it lives on far
// below the view and goes in the first step that starts with its y below the room.
TEST_F(FishTest, LeapsTowardTheMiddleThroughTerrainAndEndsBelowTheRoom) {
    struct Case {
        const char* name;
        double dx;  // from the view's middle
        bool block;
        int seed;
        double direction, direct;
    } const cases[] = {
        {"at the middle", 0, false, 5, 80, 1},
        {"one right of it", 1, false, 6, 100, -1},
        {"through a solid row", -40, true, 5, 80, 1},
        {"the other look", 0, false, 8, 80, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Section(c.block);
        rig.Seed(c.seed);
        const double r = kit::Call(B::random, player, player, 3).Real();
        const bool green = kit::Eq(kit::Call(B::choose, player, player, 1, 0), 1);
        rig.Seed(c.seed);
        CInstance* fish = Fish(Middle() + c.dx);
        const Ref ref(fish);
        EXPECT_EQ(rig.Num(fish, "direction"), c.direction);
        EXPECT_EQ(rig.Num(fish, "direct"), c.direct);
        EXPECT_EQ(rig.Num(fish, "speed"), static_cast<float>(4 + r));
        EXPECT_GE(rig.Num(fish, "speed"), 4);
        EXPECT_LT(rig.Num(fish, "speed"), 7);
        EXPECT_EQ(fish->sprite_index, green ? R::spr_greenfinbo : R::spr_finbofinbo);
        EXPECT_EQ(rig.Num(fish, "hardness"), 0);
        EXPECT_EQ(rig.Num(fish, "stomp"), 0);

        gamerig::Float32Motion m;
        m.x = static_cast<float>(fish->x);
        m.y = static_cast<float>(fish->y);
        m.SetDirection(c.direction);
        m.SetSpeed(4 + r);
        m.gravity = 0.1f;
        const double roomHeight = rig.Num(nullptr, "room_height");
        bool belowView = false;
        int k = 1;
        for (; k < 600; ++k) {
            const bool goes = m.y > roomHeight;
            if (m.vspeed > 4) m.SetV(4);
            m.Step();
            rig.Step();
            if (goes) break;
            ASSERT_TRUE(Alive(ref)) << "step " << k;
            ASSERT_EQ(XY(fish->x, fish->y), XY(m.x, m.y)) << "step " << k;
            ASSERT_LE(rig.Num(fish, "vspeed"), 4.1 + 1e-6) << "step " << k;
            belowView |= rig.Num(fish, "bbox_top") > Bottom() + 4 + 16;
        }
        EXPECT_FALSE(Alive(ref)) << "step " << k;
        EXPECT_TRUE(belowView) << "alive far below the view first";
    }
}

// The enemy parent's contact: a plain stomp flattens it with the combo's 100 points, a spin jump
// ends it in the spin puff, a touch from the side hurts the player.
TEST_F(FishTest, StompSpinAndSideContact) {
    struct Case {
        const char* what;
        bool above;
        double spin;
        const char* leaves;  // what takes its place, or null
        double points;
        bool hurts;
    } const cases[] = {
        {"plain stomp", true, 0, "obj_enemy_stomped", 100, false},
        {"spin jump", true, 1, "obj_spinsmoke", 0, false},
        {"from the side", false, 0, nullptr, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Section();
        CInstance* fish = Fish(100);
        const Ref ref(fish);
        rig.Set(fish, "y", 120);
        partskit::PutPlayerAgainst(rig, player, fish, c.above);
        rig.Set(player, "stompstyle", c.spin);
        const double score = rig.Get(nullptr, "score").Real();
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(fish, player);
        EXPECT_EQ(Alive(ref), c.leaves == nullptr);
        if (c.leaves) {
            EXPECT_EQ(enemykit::Of(enemykit::Inventory(rig, mark), c.leaves).size(), 1u);
        }
        EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_generatorfinbo"), c.hurts ? 1u : 0u);
        rig.Step(40);  // the popup adds its points
        EXPECT_EQ(rig.Get(nullptr, "score").Real(), score + c.points);
    }
}

}  // namespace
