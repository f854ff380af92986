// The hazards on the offscreen OpenGL device, kept as pictures among the artefacts: a large fire bar
// and a disc with its faded trail 40 steps after the build, whose bar's fire pixels lie along one
// radius; the flying platform with its rider and a thrower in its pose, drawn over its own columns;
// the airship cannons after their volleys, each showing the frame it fires by; the wrench thrower
// half sunk into the floor, hidden by the front tiles below the floor's top; the giant spike hanging
// out of its ceiling and the lava balls flipped by their flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "EnemyKit.h"
#include "GameArt.h"
#include "GameShot.h"
#include "HazardKit.h"

namespace ZK_UNITY_ID {

int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The most common opaque colour of a sprite frame's art.
uint32_t MainColour(int sprite, int frame) { return gameart::MainColour(gameart::DataFile(), sprite, frame); }

// The map built on the OpenGL device with the player kept still and the view at the room's corner,
// then `steps` steps; false when the section did not build.
bool Scene(gamerig::GameRig& rig, const std::vector<std::string>& rows, int steps) {
    if (!rig.Start() || !enemykit::BuildSection(rig, rows, hazardkit::Cells())) return false;
    for (CInstance* p : rig.Instances(R::obj_vorlo)) rig.Set(p, "disablecontrols", 1);
    enemykit::PlaceView(rig, 0, 0);
    rig.Step(steps);
    return true;
}


TEST(HazardPictureTest, LargeFireBarIsOneStraightRadius) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][6] = '2';
    rows[8][17] = 'D';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 40));
    ASSERT_EQ(rig.Instances(R::obj_spindral_path).size(), 1u);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "firebar_and_disc.png");
    ASSERT_EQ(shot.w, 384);

    // The balls' art centres (8 px under each ball's y) lie on the line from the bar's centre
    // (104, 104); every fire pixel left of the disc's half lies within a ball's half-diagonal of it (the view's
    // labels and the disc lie outside the bar's circle).
    const uint32_t fire = MainColour(R::spr_fireball, 0);
    CInstance* bar = rig.Instances(R::obj_firebar_large).at(0);
    const double cx = bar->x, cy = bar->y + 8;
    double far = 0;
    std::vector<std::pair<int, int>> pixels;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < 190; ++x)
            if (std::hypot(x - cx, y - cy) <= 92 && Distance(shot.px[static_cast<size_t>(y) * shot.w + x], fire) <= 2) {
                pixels.push_back({x, y});
                far = std::max(far, std::hypot(x - cx, y - cy));
            }
    ASSERT_GT(pixels.size(), 100u) << "the balls are drawn";
    EXPECT_GT(far, 70) << "out to the tenth ball";
    // The outer ball's art centre gives the radius.
    CInstance* outer = nullptr;
    for (CInstance* b : rig.Instances(R::obj_firebarball))
        if (!outer || std::hypot(b->x - bar->x, b->y - bar->y) > std::hypot(outer->x - bar->x, outer->y - bar->y)) outer = b;
    ASSERT_NE(outer, nullptr);
    const double outerX = outer->x, outerY = outer->y + 8;
    const double dx = outerX - cx, dy = outerY - cy, len = std::hypot(dx, dy);
    int off = 0;
    std::string where;
    for (const auto& [x, y] : pixels)
        if (std::fabs(dx * (y - cy) - dy * (x - cx)) / len > 12 && ++off < 6) where += " " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(off, 0) << "fire pixels off the radius:" << where << " outer " << outerX << "," << outerY;
}

TEST(HazardPictureTest, PlatformWithRiderAndAThrowerInItsPose) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[5][3] = 'Y';
    rows[11][16] = 'H';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 30));
    CInstance* t = rig.Instances(R::obj_hammerzenk).at(0);
    ASSERT_EQ(t->sprite_index, R::spr_hammerzenk_throw);
    ASSERT_EQ(rig.Num(t, "direct"), 1);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "platform_and_thrower.png");
    ASSERT_EQ(shot.w, 384);

    // Facing right, the pose is drawn from round(x) over the next 16 columns, 8 rows above y.
    const gameart::Art pose = gameart::SpriteArt(gameart::DataFile(), R::spr_hammerzenk_throw, static_cast<int>(t->image_index));
    const int left = static_cast<int>(std::lround(t->x)), top = static_cast<int>(t->y) - 8;
    int compared = 0, same = 0;
    for (int r = 0; r < pose.height; ++r)
        for (int c = 0; c < pose.width; ++c) {
            const uint32_t art = pose.pixels[static_cast<size_t>(r) * pose.width + c];
            if (art >> 24 != 0xFF) continue;
            ++compared;
            same += Distance(shot.px[static_cast<size_t>(top + r) * shot.w + left + c], art) <= 2;
        }
    EXPECT_GT(compared, 100);
    EXPECT_GE(same, compared * 9 / 10);
}

// The sprite frame whose art the picture shows best at (x, y): the frames differ only by their
// marker, so the best match is the frame drawn. -1 when nothing of the sprite is there.
// `counts` receives each frame's matching pixels.
int DrawnFrame(const gameshot::Shot& shot, int sprite, int frames, int x, int y, std::string* counts = nullptr) {
    int best = -1, most = 0;
    for (int f = 0; f < frames; ++f) {
        const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), sprite, f);
        int same = 0;
        for (int r = 0; r < art.height; ++r)
            for (int c = 0; c < art.width; ++c) {
                const uint32_t a = art.pixels[static_cast<size_t>(r) * art.width + c];
                if (a >> 24 == 0xFF && Distance(shot.px[static_cast<size_t>(y + r) * shot.w + x + c], a) <= 2) ++same;
            }
        if (same > most) most = same, best = f;
        if (counts) *counts += " " + std::to_string(same);
    }
    return best;
}

// Step 140: the diagonal, bomb and side cannons fired at 80 and the four-way cannon at 100, their
// smoke gone, the four-way cannon not yet turned. Each is drawn with the frame of the way it fired:
// up-left (0), down-right under its block (3), the bomb to the left (0), the side cannon's up-right
// barrel toward the player (0) and the four diagonal barrels (0).
TEST(HazardPictureTest, AirshipCannonsShowTheirFiringFrames) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][2] = 'd';
    rows[5][5] = '#';
    rows[6][5] = 'd';
    rows[6][20] = 'e';
    rows[2][12] = 'I';
    rows[7][14] = '4';
    rows[9][19] = 'Z';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 140));
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "airship_cannons.png");
    ASSERT_EQ(shot.w, 384);
    struct Cannon {
        const char* what;
        int sprite, frames, x, y, frame;
    };
    const Cannon cannons[] = {
        {"diagonal", R::spr_diacannon, 4, 32, 96, 0},
        {"diagonal under a block", R::spr_diacannon, 4, 80, 96, 3},
        {"bomb cannon", R::spr_diacannon, 4, 320, 96, 0},
        {"side cannon", R::spr_sidecannon, 2, 192, 32, 0},
        {"four-way cannon", R::spr_quadcannon, 2, 224, 112, 0},
    };
    // The picture shows the view, which the camera may have settled off the room's corner.
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    for (const Cannon& c : cannons) {
        SCOPED_TRACE(c.what);
        std::string counts;
        EXPECT_EQ(DrawnFrame(shot, c.sprite, c.frames, c.x - vx, c.y - vy, &counts), c.frame)
            << "matching pixels by frame:" << counts << " view at " << vx << "," << vy;
    }
    // The large cannon (the player stands within its span, so it holds its fire) is unseen.
    EXPECT_EQ(DrawnFrame(shot, R::spr_largeball, 1, 304 - vx, 144 - vy), -1);
}

// Step 14 of its first sink, 9.75 px down: its top rows show above the floor, the rest is behind
// the floor's front tiles.
TEST(HazardPictureTest, WrenchThrowerSinksBehindTheFrontTiles) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][10] = 'V';
    rows[11][20] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 14));
    CInstance* t = rig.Instances(R::obj_korripwrench).at(0);
    ASSERT_EQ(t->y, 185.75f);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "wrench_thrower_sinking.png");
    ASSERT_EQ(shot.w, 384);
    const uint32_t body = MainColour(R::spr_korripwrench, 0);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    // Under the floor's top only the ground tile (cell (8, 1) of the sheet) shows: its own pixels may
    // share the thrower's colour, the thrower's may not show there.
    const gameart::Art sheet = gameart::BackgroundArt(gameart::DataFile(), R::bg_tiles);
    const auto tile = [&](int x, int y) { return sheet.pixels[static_cast<size_t>(16 + y % 16) * sheet.width + 128 + x % 16]; };
    int above = 0, below = 0;
    for (int y = 176; y < 208; ++y)
        for (int x = 160; x < 176; ++x) {
            const uint32_t px = shot.px[static_cast<size_t>(y - vy) * shot.w + x - vx];
            if (Distance(px, body) > 2) continue;
            if (y < 192) ++above;
            else if (Distance(px, tile(x, y)) > 2) ++below;
        }
    EXPECT_GT(above, 40) << "its top rows over the floor";
    EXPECT_EQ(below, 0) << "hidden under the front tiles";
}

// Mid-lunge at step 66, the chained biter 40 px left of and below its post at (160, 96): every
// pixel in the links' colour lies in the box from the post to the biter, and the links between
// them show (not only the one the biter covers at its end).
TEST(HazardPictureTest, ChainBiterWithItsLinksMidLunge) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[6][10] = 'O';
    rows[11][2] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 66));
    CInstance* b = rig.Instances(R::obj_chainmawgrit).at(0);
    ASSERT_EQ(rig.Num(b, "ready"), 1);
    ASSERT_EQ(b->x, 120);
    ASSERT_EQ(b->y, 136);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "chain_biter_lunging.png");
    ASSERT_EQ(shot.w, 384);
    const uint32_t link = MainColour(R::spr_chain, 0);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    int inside = 0, outside = 0, between = 0;
    for (int y = 0; y < 192 - vy; ++y)
        for (int x = 0; x < shot.w; ++x) {
            if (Distance(shot.px[static_cast<size_t>(y) * shot.w + x], link) > 2) continue;
            const int rx = x + vx, ry = y + vy;
            if (rx >= 120 && rx < 176 && ry >= 96 && ry < 152) ++inside;
            else ++outside;
            // Off both the post's cell and the biter's.
            if (!(rx >= 160 && ry < 112) && !(rx < 136 && ry >= 136)) ++between;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(between, 10) << "the middle links";
}

// 120 steps into its first flight the fire biter trails its four flames: the flames' colour shows
// only within their boxes, drawn behind the biter.
TEST(HazardPictureTest, FireBiterWithItsFourFlames) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[3][4] = 'J';
    rows[11][20] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 120));
    ASSERT_EQ(rig.Instances(R::obj_firemawgrit).size(), 1u);
    const std::vector<CInstance*> flames = rig.Instances(R::obj_firemawgrit_tail);
    ASSERT_EQ(flames.size(), 4u);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "fire_biter_and_tail.png");
    ASSERT_EQ(shot.w, 384);
    const uint32_t fire = MainColour(R::spr_fireball, 0);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    int inside = 0, outside = 0;
    for (int y = 0; y < 192 - vy; ++y)
        for (int x = 0; x < shot.w; ++x) {
            if (Distance(shot.px[static_cast<size_t>(y) * shot.w + x], fire) > 2) continue;
            bool in = false;
            for (CInstance* f : flames) {
                const double left = std::round(f->x) - 8, top = std::round(f->y);
                in |= x + vx >= left - 1 && x + vx <= left + 16 && y + vy >= top - 1 && y + vy <= top + 16;
            }
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}

// The charger facing right in the air over a 5-px wall, 7 steps after its jump began (y 128): the
// jump sprite is drawn from round(x) - 16, y.
TEST(HazardPictureTest, ChargerInItsJump) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[11][4] = 'T';
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 60));
    rig.Create(R::obj_solid, 144, 187);
    CInstance* c = rig.Instances(R::obj_chargingtunbar).at(0);
    for (int k = 0; k < 100 && c->sprite_index != R::spr_chargingtunbar_jump; ++k) rig.Step();
    ASSERT_EQ(c->sprite_index, R::spr_chargingtunbar_jump);
    rig.Step(7);
    ASSERT_EQ(c->y, 128);
    ASSERT_EQ(rig.Num(c, "direct"), 1);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "charger_jumping.png");
    ASSERT_EQ(shot.w, 384);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    const int left = static_cast<int>(std::lround(c->x)) - 16 - vx, top = 128 - vy;
    std::string counts;
    EXPECT_EQ(DrawnFrame(shot, R::spr_chargingtunbar_jump, 1, left, top, &counts), 0) << counts;
    const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), R::spr_chargingtunbar_jump, 0);
    int opaque = 0;
    for (uint32_t p : art.pixels) opaque += p >> 24 == 0xFF;
    EXPECT_GE(std::stoi(counts), opaque * 9 / 10) << "the whole frame, unmirrored";
}

// The giant spike waiting under a ceiling four rows thick (front tiles, drawn over it): only its lower
// end shows, below the ceiling's bottom at y 64, over its own 48 columns.
TEST(HazardPictureTest, GiantSpikeHangsOutOfItsCeiling) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    for (int r = 0; r < 4; ++r) rows[r] = std::string(24, '#');
    rows[5][10] = '!';  // origin (160, 80): the body up to y -304, the point down to 95
    rows[11][20] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 20));
    ASSERT_EQ(rig.Instances(R::obj_giantspike).at(0)->y, 80);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "giant_spike_waiting.png");
    ASSERT_EQ(shot.w, 384);
    const uint32_t body = MainColour(R::spr_giantspike, 0);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    int shown = 0, hidden = 0, outside = 0;
    for (int y = 0; y < 192 - vy; ++y)
        for (int x = 0; x < shot.w; ++x) {
            if (Distance(shot.px[static_cast<size_t>(y) * shot.w + x], body) > 2) continue;
            const int rx = x + vx, ry = y + vy;
            if (rx < 136 || rx >= 184 || ry >= 96) ++outside;
            else ++(ry < 64 ? hidden : shown);
        }
    EXPECT_GT(shown, 200) << "its lower end under the ceiling";
    EXPECT_EQ(hidden, 0) << "behind the ceiling's front tiles";
    EXPECT_EQ(outside, 0);
}

// Two lava balls in flight, one falling (drawn flipped, shifted back down by 16) and one rising: each
// one's colour shows only within its own box.
TEST(HazardPictureTest, LavaBallsDrawnOverTheirBoxesInBothFlips) {
    gamerig::GameRig rig(enemykit::OpenGlOptions());
    std::vector<std::string> rows = enemykit::Flat(24);
    rows[4][6] = '*';   // even row: falling
    rows[5][16] = '*';  // odd row: rising
    rows[11][22] = 'P';
    ASSERT_TRUE(Scene(rig, rows, 10));
    const std::vector<CInstance*> balls = rig.Instances(R::obj_magmo_bounce);
    ASSERT_EQ(balls.size(), 2u);
    const gameshot::Shot shot = gameshot::Keep(ZK_FAMILY_ARTEFACTS, "lava_balls_flipped.png");
    ASSERT_EQ(shot.w, 384);
    const int vx = static_cast<int>(rig.Num(nullptr, "view_xview", 0)), vy = static_cast<int>(rig.Num(nullptr, "view_yview", 0));
    int inside[2] = {0, 0}, outside = 0;
    for (int frame = 0; frame < 2; ++frame) {
        const uint32_t lava = MainColour(R::spr_magmo_bounce, frame);
        for (int y = 0; y < 192 - vy; ++y)
            for (int x = 0; x < shot.w; ++x) {
                if (Distance(shot.px[static_cast<size_t>(y) * shot.w + x], lava) > 2) continue;
                bool in = false;
                for (size_t k = 0; k < 2; ++k) {
                    const double left = std::round(balls[k]->x) - 8, top = std::round(balls[k]->y);
                    const bool here = x + vx >= left && x + vx < left + 16 && y + vy >= top && y + vy < top + 16;
                    inside[k] += here;
                    in |= here;
                }
                outside += !in;
            }
    }
    EXPECT_EQ(rig.Num(balls[0], "vdirect") * rig.Num(balls[1], "vdirect"), -1) << "one of each";
    EXPECT_GT(inside[0], 40);
    EXPECT_GT(inside[1], 40);
    EXPECT_EQ(outside, 0);
}

}  // namespace
