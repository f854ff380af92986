// The scorch sun: hidden until the step after the section starts, then at the view's corner plus
// its pace-maker (made at (288, 48) with the sun's zone), one step's move behind it; the zone from
// a text modifier and its marker on either side, or the whole room; several suns on the first
// pace-maker's spot; the hidden sun's contact; a bumped block under it.
#include <cmath>

#include "Drifters.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;
using SunTest = drifttest::DriftTest;

// Shown in the first step after the build with its pace-maker at (288, 48), and kept at the view's
// corner plus it while it waits, whichever way the view moves. Two suns share the spot; the second
// pace-maker goes unread.
TEST_F(SunTest, ShowsAtTheViewCornerPlusThePaceMaker) {
    std::vector<std::string> rows = worldtest::Floor({{10, 'P'}}, 60);
    rows[3][4] = rows[5][30] = 'H';
    ASSERT_NE(Build(rows), nullptr);
    const std::vector<CInstance*> suns = rig.Instances(R::obj_scorchsun);
    ASSERT_EQ(suns.size(), 2u);
    for (CInstance* s : suns) {
        EXPECT_EQ(rig.Num(s, "visible"), 0);
        EXPECT_EQ(rig.Num(s, "hardness"), 99);
        EXPECT_EQ(rig.Num(s, "stomp"), 2);
    }
    EXPECT_TRUE(rig.Instances(R::obj_scorchsun_movement).empty());
    // The camera moves the view in its End Step, after the suns' Step: held still, the view is the
    // one the suns read.
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    const std::vector<CInstance*> pacers = rig.Instances(R::obj_scorchsun_movement);
    ASSERT_EQ(pacers.size(), 2u);
    for (CInstance* p : pacers) {
        EXPECT_EQ(p->x, 288);
        EXPECT_EQ(p->y, 48);
    }
    for (int k = 1; k <= 9; ++k) {
        SCOPED_TRACE(k);
        for (CInstance* s : suns) {
            EXPECT_EQ(rig.Num(s, "visible"), 1);
            EXPECT_EQ(s->x, ViewX() + 288);
            EXPECT_EQ(s->y, ViewY() + 48);
        }
        enemykit::PlaceView(rig, 13.0 * k, 0);
        rig.Step();
    }
}

// The sun reads its pace-maker in its Step, before the motion moves the pace-maker: it is always
// where the pace-maker was before that step's move (the view's corner plus it), one step's move
// behind it through the spins, the pauses and the swoops.
TEST_F(SunTest, LagsItsPaceMakerByOneStepsMove) {
    std::vector<std::string> rows = worldtest::Floor({{10, 'P'}}, 60);
    rows[3][4] = 'H';
    ASSERT_NE(Build(rows), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step();
    CInstance* sun = rig.Instances(R::obj_scorchsun)[0];
    ASSERT_EQ(rig.Instances(R::obj_scorchsun_movement).size(), 1u);
    CInstance* pacer = rig.Instances(R::obj_scorchsun_movement)[0];
    int moving = 0, still = 0;
    for (int k = 1; k <= 300; ++k) {
        SCOPED_TRACE(k);
        enemykit::PlaceView(rig, 0, 0);
        rig.Step();
        const double h = rig.Num(pacer, "hspeed"), v = rig.Num(pacer, "vspeed");
        // Where the pace-maker stood before this step's motion.
        EXPECT_NEAR(sun->x, ViewX() + pacer->x - h, 1e-3);
        EXPECT_NEAR(sun->y, ViewY() + pacer->y - v, 1e-3);
        const double behind = std::hypot(sun->x - ViewX() - pacer->x, sun->y - ViewY() - pacer->y);
        if (rig.Num(pacer, "speed") > 0) {
            ++moving;
            EXPECT_NEAR(behind, rig.Num(pacer, "speed"), 1e-3) << "one step's move behind";
        } else {
            ++still;
            EXPECT_NEAR(behind, 0, 1e-3);
        }
    }
    EXPECT_GT(moving, 250) << "spins and a swoop";
    EXPECT_GT(still, 15) << "the first wait and a pause";
}

// A text modifier on a sun narrows its zone to the stretch between the modifier and its marker,
// whichever side the marker is on; one naming no marker is removed and leaves the whole room. The
// pace-makers get the suns' zones. A sun with a modifier waits a step for it, so shows a step later.
TEST_F(SunTest, TheZoneComesFromATextModifierAndItsMarker) {
    std::vector<std::string> rows = worldtest::Floor({{2, 'P'}}, 40);
    rows[3][10] = '1';  // marker A, left of the sun whose modifier names it
    rows[3][16] = '3';
    rows[3][14] = '4';  // the sun naming B, its marker right of it
    rows[3][20] = '2';
    rows[3][26] = '5';  // names no marker
    const std::map<char, gamerig::Cell> more = {{'1', {"", "", "", "DESTINATION:A"}},
                                                {'2', {"", "", "", "DESTINATION:B"}},
                                                {'3', {"SCORCH SUN", "", "", "TEXT:A"}},
                                                {'4', {"SCORCH SUN", "", "", "TEXT:B"}},
                                                {'5', {"SCORCH SUN", "", "", "TEXT:NONE"}}};
    ASSERT_NE(Build(rows, more), nullptr);
    const double room = 40 * 16;
    struct Want {
        double x, xmin, xmax;
    } const wants[] = {{256, 160, 256}, {224, 224, 320}, {416, 0, room}};
    rig.Step(2);
    EXPECT_TRUE(rig.Instances(R::obj_cc_text).empty());
    const std::vector<CInstance*> pacers = rig.Instances(R::obj_scorchsun_movement);
    ASSERT_EQ(pacers.size(), 3u);
    for (const Want& w : wants) {
        SCOPED_TRACE(w.x);
        const std::vector<CInstance*> suns = rig.Instances(R::obj_scorchsun);
        const auto s = std::find_if(suns.begin(), suns.end(), [&](CInstance* i) { return rig.Num(i, "xstart") == w.x; });
        ASSERT_NE(s, suns.end());
        EXPECT_EQ(rig.Num(*s, "xmin"), w.xmin);
        EXPECT_EQ(rig.Num(*s, "xmax"), w.xmax);
        EXPECT_EQ(rig.Num(*s, "visible"), 1);
        EXPECT_EQ(std::count_if(pacers.begin(), pacers.end(), [&](CInstance* p) {
                      return rig.Num(p, "xmin") == w.xmin && rig.Num(p, "xmax") == w.xmax;
                  }), 1);
    }
}

// A sun under a lingering modifier stays hidden where it was placed, and a player touching it there
// is hurt every step; once shown it has left. A block bumped under it does nothing (too hard).
TEST_F(SunTest, HiddenItAlreadyHurtsAndBumpedBlocksDoNothing) {
    ASSERT_NE(Build(worldtest::Floor({{12, 'P'}})), nullptr);
    ASSERT_NE(player, nullptr);
    CInstance* sun = enemykit::Spawn(rig, R::obj_scorchsun, player->x - 4, player->y + 4);
    kit::EventPerform(sun, sun, 7, 4);  // Room Start, as the controller's pass gives it
    const double x = sun->x, y = sun->y;
    rig.ClearUserEvents();
    for (int k = 0; k < 3; ++k) {
        rig.Create(R::obj_cc_text, x, y);  // it goes again on touching the sun
        rig.Step();
        ASSERT_EQ(rig.Num(sun, "visible"), 0) << k;
        ASSERT_EQ(sun->x, x) << k;
        ASSERT_EQ(sun->y, y) << k;
    }
    EXPECT_GE(UserEvents("ue 0 " + PlayerTag()), 1u);
    rig.Step();
    EXPECT_EQ(rig.Num(sun, "visible"), 1);
    EXPECT_EQ(sun->x, ViewX() + 288);

    // The same bump knocks out a walker (its user event 5), and leaves the sun as it was.
    CInstance* block = rig.Create(R::obj_brick, sun->x, sun->y + 16);
    rig.Set(block, "vspeed", -2);
    for (CInstance* enemy : {sun, enemykit::Spawn(rig, R::obj_pudro, 40, 176)}) {
        const bool walker = enemy != sun;
        SCOPED_TRACE(walker ? "walker" : "sun");
        rig.ClearUserEvents();
        const size_t line = rig.Log().size();
        const int mark = enemykit::Mark(rig);
        enemykit::Perform(enemy, block, 4 /* collision */, R::obj_blockparent);
        EXPECT_EQ(UserEvents("ue 5"), walker ? 1u : 0u);
        EXPECT_EQ(rig.PlayedSince(line).empty(), !walker);
        EXPECT_EQ(enemykit::Inventory(rig, mark).empty(), !walker);
    }
    EXPECT_TRUE(Alive(Ref(sun)));
}

}  // namespace
