// The main road: on a flat section the player runs right with Z held for 300 frames and jumps at
// frame 120; it ends exactly where the replay of the rules puts it, the same run twice logs the same,
// and pictures of frames 0, 60 and 120 on the OpenGL device show the player's placeholder where it is.
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "PlayerTest.h"
#include "game/GameShot.h"
#include "Run/Run_Collision.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "game/GameArt.h"

using namespace playertest;

namespace ZK_UNITY_ID {

constexpr int kFrames = 300, kJumpAt = 120, kJumpHeld = 12;
constexpr double kFloor = 192;

// The rules of a run on a flat floor, frame by frame: landing, the ground check and its grace
// frames, the jump, walking with the run key, the gravity of the moment, then the engine's motion.
struct RoadReplay {
    Motion m{88, 160, 0, 0, 0};
    double state = 0, statedelay = 0, jumpnow = 0;

    // The box's bottom edge as the engine derives it from y (top 5 below y, 27 rows tall).
    double Bottom() const {
        const double top = static_cast<float>(5.0f + static_cast<float>(m.y));
        return (Collision_TruncatesPositions() ? std::trunc(top) : std::nearbyint(top)) + 26;
    }
    void Frame(bool pressed, bool released) {
        if (Gt(m.v, 0) && Bottom() + m.v >= kFloor && Lt(Bottom(), kFloor + 5)) {
            m.y = kFloor - 32;
            m.v = m.g = 0;
            if (jumpnow == 2) jumpnow = 0;
        }
        if (Bottom() + 1 >= kFloor && m.g == 0) {
            state = std::fabs(m.h) <= kEpsilon ? 0 : 1;
            statedelay = 0;
        } else if (statedelay > 4) {
            state = 2;
        } else {
            statedelay += 1;
        }
        if (Gt(m.v, 4)) m.v = 4;
        if (pressed && jumpnow == 0 && state < 2) {
            m.v = Gt(std::fabs(m.h), 2.8) ? -4.5 : std::nearbyint(m.h / 2) == 0 ? -3.85 : -4.05;
            m.v = F(m.v);
            jumpnow = 1;
            state = 2;
        }
        if (released && jumpnow == 1) jumpnow = 2;
        m.h = WalkFrame(m.h, 1, 3, false, state == 2);
        if (state == 2 || statedelay > 0) {
            if (!Gt(m.v, -1) && jumpnow == 1) {
                m.g = F(0.1);
            } else {
                m.g = F(0.3);
                if (jumpnow == 1) jumpnow = 2;
            }
        }
        m.Apply();
    }
};

class RoadTest : public PlayerTest {
protected:
    explicit RoadTest(bool opengl = false) : PlayerTest(opengl) {}
    // A floor 100 cells long under the player's start.
    void StartRoad() {
        std::vector<std::string> rows(10, "");
        rows.push_back("     V");
        rows.push_back("");
        rows.push_back(std::string(100, '#'));
        rows.push_back(std::string(100, '#'));
        Start(rows);
        // No intro card over the pictures.
        for (CInstance* card : rig.Instances(R::obj_vorlostart)) builtin::Number("instance_destroy", {builtin::N(Id(card))});
    }
    // Runs the road; `frame` sees every frame after it ran. The log: one line per frame.
    std::vector<std::string> Run(const std::function<void(int)>& frame = {}) {
        std::vector<std::string> log;
        const int start = rig.StepNumber();
        rig.Press(kRunKey);
        rig.Press(kRight);
        for (int f = 1; f <= kFrames; ++f) {
            if (f == kJumpAt) rig.Press(kJump);
            if (f == kJumpAt + kJumpHeld) rig.Release(kJump);
            rig.Step();
            std::ostringstream line;
            line.precision(9);
            line << f << ": " << Num("x") << " " << Num("y") << " " << Num("hspeed") << " " << Num("vspeed") << " "
                 << Num("state");
            log.push_back(line.str());
            if (frame) frame(f);
        }
        rig.Release(kRunKey);
        rig.Release(kRight);
        for (const std::string& l : rig.Log())
            if (std::stoi(l) > start) log.push_back(std::to_string(std::stoi(l) - start) + l.substr(l.find(':')));
        return log;
    }
};

TEST_F(RoadTest, TheRunEndsWhereTheReplayPutsItAndRepeatsExactly) {
    StartRoad();
    ASSERT_NE(player, nullptr);
    RoadReplay replay;
    bool jumped = false, landed = false;
    const std::vector<std::string> first = Run([&](int f) {
        replay.Frame(f == kJumpAt, f == kJumpAt + kJumpHeld);
        ASSERT_EQ(Num("hspeed"), replay.m.h) << "frame " << f;
        ASSERT_EQ(Num("vspeed"), replay.m.v) << "frame " << f;
        ASSERT_EQ(Num("x"), replay.m.x) << "frame " << f;
        ASSERT_EQ(Num("y"), replay.m.y) << "frame " << f;
        jumped |= Num("y") < 150;
        landed |= jumped && Num("y") == 160;
    });
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(landed);
    EXPECT_EQ(Num("x"), replay.m.x);
    EXPECT_EQ(Num("y"), 160);
    EXPECT_GT(Num("x"), 88 + 250 * 2.9) << "running most of the way";

    // Again from silence, as the first run started.
    builtin::Number("audio_stop_all", {});
    rig.Step(2);
    StartRoad();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Run(), first) << "the same run twice";
}

// The back buffer as 0xAARRGGBB rows.
std::vector<uint32_t> Shot(int* w, int* h) {
    gameshot::Shot shot = gameshot::Take();
    *w = shot.w;
    *h = shot.h;
    return std::move(shot.px);
}

void SavePng(const std::vector<uint32_t>& shot, int w, int h, const std::string& name) {
    gameshot::KeepPicture(ZK_PLAYER_ARTEFACTS, name, shot, w, h);
}

class PictureTest : public RoadTest {
protected:
    PictureTest() : RoadTest(true) {}

    // Saves the frame as `name` and checks it shows the sprite the player shows, where it is: the
    // frame the builder packed for its sprite and image, laid where the runner draws it (origin,
    // mirror; give or take the pixel a fraction rounds to), matches the picture on nearly all of its
    // inked pixels.
    void ShowsThePlayer(const std::string& name) {
        int w = 0, h = 0;
        const std::vector<uint32_t> shot = Shot(&w, &h);
        ASSERT_FALSE(shot.empty());
        SavePng(shot, w, h, name);
        const int sprite = static_cast<int>(Num("sprite_index"));
        const CSprite* s = Sprite_Find(sprite);
        ASSERT_NE(s, nullptr);
        const gameart::Art art = gameart::SpriteArt(gameart::DataFile(), sprite, static_cast<int>(std::floor(Num("image_index"))));
        ASSERT_GT(art.width, 0);
        const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
        const double sx = w / 384.0, sy = h / 216.0;
        const bool mirrored = Num("image_xscale") < 0;
        const int x = static_cast<int>(std::lround(Num("x") - vx)), y = static_cast<int>(std::lround(Num("y") - vy));
        int inked = 0, best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int n = 0, same = 0;
                for (int j = 0; j < art.height; ++j)
                    for (int i = 0; i < art.width; ++i) {
                        const uint32_t c = art.pixels[static_cast<size_t>(j) * art.width + i];
                        if (c >> 24 != 0xFF) continue;
                        ++n;
                        const int rx = dx + (mirrored ? x - (i - s->xorigin) - 1 : x + (i - s->xorigin));
                        const int ry = dy + y + (j - s->yorigin);
                        if (rx < 0 || rx >= 384 || ry < 0 || ry >= 216) continue;
                        same += shot[static_cast<size_t>((ry + 0.5) * sy) * w + static_cast<size_t>((rx + 0.5) * sx)] == c;
                    }
                inked = n;
                best = std::max(best, same);
            }
        ASSERT_GT(inked, 100) << name;
        EXPECT_GE(best, inked * 0.95) << name << ": the player's frame at x " << Num("x") << " (" << best << " of " << inked << ")";
    }
};

TEST_F(PictureTest, TheRoadAtFrames0_60And120ShowsThePlayerWhereItIs) {
    StartRoad();
    ASSERT_NE(player, nullptr);
    rig.Step();   // the first frame drawn without the intro card: frame 0 of the run
    ShowsThePlayer("road_frame_0.png");
    Run([&](int f) {
        if (f == 60 || f == 120) ShowsThePlayer("road_frame_" + std::to_string(f) + ".png");
    });
}

// A swim stroke in water over the floor, then a climb up a vine beside it.
TEST_F(PictureTest, ASwimStrokeAndAClimbShowThePlayerWhereItIs) {
    ASSERT_NE(StartFlat(), nullptr);
    CInstance* water = rig.Create(R::obj_swim, 0, 112);
    Set(water, "image_xscale", 40);
    Set(water, "image_yscale", 5);
    rig.Step(3);
    ASSERT_EQ(Num("isswim"), 1);
    rig.Press(kJump);
    rig.Step(2);
    rig.Release(kJump);
    EXPECT_LT(Num("vspeed"), 0) << "stroking";
    ShowsThePlayer("swim_stroke.png");

    builtin::Number("instance_destroy", {builtin::N(Id(water))});
    CInstance* vine = rig.Create(R::obj_climb, 80, 64);
    Set(vine, "image_yscale", 8);
    SetAll({{"isswim", 0}, {"x", 88}, {"y", 140}, {"vspeed", 0}, {"gravity", 0}, {"state", 3}});
    rig.Press(kUp);
    rig.Step(10);
    rig.Release(kUp);
    EXPECT_EQ(Num("state"), 3);
    EXPECT_EQ(Num("y"), 130) << "climbing";
    ShowsThePlayer("climb.png");
}

// Pictures for a person: a question block at rest and at the top of its hop (coarse check: its top edge
// 8 px higher), and the goal figure half faded in a castle door.
TEST_F(PictureTest, ABumpedBlockStandsEightPixelsHigherAtTheTopOfItsHop) {
    StartRoad();
    ASSERT_NE(player, nullptr);
    CInstance* block = rig.Create(R::obj_block, 160, 112);
    rig.Set(block, "sprout", kit::Value(1));   // no coin flying over it
    rig.Set(block, "image_speed", kit::Value(0));
    rig.Step();
    int w = 0, h = 0;
    const std::vector<uint32_t> rest = Shot(&w, &h);
    ASSERT_FALSE(rest.empty());
    SavePng(rest, w, h, "block_at_rest.png");
    const double head = Num("bbox_top") - Num("y");
    const double standX = Num("x"), standY = Num("y");
    SetAll({{"x", 168}, {"y", 128 - head}, {"state", 2}, {"vspeed", -1}});   // jumping into it
    rig.Step();
    SetAll({{"x", standX}, {"y", standY}, {"state", 0}, {"vspeed", 0}});
    for (int k = 0; k < 8 && rig.Num(block, "y") > 104; ++k) rig.Step();
    ASSERT_EQ(rig.Num(block, "y"), 104);
    const std::vector<uint32_t> top = Shot(&w, &h);
    ASSERT_FALSE(top.empty());
    SavePng(top, w, h, "block_top_of_hop.png");
    // The topmost row of the block's middle column that changed is its new top edge.
    const double vx = rig.Get(ctrl, "view_xview", 0).Real(), vy = rig.Get(ctrl, "view_yview", 0).Real();
    const double sx = w / 384.0, sy = h / 216.0;
    const size_t col = static_cast<size_t>((160 + 8 - vx + 0.5) * sx);
    int changed = -1;
    for (int ry = 0; ry < 216 && changed < 0; ++ry) {
        const size_t at = static_cast<size_t>((ry + 0.5) * sy) * w + col;
        if (rest[at] != top[at]) changed = ry;
    }
    EXPECT_NEAR(changed + vy, 104, 1) << "the top edge 8 px above the resting 112";
}

TEST_F(PictureTest, TheGoalFigureFadesInTheCastleDoor) {
    StartRoad();
    ASSERT_NE(player, nullptr);
    CInstance* door = rig.Create(R::obj_incastle, 120, 176);
    CInstance* figure = rig.Create(R::obj_goalvorlo, 200, 160);
    kit::Call(B::instance_destroy, player, player);
    rig.Set(figure, "vspeed", kit::Value(0));
    rig.Set(figure, "x", kit::Value(rig.Num(door, "x")));
    rig.Set(figure, "ready", kit::Value(4));
    rig.Set(figure, "alarm", kit::Value(1), 1);
    rig.Set(figure, "alarm", kit::Value(-1), 0);
    for (int k = 0; k < 40 && rig.Num(figure, "image_alpha") > 0.5 + 0.00001; ++k) rig.Step();
    EXPECT_NEAR(rig.Num(figure, "image_alpha"), 0.5, 0.00001);
    int w = 0, h = 0;
    const std::vector<uint32_t> shot = Shot(&w, &h);
    ASSERT_FALSE(shot.empty());
    SavePng(shot, w, h, "goal_figure_in_door.png");
}

}  // namespace
