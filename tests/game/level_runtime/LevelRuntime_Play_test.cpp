// The controller while a section plays: camera target and view, parallax, culling, the player held
// in the view, coins to lives, the shake, the P-meter, the P-switch, the music, the HUD and the pause key.
#include <cmath>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "LevelRuntime.h"

using gamerig::LevelSection;
using namespace runtimetest;

namespace ZK_UNITY_ID {

// Sizes are in cells of 16 px (100 × 40 becomes 1600 × 640 below); the section has no rows or
// legend, so it holds only what the level build adds on its own.
LevelSection Empty(int w, int h) {
    LevelSection s;
    s.keys = {{"WIDTH", std::to_string(w)}, {"HEIGHT", std::to_string(h)}};
    return s;
}

class PlayTest : public LevelTest {
protected:
    // Returns the first obj_vorlo, or nullptr once it has been destroyed, so a test can ask again
    // after removing it.
    CInstance* Player() const { return rig.Instances(R::obj_vorlo).empty() ? nullptr : rig.Instances(R::obj_vorlo)[0]; }
    double ViewX() const { return rig.Num(ctrl, "view_xview", 0); }
    double ViewY() const { return rig.Num(ctrl, "view_yview", 0); }
    // audio_is_playing comes back as a number; anything above 0.5 counts as playing.
    static bool Playing(int sound) { return builtin::Number("audio_is_playing", {builtin::N(sound)}) > 0.5; }
    void Play(int sound) { builtin::Number("audio_play_sound", {builtin::N(sound), builtin::N(0), builtin::N(0)}); }
};

TEST_F(PlayTest, TheCameraStandsOnTheFirstTargetInOrder) {
    Start(Empty(192, 27));
    CInstance* player = Player();
    ASSERT_NE(player, nullptr);
    // With barrier at 1 the view does not push the player in (see the next test), so the x values
    // set below reach the target unchanged.
    rig.Set(ctrl, "barrier", kit::Value(1));
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::pair<double, double>>> make;
        double x, y;
    };
    rig.Set(player, "x", kit::Value(300));
    rig.Set(player, "y", kit::Value(200));
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 300);
    // The player is at y 200, so the target is 200 + 16.
    EXPECT_EQ(rig.Num(ctrl, "y"), 216) << "the player forms are aimed at 16 below";
    for (double x : {10.5, 11.5}) {
        rig.Set(player, "x", kit::Value(x));
        rig.Step();
        // 10.5 gives 10 and 11.5 gives 12: both go to the even neighbour, not always up.
        EXPECT_EQ(rig.Num(ctrl, "x"), x == 10.5 ? 10 : 12) << "halves round to even";
    }
    // With the player at 11.5 the target would be 12; the classic scroll at 600 lifts it to 600.
    CInstance* scroll = rig.Create(R::obj_classicscroll, 600, 0);
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 600) << "never left of the classic scroll";
    builtin::Number("instance_destroy", {builtin::N(Id(scroll))});
    CInstance* goal = rig.Create(R::obj_goalvorlo, 700, 100);
    // The goal and the cannon ride are made while the player lives, to show that the player still
    // decides the target.
    rig.Set(goal, "vspeed", kit::Value(0));   // held where it was made, off any pole
    CInstance* ride = rig.Create(R::obj_warpvorlo, 900, 50);
    rig.Set(ride, "cannon", kit::Value(1));   // held still, as in a cannon before it fires
    rig.Set(ride, "speed", kit::Value(0));
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 12) << "the player comes before the other forms";
    // With the player gone the goal at (700, 100) is next: target (700, 100 + 16).
    builtin::Number("instance_destroy", {builtin::N(Id(player))});
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 700);
    EXPECT_EQ(rig.Num(ctrl, "y"), 116);
    // Then the cannon ride at (900, 50) gives (900, 66).
    builtin::Number("instance_destroy", {builtin::N(Id(goal))});
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 900);
    EXPECT_EQ(rig.Num(ctrl, "y"), 66);
    // The autoscroll wins over every form, without the 16.
    rig.Set(rig.Create(R::obj_autoscroll, 1000, 300), "speed", kit::Value(0));   // a still target
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "x"), 1000);
    EXPECT_EQ(rig.Num(ctrl, "y"), 300);
    // The view needs a step after the target moves: 1000 − 200 = 800 and 300 − 116 = 184.
    rig.Step();
    EXPECT_EQ(ViewX(), 800) << "the target at the window's far corner (200, 116)";
    EXPECT_EQ(ViewY(), 184);
}

TEST_F(PlayTest, TheBackdropScrollsAtHalfSpeedAndVerticallyByItsHeight) {
    // 24 × 14 cells is 384 × 224 px, no wider than the view, so the player at 300 moves neither
    // view nor backdrop.
    Start(Empty(24, 14));
    rig.Set(Player(), "x", kit::Value(300));
    rig.Step(5);
    EXPECT_EQ(ViewX(), 0);
    EXPECT_EQ(rig.Num(ctrl, "background_x", 0), 0) << "a room one view wide never scrolls";

    Start(Empty(100, 40));   // 1600 × 640 over the 432-pixel backdrop
    CInstance* target = rig.Create(R::obj_autoscroll, 192, 0);
    rig.Set(target, "speed", kit::Value(0));   // a still target
    // A target at the room's top leaves view and backdrop at y 0.
    rig.Step(3);
    EXPECT_EQ(ViewY(), 0);
    EXPECT_EQ(rig.Num(ctrl, "background_y", 0), 0);
    rig.Set(target, "y", kit::Value(640));
    rig.Set(target, "x", kit::Value(1000));
    rig.Step(3);
    // 424 is 640 − 216, the view held at the room's bottom edge.
    EXPECT_EQ(ViewY(), 424);
    // 208 is 640 − 432, the room's height less the backdrop's.
    EXPECT_EQ(rig.Num(ctrl, "background_y", 0), 208);
    // Horizontally the backdrop moves half as far as the view.
    EXPECT_EQ(rig.Num(ctrl, "background_x", 0), ViewX() / 2);
    EXPECT_GT(ViewX(), 0);
}

TEST_F(PlayTest, FarOffMarkersSleepAndThePlayerIsHeldInsideTheView) {
    Start(Empty(192, 27));
    rig.Set(rig.Create(R::obj_autoscroll, 1000, 300), "speed", kit::Value(0));   // a still target
    rig.Step(3);
    ASSERT_EQ(ViewX(), 800);
    // Made at x 0, the marker's bbox_right is its width, so moving it to 800 − gap − right puts
    // its right edge gap px left of the view's left edge at 800.
    const auto place = [&](double gap) {
        CInstance* m = rig.Create(R::obj_warptop, 0, 200);
        const double right = rig.Num(m, "bbox_right");
        rig.Set(m, "x", kit::Value(800 - gap - right));
        return Id(m);
    };
    const double far = place(40), near = place(30);
    rig.Step(2);
    std::vector<double> active;
    for (CInstance* i : All(R::obj_warptop)) active.push_back(Id(i));
    // All lists only active instances, so the marker 40 px out is missing and the one 30 px out
    // stays.
    EXPECT_EQ(active, std::vector<double>{near}) << "the marker ending 40 px left sleeps: " << far;

    // The player at the view's left edge is pushed in once the start-up grace is over.
    Start(Empty(192, 27));
    CInstance* player = Player();
    rig.Set(player, "x", kit::Value(2));
    rig.Set(player, "hspeed", kit::Value(-1));
    // State 2 keeps hspeed from being changed by ground motion, so only the view hold can change
    // it.
    rig.Set(player, "state", kit::Value(2));   // in the air, where the player keeps its speed
    rig.Set(ctrl, "barrier", kit::Value(1));
    rig.Set(ctrl, "alarm", kit::Value(-1), 6);
    rig.Step();
    // 2 + (−1) = 1: the plain move, with no push.
    EXPECT_EQ(rig.Num(player, "x"), 1) << "not while barrier is 1";
    rig.Set(ctrl, "barrier", kit::Value(0));
    rig.Step();
    // Once barrier is 0 the player is set 5 px inside the view's left edge (0 + 5) and its speed
    // is zeroed.
    EXPECT_EQ(rig.Num(player, "x"), 5);
    EXPECT_EQ(rig.Num(player, "hspeed"), 0);
}

TEST_F(PlayTest, AHundredCoinsBecomeALifeWithItsPopup) {
    // The player stands on the floor of row 9 (its top at 144), so it stays where it is put.
    LevelSection s = Empty(24, 14);
    // Row 9 starts at 9 × 16 = 144; the player set at y 112 rests on it.
    s.rows = {"", "", "", "", "", "", "", "", "", "########################"};
    s.legend = {{'#', kSolid}};
    Start(s);
    CInstance* player = Player();
    rig.Set(player, "x", kit::Value(100));
    rig.Set(player, "y", kit::Value(112));
    kit::SetGlobal(V::coins, 99);
    const double lives = rig.Num(ctrl, "lives");
    rig.Step();
    // At 99 coins nothing happens.
    EXPECT_TRUE(All(R::obj_score).empty());
    kit::SetGlobal(V::coins, 100);
    rig.Step();
    // 100 coins are spent in full, back to 0, not carried over.
    EXPECT_EQ(kit::GetGlobal(V::coins).Real(), 0);
    CInstance* popup = Only(R::obj_score);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(rig.Num(popup, "x"), 100);
    // The popup takes the player's x and sits 8 px above it (112 − 8).
    EXPECT_EQ(rig.Num(popup, "y"), 104);
    EXPECT_EQ(rig.Num(popup, "sprite_index"), R::spr_1uppts);
    EXPECT_EQ(rig.Num(ctrl, "lives"), lives + 1);
}

TEST_F(PlayTest, TheViewShakesEverySevenStepsWhileTheThudSounds) {
    Start(Empty(192, 27));
    rig.Set(rig.Create(R::obj_autoscroll, 1000, 300), "speed", kit::Value(0));   // a still target
    rig.Step(20);
    const double rest = ViewY();
    // 184 is the still autoscroller's rest view, as in the camera test.
    ASSERT_EQ(rest, 184);
    Play(R::snd_krumpf);
    std::vector<int> changes;
    double last = rest;
    for (int k = 1; k <= 90; ++k) {
        rig.Step();
        if (ViewY() != last) {
            // Each shake moves the view 4 px up or down from where it last stood.
            EXPECT_EQ(std::fabs(ViewY() - last), 4) << "step " << k;
            changes.push_back(k);
            last = ViewY();
        }
    }
    // At least seven moves, each seven steps after the one before.
    ASSERT_GE(changes.size(), 7u);
    for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], 7);
    EXPECT_LE(changes.back(), 61) << "nothing once the one-second thud has ended";
}

// The meter with the player's speed and state set before each step (the alarms run before Step).
TEST_F(PlayTest, ThePMeterFillsFlashesAndEnds) {
    Start(Empty(192, 27));
    CInstance* player = Player();
    // Speed, state and position are set again before every step, so neither falling nor friction
    // changes them; the meter is read after each step.
    auto run = [&](double h, double state, int steps, std::vector<double>* meter) {
        for (int k = 0; k < steps; ++k) {
            rig.Set(player, "hspeed", kit::Value(h));
            rig.Set(player, "state", kit::Value(state));
            rig.Set(player, "x", kit::Value(500));
            // Held in place: the room has no floor to stand on.
            rig.Set(player, "y", kit::Value(200));
            rig.Set(player, "vspeed", kit::Value(0));
            rig.Step();
            meter->push_back(rig.Num(ctrl, "pmeter"));
        }
    };
    std::vector<double> m;
    run(3.0, 1, 120, &m);
    // full is the 1-based step at which the meter first reads 6; if 6 never comes, find gives end
    // and full is 121.
    const int full = static_cast<int>(std::find(m.begin(), m.end(), 6.0) - m.begin()) + 1;
    int ticks = 0;
    for (size_t k = 1; k < static_cast<size_t>(full); ++k) ticks += m[k] != m[k - 1] ? 1 : 0;
    // Counts the changes up to full, plus one when the first step had already raised the meter
    // from 0.
    EXPECT_EQ(ticks + (m[0] > 0 ? 1 : 0), 6) << "full at the sixth tick";
    EXPECT_EQ(Count("play snd_pmeter"), 1);
    // Still 6 five steps after filling; 7 at six steps is the flash, and 6 again seven steps
    // later.
    EXPECT_EQ(m[full - 1 + 5], 6);
    EXPECT_EQ(m[full - 1 + 6], 7) << "the first flash 6 steps after filling";
    EXPECT_EQ(m[full - 1 + 13], 6) << "then every 7";
    // In the air from then on: the full meter ends 299 steps after it filled.
    std::vector<double> air;
    // m already has 120 values; 300 − (120 − full) more bring it to 300 + full, so index full − 1
    // + 299 exists.
    run(3.0, 2, 300 - (120 - full), &air);
    m.insert(m.end(), air.begin(), air.end());
    EXPECT_GE(m[full - 1 + 298], 6);
    EXPECT_EQ(m[full - 1 + 299], 5);
    // Two more steps give the stop time to show in the sound state.
    run(3.0, 2, 2, &air);
    EXPECT_FALSE(Playing(R::snd_pmeter)) << "stopped when the full meter ended";

    // Standing still on the ground with a full meter: it ends at the next flash.
    Start(Empty(192, 27));
    player = Player();
    m.clear();
    run(3.0, 1, 100, &m);
    ASSERT_GE(m.back(), 6);
    std::vector<double> still;
    // At h 0 on the ground (state 0) the full meter lasts only until the next flash, within seven
    // steps.
    run(0, 0, 8, &still);
    EXPECT_EQ(still.back(), 5);

    // 2.8 is not fast; without a player the meter drains every tick.
    Start(Empty(192, 27));
    player = Player();
    m.clear();
    run(2.8, 1, 200, &m);
    // A speed of 2.8 never raises the meter above 0 in 200 steps.
    EXPECT_EQ(*std::max_element(m.begin(), m.end()), 0);
    rig.Set(ctrl, "pmeter", kit::Value(4));
    builtin::Number("instance_destroy", {builtin::N(Id(player))});
    std::vector<double> drain;
    for (int k = 0; k < 45; ++k) {
        rig.Step();
        drain.push_back(rig.Num(ctrl, "pmeter"));
    }
    // Without a player it drops one every 15 steps: 4 − 45 / 15 = 1.
    EXPECT_EQ(drain.back(), 1) << "one per 15-step tick";
}

TEST_F(PlayTest, APSwitchSwapsBricksAndCoinsAndEndsAfterItsTime) {
    Start(Empty(24, 14));
    // The player would fall through the empty section and its death restart the room mid-switch.
    for (CInstance* p : All(R::obj_vorlo)) builtin::Number("instance_destroy", {builtin::N(Id(p))});
    // Brick, coin and P-coin sit on one row at 32, 64 and 80; the swap is checked by x.
    CInstance* brick = rig.Create(R::obj_brick, 32, 48);
    CInstance* coin = rig.Create(R::obj_coin, 64, 48);
    CInstance* pcoin = rig.Create(R::obj_pcoin, 80, 48);
    rig.Set(pcoin, "visible", kit::Value(0));
    rig.Create(R::obj_spring_hidden, 96, 32);
    // The solid under the hidden spring gives the blue spring that replaces it something to stand
    // on, so it is still at x 96 when checked.
    rig.Create(R::obj_solid, 96, 48);   // the blue spring is a real spring: it stands or it falls
    CInstance* door = rig.Create(R::obj_door_hidden, 112, 32);
    CInstance* belt = rig.Create(R::obj_conveyor_left, 128, 32);
    // Ids are kept to show that the swap makes new instances rather than moving the old ones.
    const double oldBrick = Id(brick), oldCoin = Id(coin);
    rig.Step(3);
    // User event 1 starts the switch, and alarm 10 set to 800 is the time it lasts.
    const auto pswitch = [&] {
        kit::EventUser(ctrl, ctrl, 1);
        rig.Set(ctrl, "alarm", kit::Value(800), 10);
    };
    pswitch();
    ASSERT_EQ(All(R::obj_brick).size(), 1u);
    ASSERT_EQ(All(R::obj_coin).size(), 1u);
    EXPECT_EQ(rig.Num(Only(R::obj_coin), "x"), 32);
    EXPECT_EQ(rig.Num(Only(R::obj_brick), "x"), 64);
    EXPECT_NE(Id(Only(R::obj_coin)), oldBrick);
    // The swap leaves no obj_coinchange behind.
    EXPECT_TRUE(All(R::obj_coinchange).empty());
    EXPECT_EQ(rig.Num(pcoin, "visible"), 1);
    EXPECT_EQ(rig.Num(door, "visible"), 1);
    // The belt stops while the switch is on and runs at −0.25 again afterwards.
    EXPECT_EQ(rig.Num(belt, "image_speed"), 0);
    ASSERT_EQ(All(R::obj_spring_blue).size(), 1u);
    EXPECT_EQ(rig.Num(Only(R::obj_spring_blue), "x"), 96);
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 1);
    EXPECT_EQ(Count("play snd_switchsong"), 1);

    // A second switch 500 steps in: the first does nothing more, the switch ends 800 steps later,
    // with a star running its music comes back.
    rig.Step(500);
    pswitch();
    // The second switch restarts the 800-step alarm but does not play the song again.
    EXPECT_EQ(Count("play snd_switchsong"), 1);
    rig.Create(R::obj_invincibility, 0, 0);
    // The end comes 800 steps after the second switch, not the first.
    rig.Step(799);
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 1);
    rig.Step();
    EXPECT_EQ(rig.Num(ctrl, "switchon"), 0);
    EXPECT_EQ(rig.Num(Only(R::obj_coin), "x"), 64);
    EXPECT_EQ(rig.Num(Only(R::obj_brick), "x"), 32);
    EXPECT_NE(Id(Only(R::obj_coin)), oldCoin);
    EXPECT_EQ(rig.Num(pcoin, "visible"), 0);
    EXPECT_EQ(rig.Num(door, "visible"), 0);
    EXPECT_EQ(rig.Num(belt, "image_speed"), -0.25);
    EXPECT_TRUE(All(R::obj_spring_blue).empty());
    // One smoke is made when the switch ends, with the blue spring gone.
    EXPECT_EQ(All(R::obj_smoke).size(), 1u);
    rig.Step(2);
    EXPECT_FALSE(Playing(R::snd_switchsong));
    // With an obj_invincibility present its own music starts once the switch song stops.
    EXPECT_EQ(Count("play snd_glimmon"), 1);
}

TEST_F(PlayTest, SectionMusicStartsInStepTwoAndCarriesOverWhenTheSame) {
    LevelSection a = Empty(24, 14), b = Empty(24, 14);
    b.name = "B";
    Start(std::vector<LevelSection>{a, b});
    const int start = rig.StepNumber();
    rig.Step(3);
    // One play, in the second step after Start, with each log line prefixed by its step number.
    EXPECT_EQ(Lines("play snd_music_land"), std::vector<std::string>{std::to_string(start + 2) + ": play snd_music_land"});
    // Same music in the next section: neither stopped nor started again.
    kit::SetGlobal(V::section, kit::Value("B"));
    rig.GoTo(R::rm_template);
    rig.Step(5);
    // Only one line names the music at all: no stop and no second play across the change of
    // section.
    EXPECT_EQ(Count("snd_music_land"), 1);

    // Other music: stopped at the change, the new one from step 2.
    b.keys["MUSIC"] = "\"CAVE\"";
    LevelSection none = Empty(24, 14);
    none.name = "C";
    none.keys["MUSIC"] = "\"NO MUSIC\"";
    Start(std::vector<LevelSection>{a, b, none});
    rig.Step(3);
    kit::SetGlobal(V::section, kit::Value("B"));
    const int change = rig.StepNumber();
    rig.GoTo(R::rm_template);
    rig.Step(3);
    EXPECT_FALSE(Playing(R::snd_music_land)) << "stopped at the change";
    ASSERT_FALSE(Lines("play snd_music_under").empty());
    // The new music also waits until step 2 after the change.
    EXPECT_EQ(Lines("play snd_music_under").back(), std::to_string(change + 2) + ": play snd_music_under");
    kit::SetGlobal(V::section, kit::Value("C"));
    const size_t plays = Lines(": play ").size();
    rig.GoTo(R::rm_template);
    rig.Step(5);
    // A NO MUSIC section starts nothing.
    EXPECT_EQ(Lines(": play ").size(), plays) << "no music";

    // After user event 3 nothing starts music again.
    Start(a);
    // User event 3 is sent before music would start in step 2.
    kit::EventUser(ctrl, ctrl, 3);
    const size_t before = Lines(": play ").size();
    rig.Step(3);
    kit::EventUser(ctrl, ctrl, 1);
    // Alarm 10 at 5 ends the switch within the ten steps, when music would otherwise come back.
    rig.Set(ctrl, "alarm", kit::Value(5), 10);
    rig.Step(10);
    EXPECT_EQ(Lines(": play ").size(), before + 1) << "only the switch's own song";
    // The step prefix is cut off so that only the sound is compared.
    EXPECT_EQ(Lines(": play ").back().substr(Lines(": play ").back().find("play ")), "play snd_switchsong");
}

TEST_F(PlayTest, TheHudDrawsAtTheViewsCorner) {
    // Only these draw calls are logged, each line ending with the calling object's name.
    rig.LogCalls({"draw_sprite_ext", "draw_text", "draw_set_alpha"});
    Start(Empty(24, 14));
    auto frame = [&]() {
        // The step about to run, so frame keeps only the lines logged during it.
        const int step = rig.StepNumber() + 1;
        rig.Step();
        std::vector<std::string> out;
        for (const std::string& l : Lines("obj_levelmanager"))
            if (std::stoi(l) == step) out.push_back(l.substr(l.find(": ") + 2));
        return out;
    };
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        // The logged line carries the caller's name after the call.
        return std::find(lines.begin(), lines.end(), line + " obj_levelmanager") != lines.end();
    };
    const std::string coinhud = std::to_string(R::spr_coinhud), ring = std::to_string(R::spr_healthcircle);
    kit::SetGlobal(V::coins, 5);
    rig.Set(ctrl, "score", kit::Value(1234));
    rig.Set(ctrl, "health", kit::Value(2));
    std::vector<std::string> d = frame();
    EXPECT_TRUE(has(d, "call draw_set_alpha(0.7)"));
    // health 2 is drawn as frame 2 of the ring at the corner (2, 2).
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + ring + ", 2, 2, 2, 1, 1, 0, 1.67772e+07, 0.8)"));
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + coinhud + ", 0, 356, 17, 1, 1, 0, 1.67772e+07, 0.8)"));
    EXPECT_TRUE(has(d, "call draw_text(374, 17, \"5\")"));
    // The score is padded to seven digits.
    EXPECT_TRUE(has(d, "call draw_text(326, 4, \"0001234\")"));
    EXPECT_FALSE(has(d, "call draw_text(68, 4, \"5\")")) << "no lives outside challenge mode";
    // The HUD ends by putting alpha back to 1.
    EXPECT_EQ(d.back(), "call draw_set_alpha(1) obj_levelmanager");
    kit::SetGlobal(V::coins, 42);
    kit::SetGlobal(V::gamemode, 2);
    rig.Set(ctrl, "daredevil", kit::Value(1));
    rig.Set(ctrl, "keeppowerup", kit::Value(1));
    rig.Set(ctrl, "health", kit::Value(0));
    d = frame();
    // With two digits the coin icon and count both move 8 px left: 356 to 348 and 374 to 366.
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + coinhud + ", 0, 348, 17, 1, 1, 0, 1.67772e+07, 0.8)"));
    EXPECT_TRUE(has(d, "call draw_text(366, 17, \"42\")"));
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + std::to_string(R::spr_vorlohud) + ", 0, 41, 4, 1, 1, 0, 1.67772e+07, 0.8)"));
    // In game mode 2 the lives are drawn, passed as a number rather than a string.
    EXPECT_TRUE(has(d, "call draw_text(68, 4, 5)"));
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + std::to_string(R::spr_healthcircle_daredevil) +
                           ", 0, 2, 2, 1, 1, 0, 1.67772e+07, 0.8)"));
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + std::to_string(R::spr_healthcircle_lock) +
                           ", 0, 2, 2, 1, 1, 0, 1.67772e+07, 0.8)"));
    // The P-meter is drawn with alpha 0.7, not the 0.8 of the other HUD sprites.
    EXPECT_TRUE(has(d, "call draw_sprite_ext(" + std::to_string(R::spr_pmeter) + ", 0, 16, 204, 1, 1, 0, 1.67772e+07, 0.7)"));
}

TEST_F(PlayTest, EnterPausesAndAltEnterDoesNot) {
    Start(Empty(24, 14));
    rig.Step();
    // Key codes 18 and 13 are Alt and Enter.
    rig.Press(18);
    rig.Press(13);
    rig.Step();
    rig.Release(13);
    rig.Release(18);
    rig.Step();
    // Enter held with Alt down does not pause.
    EXPECT_TRUE(All(R::obj_pausemenu).empty());
    rig.Press(13);
    rig.Step();
    EXPECT_EQ(All(R::obj_pausemenu).size(), 1u);
    // After opening the menu the Enter press is cleared, so the menu does not see it as a press of
    // its own.
    EXPECT_EQ(builtin::Number("keyboard_check", {builtin::N(13)}), 0) << "the press is cleared for the menu";
}

}  // namespace
