// The remains and the enemies' shots on the offscreen OpenGL device, kept as pictures for a person
// to judge: a killed pudro's body, a stomped body, a flattened pudro and a shell's flash at a wall
// (coarse check: the killed body shows the pudro's own art upside down); the four engine flames
// burning beside a shot of each kind (coarse check: each running horizontal flame reaches from its
// jet its own way); the wheel with a platform in mid-bump and its rider falling (coarse check: the
// bumped platform is drawn 8 px above its box).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "EnemyKit.h"
#include "game/GameArt.h"
#include "game/GameShot.h"

namespace ZK_UNITY_ID {

// The game on the offscreen OpenGL device; a flat section with the player at its left end, shown
// from its top left.
class EnemyPartsPicture : public ::testing::Test {
protected:
    EnemyPartsPicture() : rig(Options()) {}
    static gamerig::Options Options() {
        gamerig::Options options = enemykit::RigOptions();
        options.opengl = true;
        return options;
    }
    void SetUp() override { ASSERT_TRUE(rig.Start()); }
    // `rows` from enemykit::Flat, the player written in.
    void Scene(std::vector<std::string> rows) {
        rows[11][1] = 'P';
        ASSERT_NE(enemykit::BuildSection(rig, rows), nullptr);
        enemykit::PlaceView(rig, 0, 0);
    }
    gamerig::GameRig rig;
};

// A picture pixel against a painted one: each colour channel within 2.
bool SameColour(uint32_t got, uint32_t want) {
    for (int ch = 0; ch < 24; ch += 8)
        if (std::abs(static_cast<int>((got >> ch) & 0xFF) - static_cast<int>((want >> ch) & 0xFF)) > 2) return false;
    return true;
}

TEST_F(EnemyPartsPicture, RemainsAndAWallFlashShowWhereTheyAre) {
    std::vector<std::string> rows = enemykit::Flat();
    for (int r = 8; r < 12; ++r) rows[r][20] = '#';
    Scene(rows);

    // A killed pudro's body and a stomped body, held still in the air for the picture.
    CInstance* pudro = enemykit::Spawn(rig, R::obj_pudro, 96, 176);
    rig.Set(pudro, "image_index", 0);
    const int mark = enemykit::Mark(rig);
    enemykit::PerformUser(pudro, pudro, 0);
    const auto dead = enemykit::Of(enemykit::Inventory(rig, mark), "obj_enemy_dead");
    ASSERT_EQ(dead.size(), 1u);
    CInstance* body = dead[0].instance;
    CInstance* stomped = enemykit::Spawn(rig, R::obj_enemy_stomped, 144, 150, [&](CInstance* i) { rig.Set(i, "sprite_index", R::spr_pudro); });
    for (CInstance* b : {body, stomped}) {
        rig.Set(b, "gravity", 0);
        rig.Set(b, "vspeed", 0);
    }
    rig.Set(body, "y", 150);
    enemykit::Spawn(rig, R::obj_stomped, 192, 176);
    // A shell sliding into the wall: the picture is taken in the step after the bounce.
    CInstance* shell = enemykit::Spawn(rig, R::obj_shell, 272, 176, [&](CInstance* i) {
        rig.Set(i, "hspeed", 3);
        enemykit::PerformUser(i, i, 15);
    });
    for (int k = 0; k < 30 && rig.Get(shell, "hspeed").Real() > 0; ++k) rig.Step();
    ASSERT_LT(rig.Get(shell, "hspeed").Real(), 0);
    rig.Step();
    ASSERT_FALSE(rig.Instances(R::obj_smoke).empty());

    const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, "remains_and_wall_flash.png");
    ASSERT_FALSE(picture.px.empty());
    const int w = picture.w, h = picture.h;
    const std::vector<uint32_t>& shot = picture.px;

    // The pudro's art as the builder packed it; the body shows its frame 0 flipped about y: sprite
    // row r on room row y - 1 - r.
    const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), R::spr_pudro, 0);
    const double sx = w / 384.0, sy = h / 216.0;
    const auto at = [&](double rx, double ry) {
        return shot[static_cast<size_t>((ry + 0.5) * sy) * w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const int bx = static_cast<int>(body->x), by = static_cast<int>(body->y);
    int compared = 0, off = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const uint32_t want = gameart::At(art, c, r);
            if ((want >> 24) != 0xFF) continue;
            ++compared;
            off += !SameColour(at(bx + c, by - 1 - r), want);
        }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(off, 0) << "of " << compared << " pixels";
}

// The four flames burning, each from a jet marked by the picture's coordinates, and below them a
// bullet of each kind held still (a horizontal, a vertical flying down, a homing one turning left),
// the large ball, a cannonball and a lit cannon bomb.
TEST_F(EnemyPartsPicture, EngineFlamesReachFromTheirJetsBesideTheShots) {
    Scene(enemykit::Flat());

    struct Jet {
        int object;
        double x, y;
    };
    const Jet jets[] = {{R::obj_engines, 112, 24}, {R::obj_engines2, 176, 24}, {R::obj_vengines, 264, 80}, {R::obj_vengines2, 312, 24}};
    std::vector<CInstance*> flames;
    for (const Jet& j : jets) flames.push_back(enemykit::Spawn(rig, j.object, j.x, j.y));
    const auto still = [&](CInstance* i) {
        rig.Set(i, "hspeed", 0);
        rig.Set(i, "vspeed", 0);
    };
    enemykit::Spawn(rig, R::obj_bullet, 48, 120, still);
    enemykit::Spawn(rig, R::obj_bullet_side, 88, 120, still);
    enemykit::Spawn(rig, R::obj_bullet_homing, 128, 120, [&](CInstance* i) {
        still(i);
        rig.Set(i, "direct", -1);
    });
    enemykit::Spawn(rig, R::obj_largeball, 168, 112, still);
    enemykit::Spawn(rig, R::obj_cannonball, 224, 120, still);
    CInstance* bomb = enemykit::Spawn(rig, R::obj_cannonbomb, 272, 176);
    rig.Set(bomb, "alarm", 1, 0);
    // Burning: past the flare-up, a frame into the running cycle.
    rig.Step(8);
    for (CInstance* f : flames) ASSERT_EQ(rig.Num(f, "ready"), 1);
    const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, "engine_flames_and_shots.png");
    ASSERT_FALSE(picture.px.empty());
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    // How many of the running sprite's solid pixels the picture shows when the art is laid with its
    // first column at room x `left`; the share of the solid ones.
    const std::vector<uint8_t> data = gameart::DataFile();
    const auto shown = [&](int sprite, CInstance* flame, double left) {
        const gameart::Art frame = gameart::SpriteArt(data, sprite, static_cast<int>(flame->image_index) % 2);
        int solid = 0, same = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 48; ++c) {
                const uint32_t want = gameart::At(frame, c, r);
                if ((want >> 24) != 0xFF) continue;
                ++solid;
                same += SameColour(at(left + c, flame->y + r), want);
            }
        return solid ? static_cast<double>(same) / solid : 0.0;
    };
    EXPECT_GT(shown(R::spr_engine, flames[0], flames[0]->x - 48), 0.95) << "left of its jet";
    EXPECT_LT(shown(R::spr_engine, flames[0], flames[0]->x), 0.5) << "nothing of it right of its jet";
    EXPECT_GT(shown(R::spr_engine2, flames[1], flames[1]->x), 0.95) << "right of its jet";
    EXPECT_LT(shown(R::spr_engine2, flames[1], flames[1]->x - 48), 0.5) << "nothing of it left of its jet";
}

// The wheel round its hub with its top platform at the height of its bump, drawn 8 px above its box
// as its rider falls away; held still for the picture (the platform and the body stop where they
// are).
TEST_F(EnemyPartsPicture, WheelWithAPlatformInMidBump) {
    Scene(enemykit::Flat());
    enemykit::Spawn(rig, R::obj_malgrix, 192, 104);
    std::vector<CInstance*> platforms = rig.Instances(R::obj_malgrix_platform);
    ASSERT_EQ(platforms.size(), 4u);
    CInstance* top = *std::min_element(platforms.begin(), platforms.end(), [](CInstance* a, CInstance* b) { return a->y < b->y; });
    // The contact the platform's Step looks for, then the ticks up to the highest.
    rig.Set(top, "alarm", 1, 0);
    rig.Step(4);
    ASSERT_EQ(rig.Num(top, "offset"), 8);
    const std::vector<CInstance*> bodies = rig.Instances(R::obj_enemy_dead);
    ASSERT_EQ(bodies.size(), 1u) << "its rider falling";
    ASSERT_EQ(rig.Instances(R::obj_malgrix_enemy).size(), 3u);
    for (CInstance* p : platforms) {
        rig.Set(p, "speed", 0);
        rig.Set(p, "x", std::round(p->x));
        rig.Set(p, "y", std::round(p->y));
    }
    rig.Set(top, "alarm", -1, 0);  // held at the top of its bump
    rig.Set(bodies[0], "gravity", 0);
    rig.Set(bodies[0], "vspeed", 0);
    rig.Step();
    ASSERT_EQ(rig.Num(top, "offset"), 8);

    const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, "wheel_mid_bump.png");
    ASSERT_FALSE(picture.px.empty());
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), R::spr_malgrix_platform, 0);
    // The platform's art laid with its top row `rise` px above its box: pixels that differ.
    const auto off = [&](int rise, int& compared) {
        const int left = static_cast<int>(rig.Num(top, "bbox_left")), row = static_cast<int>(rig.Num(top, "bbox_top")) - rise;
        int differ = 0;
        compared = 0;
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 32; ++c) {
                const uint32_t want = gameart::At(art, c, r);
                if ((want >> 24) != 0xFF) continue;
                ++compared;
                differ += !SameColour(at(left + c, row + r), want);
            }
        return differ;
    };
    int compared = 0;
    EXPECT_EQ(off(8, compared), 0) << "drawn 8 px up, of " << compared << " pixels";
    EXPECT_GT(compared, 200);
    EXPECT_GT(off(0, compared), compared / 4) << "not where its box is";
}

// The four sizes of frozen block standing on the floor, the smallest in its faint blink, and a
// block carried upside down over the player (coarse check: each block shows its own ice in the
// middle of its box, the blinking one the ice faded over the backdrop, the carried one its ice
// flipped above the carry point).
TEST_F(EnemyPartsPicture, FrozenBlocksAndACarriedOne) {
    Scene(enemykit::Flat());
    struct Block {
        int ice;
        int width, height;
        double x;
        CInstance* block;
    };
    Block blocks[] = {{R::spr_frozenenemy, 16, 16, 80, nullptr}, {R::spr_frozenenemy_tall, 16, 32, 128, nullptr},
                      {R::spr_frozenenemy_wide, 32, 16, 176, nullptr}, {R::spr_frozenenemy_big, 32, 32, 240, nullptr}};
    const int enemySprite[] = {R::spr_square, R::spr_korripwrench, R::spr_malgrix_platform, R::spr_hushloguybig};
    for (size_t i = 0; i < 4; ++i) {
        blocks[i].block = enemykit::Spawn(rig, R::obj_enemy_frozen, blocks[i].x, 192 - blocks[i].height, [&](CInstance* b) {
            rig.Set(b, "sprite_index", enemySprite[i]);
            enemykit::PerformUser(b, b, 15);
        });
    }
    rig.Set(blocks[0].block, "alarm", 1, 0);  // the blink starts in the next step
    CInstance* player = rig.Instances(R::obj_vorlo).at(0);
    CInstance* carried = enemykit::Spawn(rig, R::obj_frozenenemy_pickup, player->x, player->y + 11,
                                         [&](CInstance* c) { rig.Set(c, "sprite_index", R::spr_frozenenemy_tall); });
    rig.Step();
    ASSERT_NEAR(rig.Num(blocks[0].block, "image_alpha"), 0.4, 1e-6);

    const gameshot::Shot picture = gameshot::Keep(ZK_PARTS_ARTEFACTS, "frozen_blocks.png");
    ASSERT_FALSE(picture.px.empty());
    const double sx = picture.w / 384.0, sy = picture.h / 216.0;
    const auto at = [&](double rx, double ry) {
        return picture.px[static_cast<size_t>((ry + 0.5) * sy) * picture.w + static_cast<size_t>((rx + 0.5) * sx)];
    };
    const std::vector<uint8_t> data = gameart::DataFile();
    const auto art = [&](int sprite) { return gameart::SpriteArt(data, sprite, 0); };
    for (size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(blocks[i].ice);
        const Block& b = blocks[i];
        const gameart::Art ice = art(b.ice);
        const int cx = b.width / 2, cy = b.height / 2;
        const uint32_t want = gameart::At(ice, cx, cy), got = at(b.block->x + cx, b.block->y + cy);
        EXPECT_TRUE(SameColour(got, want)) << std::hex << got << " " << want;
    }
    // Drawn upside down: sprite row r on room row y - 1 - r.
    const gameart::Art tall = art(R::spr_frozenenemy_tall);
    EXPECT_TRUE(SameColour(at(carried->x + 8, carried->y - 1 - 20), gameart::At(tall, 8, 20)));

    // The blinking block is its ice laid at 0.4 over what lies behind it, read once it is hidden.
    const double fx = blocks[0].block->x + 8, fy = blocks[0].block->y + 8;
    const uint32_t faint = at(fx, fy), small = gameart::At(art(R::spr_frozenenemy), 8, 8);
    rig.Set(blocks[0].block, "visible", 0);
    rig.Step();
    const gameshot::Shot behind = gameshot::Take();
    ASSERT_EQ(behind.px.size(), picture.px.size());
    const uint32_t backdrop =
        behind.px[static_cast<size_t>((fy + 0.5) * sy) * behind.w + static_cast<size_t>((fx + 0.5) * sx)];
    uint32_t faded = 0;
    for (int ch = 0; ch < 24; ch += 8) {
        const double mix = 0.4 * ((small >> ch) & 0xFF) + 0.6 * ((backdrop >> ch) & 0xFF);
        faded |= static_cast<uint32_t>(std::lround(mix)) << ch;
    }
    EXPECT_FALSE(SameColour(faint, small)) << "fainter than the ice";
    EXPECT_TRUE(SameColour(faint, faded)) << std::hex << faint << " ice " << small << " behind " << backdrop;
}

}  // namespace
