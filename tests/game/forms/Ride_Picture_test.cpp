// Pictures on the offscreen OpenGL device, kept for a person to judge: each shoe kind with its
// rider (mirrored for two of them, flashing for two), the star's sparkles on a flashing player, a
// blinking cloud and a held walker facing left. Coarse check: the placeholder colour of each
// sprite's middle where it is drawn (inverted while the rider flashes).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameArt.h"
#include "GameRig.h"
#include "game/GameShot.h"
#include "Object/Instance.h"
#include "kit/Kit.h"
#include "qvl_module.h"
#include "qvl_resources.h"

namespace ZK_UNITY_ID {

class RidePicture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.Start());
        gamerig::LevelSection s;
        s.rows = std::vector<std::string>(10, "");
        s.rows.push_back("     V");
        s.rows.push_back("");
        s.rows.push_back(std::string(24, '#'));
        s.rows.push_back(std::string(24, '#'));
        s.legend = {{'#', "TILES=8,1"}, {'V', "OBJECTS=VORLO"}};
        ctrl = rig.StartLevel(gamerig::LevelText({s}));
        ASSERT_NE(ctrl, nullptr);
        rig.Step(100);   // past the intro card
        rig.Set(nullptr, "view_object", kit::Value(-1), 0);
        rig.Set(nullptr, "view_xview", kit::Value(0), 0);
        rig.Set(nullptr, "view_yview", kit::Value(0), 0);
        const std::vector<CInstance*> players = rig.Instances(R::obj_vorlo);
        ASSERT_EQ(players.size(), 1u);
        player = players[0];
        data = gameart::DataFile();
    }
    double Num(CInstance* i, const char* v, int index = ARRAY_INDEX_NONE) const { return rig.Num(i, v, index); }
    void Put(CInstance* i, const char* v, double value) { rig.Set(i, v, kit::Value(value)); }

    // The colour of the middle of `sprite`'s frame and where that middle is drawn from (x, y) with
    // horizontal scale `xscale`.
    struct Middle {
        uint32_t colour;
        double x, y;
    };
    Middle MiddleOf(int sprite, int frame, double x, double y, double xscale) const {
        const gameart::Art art = gameart::SpriteArt(data, sprite, frame);
        EXPECT_GT(art.width, 0);
        const double ox = kit::Call(B::sprite_get_xoffset, ctrl, ctrl, sprite).Real();
        const double oy = kit::Call(B::sprite_get_yoffset, ctrl, ctrl, sprite).Real();
        const uint32_t colour = art.pixels.empty() ? 0 : art.pixels[static_cast<size_t>(art.height / 2) * art.width + art.width / 2];
        return {colour, x + xscale * (art.width / 2 + 0.5 - ox), y + art.height / 2 + 0.5 - oy};
    }
    uint32_t Seen(const gameshot::Shot& shot, double x, double y) const {
        const double sx = shot.w / 384.0, sy = (static_cast<double>(shot.px.size()) / shot.w) / 216.0;
        return shot.px[static_cast<size_t>(y * sy) * shot.w + static_cast<size_t>(x * sx)];
    }
    void Expect(const gameshot::Shot& shot, const Middle& m, bool inverted, const std::string& what) const {
        const uint32_t want = inverted ? (~m.colour & 0xFFFFFF) : m.colour;
        EXPECT_LE(gameart::Distance(Seen(shot, m.x, m.y), want), 8)
            << what << ": " << std::hex << Seen(shot, m.x, m.y) << " against " << want;
    }

    gamerig::GameRig rig{enemykit::OpenGlOptions()};
    CInstance* ctrl = nullptr;
    CInstance* player = nullptr;
    std::vector<uint8_t> data;
};

TEST_F(RidePicture, EachShoeWithItsRider) {
    const int sprites[] = {R::spr_pellodshoe, R::spr_fizzolshoe, R::spr_grumbalshoe, R::spr_cirrikshoe};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        kit::SetGlobal(V::ycolor, kind);
        for (CInstance* s : rig.Instances(R::obj_pellodshoe)) kit::Destroy(s, s);
        CInstance* shoe = rig.Create(R::obj_pellodshoe, 0, 0);
        const double direct = kind % 2 == 0 ? 1 : -1;
        const bool flash = kind >= 2;
        Put(player, "direct", direct);
        rig.Step();
        Put(player, "isflashing", flash ? 1 : 0);
        Put(player, "direct", direct);
        rig.Step();
        ASSERT_EQ(Num(shoe, "x"), Num(player, "x"));
        ASSERT_EQ(Num(shoe, "offset"), 0);
        Put(player, "isflashing", flash ? 1 : 0);
        const gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, "shoe_kind_" + std::to_string(kind) + ".png");
        ASSERT_FALSE(shot.px.empty());
        const double x = std::round(Num(shoe, "x")), y = Num(shoe, "y");
        Expect(shot, MiddleOf(sprites[kind], static_cast<int>(Num(shoe, "image_index")), x - 8 * direct, y, direct),
               flash, "the shoe");
    }
    EXPECT_EQ(Num(player, "visible"), 0) << "the shoe draws the rider";
}

TEST_F(RidePicture, SparklesBlinkingCloudAndAHeldWalker) {
    rig.Create(R::obj_invincibility, Num(player, "x"), Num(player, "y"));
    rig.Seed(5);
    rig.Step(20);
    ASSERT_FALSE(rig.Instances(R::obj_sparkletrail).empty());
    CInstance* cloud = rig.Create(R::obj_cloud, 200, 120);
    CInstance* body = rig.Create(R::obj_roundpudro_hold, 300, 176);
    Put(body, "direct", -1);
    rig.Step(12);
    Put(cloud, "image_alpha", 0.4);
    Put(body, "image_speed", 0);
    Put(body, "image_index", 0);
    rig.Step();
    const gameshot::Shot shot = gameshot::Keep(ZK_FORMS_ARTEFACTS, "star_cloud_walker.png");
    ASSERT_FALSE(shot.px.empty());
    // The body mirrored about its box: its middle column stays within the box.
    Expect(shot, MiddleOf(R::spr_roundpudro_hold, 0, std::round(Num(body, "x")) + 16, Num(body, "y"), -1), false,
           "the held walker");
    // The cloud at 0.4 over the sky: neither its own colour nor the sky's. Sampled in its left puff
    // (the middle of the left third), clear of the smoke it left at its middle when it appeared.
    const Middle m = MiddleOf(R::spr_cloud, 2, Num(cloud, "x") - 16, Num(cloud, "y"), 1);
    const gameart::Art cloudArt = gameart::SpriteArt(data, R::spr_cloud, 2);
    ASSERT_GT(cloudArt.width, 0);
    const uint32_t puff = cloudArt.pixels[static_cast<size_t>(cloudArt.height / 2) * cloudArt.width + cloudArt.width / 2 - 16];
    ASSERT_NE(puff >> 24, 0u) << "the puff is inked there";
    const uint32_t seen = Seen(shot, m.x, m.y);
    EXPECT_GT(gameart::Distance(seen, puff), 8) << "faint";
    const Middle sky = MiddleOf(R::spr_cloud, 2, Num(cloud, "x") - 16, Num(cloud, "y") - 40, 1);
    EXPECT_GT(gameart::Distance(seen, Seen(shot, sky.x, sky.y)), 8) << "but there";
}

}  // namespace
