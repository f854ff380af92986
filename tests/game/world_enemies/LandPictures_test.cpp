// Pictures on the offscreen OpenGL device, kept for a person to judge: the title scene with its two
// plants, and a scene with the dinosaur's four flame set-ups and a fire snake in mid-hop with its
// tail behind it. Coarse check: each plant's, flame's and flame snake's own colour shows inside its
// box.
#include "GameArt.h"
#include "GameShot.h"
#include "LandEnemies.h"

namespace ZK_UNITY_ID {

// How many view pixels of the box (view coordinates; the picture may be the view scaled up) show
// `colour`, each read at its middle.
int Showing(const gameshot::Shot& shot, double l, double t, double r, double b, uint32_t colour) {
    const double sx = shot.w / 384.0, sy = shot.h / 216.0;
    int n = 0;
    for (int y = std::max(0, static_cast<int>(t)); y <= std::min(215, static_cast<int>(b)); ++y)
        for (int x = std::max(0, static_cast<int>(l)); x <= std::min(383, static_cast<int>(r)); ++x) {
            const size_t at = static_cast<size_t>((y + 0.5) * sy) * shot.w + static_cast<size_t>((x + 0.5) * sx);
            n += gameart::Distance(shot.px[at], colour) <= 2;
        }
    return n;
}

uint32_t Colour(gamerig::GameRig& rig, CInstance* i) {
    return gameart::MainColour(gameart::DataFile(), i->sprite_index, static_cast<int>(rig.Num(i, "image_index")));
}

TEST(LandPictures, TheTitleSceneWithItsTwoPlants) {
    gamerig::Options o = enemykit::OpenGlOptions();
    o.controller = true;  // the title runs under the game controller
    gamerig::GameRig rig(o);
    ASSERT_TRUE(rig.Start());
    rig.GoTo(R::rm_title);
    for (int k = 0; k < 10 && rig.Instances(R::obj_titlescreen).empty(); ++k) rig.Step();
    // The title picks one of its scenes at random; the plants stand on the ground cells of the first.
    CInstance* title = rig.Instances(R::obj_titlescreen).at(0);
    rig.Set(title, "view_xview", kit::Value(0), 0);
    rig.Step(90);  // past the fade-in
    const std::vector<CInstance*> snibble = rig.Instances(R::obj_snibble);
    const std::vector<CInstance*> blossom = rig.Instances(R::obj_vulcanoblossom);
    ASSERT_EQ(snibble.size(), 1u);
    ASSERT_EQ(blossom.size(), 1u);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "title_plants.png");
    ASSERT_EQ(shot.w * 216, shot.h * 384);
    CInstance* s = snibble[0];
    CInstance* b = blossom[0];
    EXPECT_GT(Showing(shot, s->x - 8, s->y, s->x + 7, s->y + 15, Colour(rig, s)), 40) << "the hopping plant";
    EXPECT_GT(Showing(shot, b->x, b->y, b->x + 31, b->y + 15, Colour(rig, b)), 80) << "the volcano blossom";
}

TEST(LandPictures, FlamesAndAFireSnakeInMidHop) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    ASSERT_TRUE(rig.Start());
    std::vector<std::string> rows = enemykit::Flat();
    for (int c = 1; c <= 9; ++c) rows[6][static_cast<size_t>(c)] = '#';
    rows[5][2] = 'f';
    rows[11][12] = 'P';
    ASSERT_NE(enemykit::BuildSection(rig, rows, landtest::Cells()), nullptr);
    CInstance* player = enemykit::StillPlayer(rig);
    ASSERT_NE(player, nullptr);
    rig.Set(player, "invincible", -1);
    enemykit::PlaceView(rig, 0, 0);
    // Facing left behind, right in front, right behind, left in front: breathing from step 105.
    const std::pair<double, double> dinos[] = {{40, -1}, {100, 1}, {250, 1}, {360, -1}};
    for (auto [x, direct] : dinos) {
        CInstance* d = enemykit::Spawn(rig, R::obj_saurotorch, player->x - 192 + x, 176);
        for (int a = 0; a < 12; ++a) rig.Set(d, "alarm", -1, a);
        rig.Set(d, "direct", direct);
        rig.Set(d, "alarm", 105, 0);
    }
    rig.Step(115);
    const std::vector<CInstance*> flames = rig.Instances(R::obj_sauroflames);
    ASSERT_EQ(flames.size(), 4u);
    CInstance* head = rig.Instances(R::obj_firesnake).at(0);
    ASSERT_LT(head->y, 80) << "in mid-hop";
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "fire_enemies.png");
    ASSERT_EQ(shot.w, 384);
    for (CInstance* f : flames) {
        SCOPED_TRACE(f->x);
        const bool forward = f->sprite_index != R::spr_sauroflame_start && f->sprite_index != R::spr_sauroflame;
        const double w = forward ? 48 : 16, h = forward ? 16 : 48;
        EXPECT_GT(Showing(shot, f->x, f->y, f->x + w - 1, f->y + h - 1, Colour(rig, f)), 60);
    }
    EXPECT_GT(Showing(shot, head->x, head->y, head->x + 15, head->y + 15, Colour(rig, head)), 40) << "the head";
    int tail = 0;
    for (CInstance* p : rig.Instances(R::obj_firesnake_part))
        tail += Showing(shot, p->x, p->y, p->x + 15, p->y + 15, Colour(rig, p)) > 20;
    EXPECT_GE(tail, 3) << "the tail flames behind it";
}

}  // namespace
