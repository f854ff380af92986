// The flying platform's rider, made as the platform makes it (at the platform's x + 16, y - 32, its
// `myride` written) on a stand-in platform whose `offset` the tests write: the throws in the
// runner's counts and only in view, the seat after the platform's move, the fall when the platform
// bounces or goes, and the enemy parent's contact with stomping ruled out.
#include <string>
#include <utility>
#include <vector>

#include "Contact.h"
#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using XY = std::pair<double, double>;

class RiderTest : public enemykit::SectionTest {
protected:
    // A flat section, the player at its left end, the view at the top left; the stand-in platform
    // at (x, y) at rest and its rider.
    CInstance* Ride(double x, double y) {
        std::vector<std::string> rows = enemykit::Flat(48);
        rows[11][1] = 'P';
        if (!Build(rows) || !player) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        platform = rig.Create(R::obj_test_lift, x, y);
        rig.Set(platform, "offset", 0);
        const int id = platform->id;
        return enemykit::Spawn(rig, R::obj_flyingzenk_rider, x + 16, y - 32, [&](CInstance* r) { rig.Set(r, "myride", id); });
    }
    size_t Played(size_t from, const std::string& sound) const {
        size_t n = 0;
        for (const std::string& s : rig.PlayedSince(from)) n += s == sound;
        return n;
    }
    CInstance* platform = nullptr;
};

// Throws in steps 28, 56 and 84, right, left, right, each a hammer from the rider's (x, y) at 1.5 px
// a step its way with the hammer sound; after every step it sits on the moving platform.
TEST_F(RiderTest, ThrowsByTurnsAndSitsOnTheMovingPlatform) {
    CInstance* rider = Ride(160, 120);
    ASSERT_NE(rider, nullptr);
    const Ref ref(rider);
    EXPECT_EQ(rig.Num(rider, "hardness"), 1);
    EXPECT_EQ(rig.Num(rider, "stomp"), 2);
    EXPECT_EQ(rig.Num(rider, "direct"), 1);
    rig.Set(platform, "hspeed", 0.5);
    rig.Set(platform, "drift", 0.25);
    const size_t log = rig.Log().size();
    struct Throw {
        int step;
        double x, y, hspeed;
    };
    std::vector<Throw> throws;
    for (int k = 1; k <= 90; ++k) {
        const int mark = enemykit::Mark(rig);
        const XY seat(rider->x, rider->y);
        rig.Step();
        ASSERT_TRUE(Alive(ref)) << "step " << k;
        EXPECT_EQ(XY(rider->x, rider->y), XY(platform->x + 16, platform->y - 32)) << "step " << k;
        EXPECT_EQ(rig.Num(rider, "gravity"), 0);
        for (const auto& h : enemykit::Of(enemykit::Inventory(rig, mark), "obj_zenkhammer")) {
            throws.push_back({k, rig.Num(h.instance, "xstart"), rig.Num(h.instance, "ystart"), h.hspeed});
            EXPECT_EQ(XY(rig.Num(h.instance, "xstart"), rig.Num(h.instance, "ystart")), seat) << "from its seat, step " << k;
        }
    }
    ASSERT_EQ(throws.size(), 3u);
    const double sides[] = {1, -1, 1};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(throws[i].step, 28 * static_cast<int>(i + 1));
        EXPECT_EQ(throws[i].hspeed, 1.5 * sides[i]);
    }
    EXPECT_EQ(rig.Num(rider, "direct"), -1) << "showing the side of the next throw";
    EXPECT_EQ(Played(log, "snd_hammer"), 3u);
    EXPECT_EQ(Played(log, "snd_kick"), 0u);
}

// The view away from step 30 to step 130: the clock runs on (56, 84 and 112 pass without a throw or
// a turn), and the first throw after the view is back goes left, as the next one would have.
TEST_F(RiderTest, ThrowsNothingOutsideTheView) {
    CInstance* rider = Ride(160, 120);
    ASSERT_NE(rider, nullptr);
    std::vector<std::pair<int, double>> throws;  // step, hspeed
    for (int k = 1; k <= 140; ++k) {
        if (k == 30) enemykit::PlaceView(rig, 600, 0);
        if (k == 130) enemykit::PlaceView(rig, 0, 0);
        const int mark = enemykit::Mark(rig);
        rig.Step();
        for (const auto& h : enemykit::Of(enemykit::Inventory(rig, mark), "obj_zenkhammer")) throws.emplace_back(k, h.hspeed);
        if (k == 129) {
            EXPECT_EQ(rig.Num(rider, "direct"), -1) << "no turn while away";
        }
    }
    EXPECT_EQ(throws, (std::vector<std::pair<int, double>>{{28, 1.5}, {140, -1.5}}));
}

// The platform bouncing (offset 2) or gone in step k: in that step's end step the rider falls as a
// dead body in its own sprite, with one kick sound, and is gone.
TEST_F(RiderTest, KnockedOffWhenThePlatformBouncesOrGoes) {
    for (const bool gone : {false, true}) {
        SCOPED_TRACE(gone ? "platform gone" : "platform bounced");
        CInstance* rider = Ride(160, 120);
        ASSERT_NE(rider, nullptr);
        const Ref ref(rider);
        rig.Step(5);
        ASSERT_TRUE(Alive(ref));
        const double x = rider->x, y = rider->y;
        if (gone) Remove(Ref(platform));
        else rig.Set(platform, "offset", 2);
        const size_t log = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        rig.Step();
        EXPECT_FALSE(Alive(ref));
        const auto made = enemykit::Inventory(rig, mark);
        const auto dead = enemykit::Of(made, "obj_enemy_dead");
        ASSERT_EQ(dead.size(), 1u);
        EXPECT_EQ(dead[0].sprite, R::spr_flyingzenk);
        EXPECT_EQ(XY(rig.Num(dead[0].instance, "xstart"), rig.Num(dead[0].instance, "ystart")), XY(x, y + 32));
        EXPECT_EQ(Played(log, "snd_kick"), 1u);
        EXPECT_TRUE(enemykit::Of(made, "obj_zenkhammer").empty());
    }
}

// The enemy parent's contact with stomping ruled out: a spin jump from above bounces the player off
// the unharmed rider, a plain jump from above does nothing, a touch from the side hurts the player.
TEST_F(RiderTest, ContactBouncesSpinsAndHurtsFromTheSide) {
    struct Case {
        const char* what;
        bool above;
        double spin;
        std::string event;  // the player's user event the contact performs, or none
    } const cases[] = {
        {"spin jump from above", true, 1, "ue 1"},
        {"plain jump from above", true, 0, ""},
        {"from the side", false, 0, "ue 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* rider = Ride(160, 120);
        ASSERT_NE(rider, nullptr);
        const Ref ref(rider);
        partskit::PutPlayerAgainst(rig, player, rider, c.above);
        rig.Set(player, "stompstyle", c.spin);
        rig.ClearUserEvents();
        const int mark = enemykit::Mark(rig);
        enemykit::PerformCollision(rider, player);
        EXPECT_TRUE(Alive(ref)) << "unharmed";
        const std::string by = PlayerTag() + " by obj_flyingzenk_rider";
        EXPECT_EQ(UserEvents("ue 0 " + by), c.event == "ue 0" ? 1u : 0u) << "hurt";
        EXPECT_EQ(UserEvents("ue 1 " + by), c.event == "ue 1" ? 1u : 0u) << "bounced";
        if (c.event.empty()) {
            EXPECT_EQ(UserEvents(by), 0u) << "nothing at all";
        }
        EXPECT_TRUE(enemykit::Of(enemykit::Inventory(rig, mark), "obj_spinsmoke").empty());
    }
}

}  // namespace
