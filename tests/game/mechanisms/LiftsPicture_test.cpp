// Pictures for a person to judge, on the offscreen OpenGL device: a moving pipe whose body reaches
// below the room, a rope lift with a three-cell rope, and a block train turning a corner in a strip
// of frames. Coarse check: inside each one's box the picture changes when it is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StagePieces.h"

namespace ZK_UNITY_ID {

class LiftsPicture : public enemykit::SectionTest {
protected:
    LiftsPicture() : enemykit::SectionTest(enemykit::OpenGlOptions()) {}
    void HideAll(const std::vector<int>& objects) {
        for (int o : objects)
            for (CInstance* i : rig.Instances(o)) rig.Set(i, "visible", 0);
    }
};

TEST_F(LiftsPicture, PipeBelowTheRoomAndAThreeCellRope) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[6][4] = 'M';
    rows[2][14] = '3';
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows, {{'M', {"MOVING PIPE", "", "", ""}}, {'3', {"MOVING ROPE", "", "", "TEXT:3"}}}), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(3);
    ASSERT_EQ(rig.Num(rig.Instances(R::obj_movingrope).at(0), "ropelength"), 3);
    const gameshot::Shot shown = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "lifts.png");
    ASSERT_FALSE(shown.px.empty());
    HideAll({R::obj_movingpipe, R::obj_movingrope});
    rig.Step();
    const gameshot::Shot hidden = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "lifts_hidden.png");
    ASSERT_EQ(hidden.px.size(), shown.px.size());
    pieces::ExpectDrawnAt(shown, hidden,
                          {{"pipe's top", 64 + 16, 96 + 8}, {"pipe's body", 64 + 16, 96 + 40},
                           {"pipe's body low in the room", 64 + 16, 176 + 8}, {"lift's block", 224 + 8, 32 + 8},
                           {"first rope segment", 224 + 8, 48 + 8}, {"second rope segment", 224 + 8, 64 + 8},
                           {"rope's end", 224 + 8, 80 + 8}});
    EXPECT_EQ(pieces::At(shown, 224 + 8, 96 + 8), pieces::At(hidden, 224 + 8, 96 + 8)) << "nothing below the rope's end";
}

// The train, started, runs right and turns down at a marker; a frame every 26 steps shows its front
// going round the corner.
TEST_F(LiftsPicture, ATrainTurningACorner) {
    std::vector<std::string> rows = enemykit::Flat();
    rows[3][2] = 'B';
    rows[3][14] = 'v';
    rows[11][1] = 'P';
    ASSERT_NE(Build(rows, {{'B', {"BLOCK TRAIN", "", "", ""}}}), nullptr);
    enemykit::PlaceView(rig, 0, 0);
    pieces::PlaceAt(rig, player, 72, 16);
    rig.Step();
    pieces::PlaceAt(rig, player, 24, 160);
    ASSERT_EQ(rig.Instances(R::obj_blocktrain_front).size(), 1u);
    CInstance* front = rig.Instances(R::obj_blocktrain_front).at(0);
    for (int frame = 0; frame < 5; ++frame) {
        SCOPED_TRACE(frame);
        rig.Step(24);
        const double fx = rig.Num(front, "x"), fy = rig.Num(front, "y");
        const gameshot::Shot shown = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "train_" + std::to_string(frame) + ".png");
        ASSERT_FALSE(shown.px.empty());
        // A block laid in the hiding step shows; hidden too, it is gone from the next picture.
        for (int pass = 0; pass < 2; ++pass) {
            HideAll({R::obj_blocktrain_front, R::obj_blocktrain_middle, R::obj_blocktrain_back});
            rig.Step();
        }
        const gameshot::Shot hidden = gameshot::Keep(ZK_MECHANISMS_ARTEFACTS, "train_hidden.png");
        pieces::ExpectDrawnAt(shown, hidden, {{"front", fx + 8, fy + 8}});
        for (int o : {R::obj_blocktrain_front, R::obj_blocktrain_middle, R::obj_blocktrain_back})
            for (CInstance* i : rig.Instances(o)) rig.Set(i, "visible", 1);
    }
    EXPECT_EQ(rig.Num(front, "direction"), 270) << "turned down";
    EXPECT_EQ(rig.Num(front, "x"), 208);
}

}  // namespace
