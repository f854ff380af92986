// The forms that take the player's place on the OpenGL device, kept in artefacts/ for a person: the
// wall runner on the three sides of its lap and mirrored up the other wall, the spin plain and
// flashing, the statue, the boulder and a karate strike. A coarse check on each: one copy of the
// form's main colour drawn around the form, and the player's own picture not drawn at its place.
#include <cmath>

#include "GameArt.h"
#include "GameShot.h"
#include "forms/PlayerForms.h"

namespace playerforms {
namespace ZK_UNITY_ID {

class FormPictures : public FormsPlay {
protected:
    FormPictures() : FormsPlay(enemykit::OpenGlOptions()) {}

    // The section with the view at the room's top left, so that room and screen pixels coincide.
    void Scene(const std::vector<std::string>& rows, const std::map<char, gamerig::Cell>& cells = {}) {
        Play(rows, cells);
        enemykit::PlaceView(rig, 0, 0);
    }
    gameshot::Shot Keep(const std::string& name) {
        gameshot::Shot s = gameshot::Keep(ZK_FORMS_ARTEFACTS, name);
        EXPECT_EQ(s.w, 384) << "one screen pixel a room pixel";
        return s;
    }
    // Pixels of `colour` in the room rectangle [l, r) x [t, b), or in the whole shot.
    static int Pixels(const gameshot::Shot& s, uint32_t colour, double l = -1e9, double t = -1e9, double r = 1e9, double b = 1e9) {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(t)); y < std::min(s.h, static_cast<int>(b)); ++y)
            for (int x = std::max(0, static_cast<int>(l)); x < std::min(s.w, static_cast<int>(r)); ++x)
                n += s.px[static_cast<size_t>(y) * s.w + x] == colour;
        return n;
    }
    // The fill of a sprite frame: its colour and how many pixels of it the art has.
    struct Fill {
        uint32_t colour;
        int pixels;
    };
    Fill FillOf(int sprite, int frame) const {
        const uint32_t colour = gameart::MainColour(data, sprite, frame);
        const gameart::Art art = gameart::SpriteArt(data, sprite, frame);
        int n = 0;
        for (uint32_t p : art.pixels) n += p == colour;
        return {colour, n};
    }
    // One copy of the form's fill (`colour` unless given: the inverted one of a flash), all of it within
    // 40 px of (cx, cy); a turn other than a quarter may gain or lose a tenth at the edges.
    // With `bare` (the same scene without the form), what the scene itself has of the colour is left out.
    void ExpectForm(const gameshot::Shot& s, const Fill& fill, double cx, double cy, double slack, uint32_t colour = 0,
                    const gameshot::Shot* bare = nullptr) {
        if (!colour) colour = fill.colour;
        const int all = Pixels(s, colour) - (bare ? Pixels(*bare, colour) : 0);
        EXPECT_GE(all, fill.pixels * (1 - slack)) << "the form is drawn";
        EXPECT_LE(all, fill.pixels * (1 + slack)) << "once";
        const int near = Pixels(s, colour, cx - 40, cy - 40, cx + 40, cy + 40) -
                         (bare ? Pixels(*bare, colour, cx - 40, cy - 40, cx + 40, cy + 40) : 0);
        EXPECT_EQ(near, all) << "where it is";
    }
    // The player's own picture not drawn at its place: its current frame, laid where the runner would
    // draw it (origin, mirror), matches the screen on fewer than 95% of its inked pixels. Drawn, it
    // matches on all of them; a form in the same suit over the same place matches far fewer.
    void ExpectNoPlayer(const gameshot::Shot& s) {
        const int sprite = static_cast<int>(P("sprite_index"));
        const gameart::Art art = gameart::SpriteArt(data, sprite, static_cast<int>(std::floor(P("image_index"))));
        ASSERT_GT(art.width, 0);
        const int ox = static_cast<int>(kit::Call(B::sprite_get_xoffset, player, player, sprite).Real());
        const int oy = static_cast<int>(kit::Call(B::sprite_get_yoffset, player, player, sprite).Real());
        const int x = static_cast<int>(std::lround(P("x"))), y = static_cast<int>(std::lround(P("y")));
        const bool mirrored = P("image_xscale") < 0;
        int inked = 0, same = 0;
        for (int j = 0; j < art.height; ++j)
            for (int i = 0; i < art.width; ++i) {
                const uint32_t c = art.pixels[static_cast<size_t>(j) * art.width + i];
                if ((c >> 24) == 0) continue;
                ++inked;
                const int sx = mirrored ? x - (i - ox) - 1 : x + (i - ox), sy = y + (j - oy);
                if (sx >= 0 && sx < s.w && sy >= 0 && sy < s.h) same += s.px[static_cast<size_t>(sy) * s.w + sx] == c;
            }
        ASSERT_GT(inked, 0);
        EXPECT_LT(same, inked * 0.95) << "the player's own picture shows (" << same << " of " << inked << ")";
    }

    const std::vector<uint8_t> data = gameart::DataFile();
};

// Round the box with the keys: a picture at the first step on the right wall, under the ceiling and
// down the left wall, the runner drawn turned a quarter each time (the same fill: the player's run
// picture, drawn once, by the runner); then a runner made facing left on the left wall, mirrored.
TEST_F(FormPictures, TheWallRunnerOnEachSide) {
    Scene(WallBox(), kWallTriangles);
    CInstance* runner = RunIntoTheBox();
    ASSERT_NE(runner, nullptr);
    const enemykit::Ref ref(runner);
    ASSERT_GT(FillOf(R::spr_vorlo_big_run, 0).pixels, 100);
    std::vector<double> pictured;
    for (int k = 0; k < 300 && Alive(ref) && pictured.size() < 3; ++k) {
        rig.Step();
        if (!Alive(ref)) break;
        const double direction = Num(runner, "direction");
        if (!pictured.empty() && pictured.back() == direction) continue;
        pictured.push_back(direction);
        const gameshot::Shot s = Keep("wallrun_" + std::to_string(static_cast<int>(direction)) + ".png");
        ASSERT_FALSE(s.px.empty());
        ExpectForm(s, FillOf(R::spr_vorlo_big_run, static_cast<int>(Num(runner, "image_index"))), Num(runner, "x"),
                   Num(runner, "y") + 16, 0.02);
    }
    EXPECT_EQ(pictured, (std::vector<double>{90, 180, 270}));
    rig.Release(kControl);
    rig.Release(kRight);
    for (CInstance* r : rig.Instances(R::obj_wallrunner)) kit::Destroy(r, r);
    rig.Step();

    CInstance* mirrored = ByCreator(R::obj_wallrunner, 80, 144, [&](CInstance* r) {
        rig.Set(r, "direct", kit::Value(-1));
        rig.Set(r, "image_speed", kit::Value(0));
    });
    ASSERT_NE(mirrored, nullptr);
    const gameshot::Shot s = Keep("wallrun_mirrored.png");
    ExpectForm(s, FillOf(R::spr_vorlo_big_run, static_cast<int>(Num(mirrored, "image_index"))), Num(mirrored, "x"),
               Num(mirrored, "y") + 16, 0.02);
}

// The spin drawn in the player's place; with the player flashing, in the inverted colours.
TEST_F(FormPictures, TheSpinPlainAndFlashing) {
    Scene(Floor());
    PowerUp(4);
    CInstance* spin = Action(R::obj_spinner);
    ASSERT_NE(spin, nullptr);
    rig.Set(spin, "image_speed", kit::Value(0));
    rig.Set(spin, "image_index", kit::Value(2));
    rig.Step();
    const Fill fill = FillOf(R::spr_vorlo_leaf_spin, 2);
    const gameshot::Shot plain = Keep("spin.png");
    ExpectNoPlayer(plain);

    Put(player, "isflashing", 1);
    rig.Step();
    const gameshot::Shot flash = Keep("spin_flashing.png");
    // The scene without the spin (the player stays hidden while it spins): the scene's own pixels of
    // the fill's colours are left out of the counts.
    rig.Set(spin, "visible", kit::Value(0));
    rig.Step();
    const gameshot::Shot bare = gameshot::Take();
    ExpectForm(plain, fill, Num(spin, "x"), Num(spin, "y") + 16, 0.02, 0, &bare);
    const uint32_t inverted = 0xFF000000u | (~fill.colour & 0xFFFFFFu);
    ExpectForm(flash, fill, Num(spin, "x"), Num(spin, "y") + 16, 0.02, inverted, &bare);
    EXPECT_LE(Pixels(flash, fill.colour) - Pixels(bare, fill.colour), fill.pixels / 10) << "no plain copy beside the flash";
}

// The statue once it shows and its smoke has cleared, the player hidden behind it.
TEST_F(FormPictures, TheStatue) {
    Scene(Floor());
    PowerUp(5);
    rig.Press(kDown);
    CInstance* statue = Action(R::obj_statue, true);
    ASSERT_NE(statue, nullptr);
    rig.Step(40);
    ASSERT_EQ(Num(statue, "visible"), 1);
    ASSERT_EQ(Count(R::obj_statuesmoke), 0u) << "the smoke has cleared";
    const gameshot::Shot s = Keep("statue.png");
    ExpectForm(s, FillOf(R::spr_statue, 0), Num(statue, "x"), Num(statue, "y") + 16, 0.02);
    ExpectNoPlayer(s);
    rig.Release(kControl);
    rig.Release(kDown);
}

// The boulder rolling, turned by a few degrees a step: one copy of it round its centre.
TEST_F(FormPictures, TheBoulderRolling) {
    Scene(Floor(40));
    PowerUp(20);
    CInstance* rock = Action(R::obj_rockroller);
    ASSERT_NE(rock, nullptr);
    rig.Step(50);
    ASSERT_NE(std::fmod(Num(rock, "angle"), 90.0), 0) << "a turn between quarters";
    const gameshot::Shot s = Keep("boulder.png");
    const Fill fill = FillOf(R::spr_vorlo_rock_roll, static_cast<int>(Num(rock, "image_index")));
    ExpectForm(s, fill, Num(rock, "x"), Num(rock, "y"), 0.1);
    ExpectNoPlayer(s);
}

// A karate strike on its strike frame, in the player's place.
TEST_F(FormPictures, AKarateStrike) {
    rig.Seed(7);
    Scene(Floor());
    PowerUp(23);
    CInstance* form = Action(R::obj_karateattack);
    ASSERT_NE(form, nullptr);
    for (int k = 0; k < 10 && Num(form, "image_index") < 2; ++k) rig.Step();
    ASSERT_EQ(static_cast<int>(Num(form, "image_index")), 2);
    const gameshot::Shot s = Keep("karate.png");
    ExpectForm(s, FillOf(R::spr_vorlo_karate_melee, 2), Num(form, "x"), Num(form, "y") + 16, 0.02);
    ExpectNoPlayer(s);
}

}  // namespace
}  // namespace playerforms
