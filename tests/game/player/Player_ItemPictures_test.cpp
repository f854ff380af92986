// Pictures on the OpenGL device of the player with the items it meets: sunk halfway into quicksand
// (the sand, drawn in front, hides it), and for a person an item bubble with a star drifting and
// the pull pose. Kept in artefacts/.

#include "game/GameShot.h"
#include "PlayerTest.h"

using namespace playertest;

namespace ZK_UNITY_ID {

constexpr double kViewW = 384, kViewH = 216;

class ItemPictureTest : public PlayerTest {
protected:
    ItemPictureTest() : PlayerTest(true) {}

    CInstance* Scene(std::vector<std::string> rows, std::map<char, std::string> extra) {
        gamerig::LevelSection s;
        s.rows = std::move(rows);
        s.legend = {{'V', "OBJECTS=VORLO"}, {'#', kSolid}};
        for (const auto& [c, v] : extra) s.legend[c] = v;
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        rig.LiftStartBarrier(ctrl);
        player = Player();
        // No intro card over the pictures.
        for (CInstance* card : rig.Instances(R::obj_vorlostart)) Destroy(card);
        return player;
    }
    void Destroy(CInstance* i) { builtin::Number("instance_destroy", {builtin::N(Id(i))}); }
    // The back buffer as 0xAARRGGBB rows, saved as `name`.
    std::vector<uint32_t> Shot(const std::string& name) {
        gameshot::Shot shot = gameshot::Keep(ZK_PLAYER_ARTEFACTS, name);
        w = shot.w;
        h = shot.h;
        return std::move(shot.px);
    }
    // The screen pixels of the room's 16-pixel cell at (cx, cy).
    std::vector<uint32_t> Cell(const std::vector<uint32_t>& shot, double cx, double cy) const {
        const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
        const double sx = w / kViewW, sy = h / kViewH;
        std::vector<uint32_t> out;
        for (int ry = 0; ry < 16; ++ry)
            for (int rx = 0; rx < 16; ++rx)
                out.push_back(shot[static_cast<size_t>((cy - vy + ry + 0.5) * sy) * w + static_cast<size_t>((cx - vx + rx + 0.5) * sx)]);
        return out;
    }
    int w = 0, h = 0;
};

// The sand is drawn in front of the player: the cell the player is sunk into looks like a sand
// cell far from it.
TEST_F(ItemPictureTest, QuicksandHidesTheSunkenPlayer) {
    std::vector<std::string> rows(5, "");
    rows.push_back("     V");
    rows.resize(11, "");
    rows.push_back("####sssss#######");
    rows.push_back("####sssss#######");
    rows.push_back("################");
    ASSERT_NE(Scene(rows, {{'s', "OBJECTS=QUICKSAND"}}), nullptr);
    for (CInstance* q : rig.Instances(R::obj_quicksand)) rig.Set(q, "image_speed", kit::Value(0));
    for (int k = 0; k < 200 && Num("y") < 168; ++k) rig.Step();
    ASSERT_GE(Num("y"), 168);
    ASSERT_LE(Num("y"), 176) << "its top half still above the sand";
    const std::vector<uint32_t> shot = Shot("player_sunk_in_quicksand.png");
    ASSERT_FALSE(shot.empty());
    const std::vector<uint32_t> sunk = Cell(shot, 80, 176), away = Cell(shot, 128, 176);
    EXPECT_EQ(sunk, away);
    // And the player does show above the sand: the cell over it differs from the empty one beside.
    EXPECT_NE(Cell(shot, 80, 160), Cell(shot, 128, 160));
}

// For a person: a star drifting in an item bubble, and the pull pose over a tuft.
TEST_F(ItemPictureTest, ABubbleWithAStarAndThePullPose) {
    std::vector<std::string> rows(10, "");
    rows.push_back("     V");
    rows.push_back("     T");
    rows.push_back(std::string(40, '#'));
    rows.push_back(std::string(40, '#'));
    ASSERT_NE(Scene(rows, {{'T', "OBJECTS=SMALL TURNIP"}}), nullptr);
    rig.Step(3);
    CInstance* bubble = rig.Create(R::obj_bubble_item, 200, 60);
    rig.Set(bubble, "item", kit::Value(-21));
    rig.Set(bubble, "sprite", kit::Value(R::spr_star));
    rig.Step(20);
    ASSERT_FALSE(Shot("star_bubble_drifting.png").empty());
    rig.Press(kRunKey);
    rig.Step();
    rig.Release(kRunKey);
    rig.Step(5);
    ASSERT_EQ(Count(R::obj_puller), 1u);
    ASSERT_FALSE(Shot("pull_pose.png").empty());
}

}  // namespace
