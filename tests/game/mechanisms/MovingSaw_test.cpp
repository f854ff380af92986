// The moving saw: the blade's 28 rows over the block hurt the player (from above or the side, not at
// the block's sides or underside), a player standing on it is hurt and carried in the same end step,
// one beside it is shoved; the engine noise only near the view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

constexpr int kEndStep = 3, kEnd = 2;

const std::map<char, gamerig::Cell> kCells = {{'Z', {"MOVING SAW", "", "", ""}}, {'C', {"MOVING SAW", "CLOCKWISE", "", ""}}};

class MovingSaw : public enemykit::SectionTest {
protected:
    CInstance* Section(std::vector<std::string> rows) {
        rows[11][2] = 'P';
        if (!Build(rows, kCells) || !player) return nullptr;
        enemykit::PlaceView(rig, 0, 0);
        const std::vector<CInstance*> saws = rig.Instances(R::obj_movingsaw);
        // Hits are let through without ending the run.
        rig.Set(player, "invincible", 1);
        return saws.empty() ? nullptr : saws[0];
    }
    size_t Hits() const { return UserEvents("ue 0 " + PlayerTag()); }
};

// One end step of a saw sailing right at 1 px a step (block 160 .. 175, 96 .. 111) with the player's
// box placed around it.
TEST_F(MovingSaw, BladeRowsHurtTheBlockCarriesAndShoves) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[6][10] = 'Z';
    CInstance* saw = Section(rows);
    ASSERT_NE(saw, nullptr);
    ASSERT_EQ(rig.Num(saw, "bbox_top"), 96);
    rig.Set(saw, "hspeed", 1);
    struct Row {
        const char* what;
        double left, bottom;  // the player's box: its left edge and its last row
        bool hurt;
        double dx;
        bool snapped;
    };
    const Row table[] = {
        {"standing on the block", 163, 95, true, 1, true},
        {"in the blade from the left", 152, 80, true, 0, false},
        {"in the blade's top row", 165, 68, true, 0, false},
        {"above the blade", 165, 67, false, 0, false},
        {"beside the block, on its right", 176, 111, false, 1, false},
        {"beside the block, on its left", 150, 111, false, 0, false},
        {"under the block", 165, 112 + 31, false, 0, false},
    };
    for (const Row& r : table) {
        SCOPED_TRACE(r.what);
        pieces::PlaceBox(rig, player, r.left, r.bottom - pieces::BoxHeight(rig, player) + 1);
        rig.Set(player, "state", 0);
        const double x = rig.Num(player, "x");
        rig.ClearUserEvents();
        enemykit::Perform(saw, saw, kEndStep, kEnd);
        EXPECT_EQ(Hits(), r.hurt ? 1u : 0u);
        EXPECT_EQ(rig.Num(player, "x"), x + r.dx);
        EXPECT_EQ(rig.Num(player, "y") == 96 - 32, r.snapped);
    }
}

// Stood on while it circles, the player is hurt in every end step and carried along in the same one.
TEST_F(MovingSaw, ARiderIsHurtAndCarriedInOneEndStep) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[4][10] = 'C';
    CInstance* saw = Section(rows);
    ASSERT_NE(saw, nullptr);
    ASSERT_EQ(rig.Num(saw, "type"), 1);
    pieces::PlaceAt(rig, player, 168, 64 - 32);
    enemykit::Trace trace{{saw, player}, {"x", "y"}};
    rig.ClearUserEvents();
    for (int k = 1; k <= 20; ++k) {
        trace.Step(rig);
        ASSERT_EQ(Hits(), static_cast<size_t>(k)) << trace.Table();
        ASSERT_EQ(rig.Num(player, "y"), std::ceil(rig.Num(saw, "bbox_top") - 32)) << trace.Table();
    }
    EXPECT_GT(rig.Num(player, "x"), 168 + 15) << "carried right\n" << trace.Table();
}

// The engine noise every 15 steps near the view, none once the saw is more than 16 px beyond it.
TEST_F(MovingSaw, TheEngineOnlyNearTheView) {
    std::vector<std::string> rows = enemykit::Flat(60);
    rows[4][10] = 'Z';
    ASSERT_NE(Section(rows), nullptr);
    for (double viewX : {0.0, 160.0 + 16 + 17}) {
        SCOPED_TRACE(viewX);
        enemykit::PlaceView(rig, viewX, 0);
        const size_t from = rig.Log().size();
        rig.Step(60);
        size_t plays = 0;
        for (const std::string& s : rig.PlayedSince(from)) plays += s == "snd_engine";
        EXPECT_EQ(plays, viewX == 0 ? 4u : 0u);
    }
}

}  // namespace
