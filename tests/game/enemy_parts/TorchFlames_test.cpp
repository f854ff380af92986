// The torch walker's jet, made at the three places its torch uses (upward: nothing written;
// sideways right: the start sprite written; sideways left: the start sprite and otherway written):
// the flare-up, the sound, the hurt from any corner of the box, and the mirrored box.
#include <algorithm>
#include <cstdio>
#include <string>

#include "EnemyKit.h"

namespace ZK_UNITY_ID {

using enemykit::Ref;

struct Place {
    const char* what;
    double dx, dy;  // from the torch
    bool sideways, otherway;
};
const Place kPlaces[] = {
    {"upward", -8, -45, false, false},
    {"sideways right", 6, 0, true, false},
    {"sideways left", -54, 0, true, true},
};

class TorchFlamesTest : public enemykit::SectionTest {
protected:
    void Section() {
        std::vector<std::string> rows = enemykit::Flat(30);
        rows[11][26] = 'P';
        ASSERT_NE(Build(rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    CInstance* Flame(const Place& p, double tx = 200, double ty = 160) {
        return enemykit::Spawn(rig, R::obj_sauroflames, tx + p.dx, ty + p.dy, [&](CInstance* i) {
            if (p.sideways) rig.Set(i, "sprite_index", R::spr_sauroflame_stleft);
            if (p.otherway) rig.Set(i, "otherway", 1);
        });
    }
};

// Each jet sounds once as it is made, flares up for 12 steps and then runs in the full sprite of
// its orientation for good.
TEST_F(TorchFlamesTest, FlaresUpThenRunsWithOneSound) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.what);
        Section();
        const size_t line = rig.Log().size();
        CInstance* f = Flame(p);
        const std::vector<std::string> played = rig.PlayedSince(line);
        EXPECT_EQ(std::count(played.begin(), played.end(), "snd_flames"), 1);
        const int start = p.sideways ? R::spr_sauroflame_stleft : R::spr_sauroflame_start;
        const int full = p.sideways ? R::spr_sauroflame_left : R::spr_sauroflame;
        EXPECT_EQ(rig.Num(f, "otherway"), p.otherway ? 1 : 0);
        rig.Step(11);
        EXPECT_EQ(f->sprite_index, start);
        rig.Step();
        EXPECT_EQ(f->sprite_index, full);
        rig.Step(100);
        EXPECT_EQ(f->sprite_index, full);
        EXPECT_EQ(f->x, 200 + p.dx) << "never moves";
        const std::vector<std::string> later = rig.PlayedSince(line);
        EXPECT_EQ(std::count(later.begin(), later.end(), "snd_flames"), 1) << "no sound after the start";
    }
}

// The box is the sprite's own, unmirrored: 16 × 48 upward, 48 × 16 sideways from (x, y) either way,
// and the player touching it at any corner is hurt while the jet stays.
TEST_F(TorchFlamesTest, HurtsFromEveryCornerOfItsBox) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.what);
        Section();
        CInstance* f = Flame(p);
        const double w = p.sideways ? 48 : 16, h = p.sideways ? 16 : 48;
        EXPECT_EQ(rig.Num(f, "bbox_left"), f->x);
        EXPECT_EQ(rig.Num(f, "bbox_top"), f->y);
        EXPECT_EQ(rig.Num(f, "bbox_right"), f->x + w - 1);
        EXPECT_EQ(rig.Num(f, "bbox_bottom"), f->y + h - 1);
        const double pl = rig.Num(player, "bbox_left") - player->x, pt = rig.Num(player, "bbox_top") - player->y;
        const double pw = rig.Num(player, "bbox_right") - rig.Num(player, "bbox_left");
        const double ph = rig.Num(player, "bbox_bottom") - rig.Num(player, "bbox_top");
        const Ref ref(f);
        // The player's box placed so that only its far corner overlaps the jet's corner pixel.
        const std::pair<double, double> corners[] = {
            {f->x - pw, f->y - ph}, {f->x + w - 1, f->y - ph}, {f->x - pw, f->y + h - 1}, {f->x + w - 1, f->y + h - 1}};
        for (const auto& [bx, by] : corners) {
            rig.Set(player, "x", bx - pl);
            rig.Set(player, "y", by - pt);
            ASSERT_TRUE(kit::Cond(kit::Call(B::place_meeting, player, player, player->x, player->y, R::obj_sauroflames)));
            rig.ClearUserEvents();
            enemykit::PerformCollision(f, player);
            EXPECT_EQ(UserEvents("ue 0 " + PlayerTag() + " by obj_sauroflames"), 1u);
            EXPECT_TRUE(Alive(ref));
        }
    }
}

// The left jet draws its picture mirrored from round(x) + 48, over the same pixels as the box; the
// others draw at (x, y) unmirrored and unrounded.
TEST_F(TorchFlamesTest, TheLeftJetIsDrawnMirroredInsideItsBox) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.what);
        Section();
        rig.LogCalls({"draw_sprite_ext"});
        rig.Step();  // the call log is on from this step
        CInstance* f = Flame(p, 200.4, 160);
        const size_t from = rig.Log().size();
        enemykit::Perform(f, f, 8 /* draw */, 0);
        std::string drawn;
        for (size_t i = from; i < rig.Log().size(); ++i)
            if (rig.Log()[i].find("call draw_sprite_ext(") != std::string::npos) drawn = rig.Log()[i];
        ASSERT_FALSE(drawn.empty());
        char want[64];
        // Left: round(146.4) + 48; otherwise the flame's own x.
        std::snprintf(want, sizeof want, ", %g, %g, %s, 1, 0,", p.otherway ? 194 : 200.4 + p.dx, 160 + p.dy,
                      p.otherway ? "-1" : "1");
        EXPECT_NE(drawn.find(want), std::string::npos) << drawn << " wants " << want;
    }
}

}  // namespace
