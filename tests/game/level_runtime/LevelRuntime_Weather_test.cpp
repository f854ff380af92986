// The weather of a section: the storm's rain loop, drops and thunder, the lightning flash, and the
// snow.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "LevelRuntime.h"

using gamerig::LevelSection;
using namespace runtimetest;

namespace ZK_UNITY_ID {

LevelSection Section(std::map<std::string, std::string> keys, int h = 14) {
    LevelSection s;
    s.keys = std::move(keys);
    s.keys["WIDTH"] = "60";
    s.keys["HEIGHT"] = std::to_string(h);
    return s;
}

class WeatherTest : public LevelTest {
protected:
    // Steps of log lines containing `part`.
    std::vector<int> StepsOf(const std::string& part) const {
        std::vector<int> out;
        for (const std::string& l : rig.Log())
            if (l.find(part) != std::string::npos) out.push_back(std::stoi(l));
        return out;
    }
    static bool Playing(int sound) { return kit::Cond(kit::Call(B::audio_is_playing, nullptr, nullptr, sound)); }
    // The player would fall through a section without ground, and its death restart the room
    // before a long weather run ends.
    void NoPlayer() {
        for (CInstance* p : All(R::obj_vorlo)) builtin::Number("instance_destroy", {builtin::N(Id(p))});
    }
};

// The loop starts in the storm's second step and stops when the room ends; the dry section after
// it is silent.
TEST_F(WeatherTest, TheStormsRainLoopsFromItsSecondStepUntilTheRoomEnds) {
    ASSERT_NE(Start(Section({{"RAIN", "1"}})), nullptr);
    ASSERT_EQ(All(R::obj_stormmaker).size(), 1u);
    EXPECT_TRUE(All(R::obj_snowmaker).empty());
    const int made = rig.StepNumber();   // the level's storm was made in this step's room start
    rig.Create(R::obj_stormmaker, 0, 0);   // and a second one between steps
    rig.Step(3);
    const std::vector<int> plays = StepsOf("play snd_rain");
    ASSERT_FALSE(plays.empty());
    EXPECT_EQ(plays, (std::vector<int>{made + 2, made + 2})) << "each storm starts its loop in its 2nd step";
    EXPECT_TRUE(Playing(R::snd_rain));
    ASSERT_NE(Start(Section({{"RAIN", "0"}})), nullptr);
    const int dry = rig.StepNumber();
    rig.Step();
    // Both loops end with the room (a looping voice would go on).
    EXPECT_EQ(StepsOf("end snd_rain").size(), 2u);
    for (int s : StepsOf("end snd_rain")) EXPECT_LE(s, dry + 1);
    rig.Step(10);
    EXPECT_FALSE(Playing(R::snd_rain));
    for (int s : StepsOf("play snd_rain")) EXPECT_LE(s, dry) << "the dry section is silent";
    EXPECT_TRUE(All(R::obj_stormmaker).empty());
}

// Three drops a step over the band from the view's left edge to 480 px past its right, falling down
// and left at 3 to 4 px a step, removed only once they pass below the room.
TEST_F(WeatherTest, RainFallsInThreesFromAboveTheViewUntilItPassesBelowTheRoom) {
    ASSERT_NE(Start(Section({{"RAIN", "1"}})), nullptr);
    rig.Step(5);
    const double vx = rig.Num(ctrl, "view_xview", 0), vy = rig.Num(ctrl, "view_yview", 0);
    const size_t before = All(R::obj_rain).size();
    std::vector<CInstance*> old = All(R::obj_rain);
    rig.Step();
    std::vector<CInstance*> now = All(R::obj_rain);
    std::vector<CInstance*> fresh;
    for (CInstance* d : now)
        if (std::find(old.begin(), old.end(), d) == old.end()) fresh.push_back(d);
    ASSERT_EQ(fresh.size(), 3u) << before;
    for (CInstance* d : fresh) {
        EXPECT_GE(rig.Num(d, "xstart"), vx);
        EXPECT_LT(rig.Num(d, "xstart"), vx + 864);
        EXPECT_EQ(rig.Num(d, "ystart"), vy - 8);
        EXPECT_EQ(rig.Num(d, "direction"), 225);
        EXPECT_GE(rig.Num(d, "speed"), 3);
        EXPECT_LT(rig.Num(d, "speed"), 4);
        EXPECT_FLOAT_EQ(rig.Num(d, "image_alpha"), 0.7f);
    }
    // A drop that leaves the view to the left still lives until it passes the room's bottom.
    CInstance* drop = fresh[0];
    const double room = rig.Num(ctrl, "room_height");
    for (int n = 0; n < 400; ++n) {
        const double y = rig.Num(drop, "y");
        rig.Step();
        const std::vector<CInstance*> rain = All(R::obj_rain);
        const bool alive = std::find(rain.begin(), rain.end(), drop) != rain.end();
        if (!alive) {
            EXPECT_GT(y, room) << "removed only below the room";
            return;
        }
    }
    ADD_FAILURE() << "the drop never left";
}

TEST_F(WeatherTest, AFlashBrightensAndFadesByFifthsAndGoesInItsHundredthStep) {
    ASSERT_NE(Start(Section({})), nullptr);
    CInstance* flash = rig.Create(R::obj_lightningsheet, 0, 0);
    EXPECT_EQ(rig.Num(flash, "depth"), 20);
    rig.LogCalls({"draw_set_alpha", "draw_rectangle"});
    const double want[] = {0.2, 0.4, 0.6, 0.8, 1.0, 0.8, 0.6, 0.4, 0.2, 0};
    for (double w : want) {
        rig.Step();
        EXPECT_NEAR(rig.Num(flash, "image_alpha"), w, 1e-6) << "step " << rig.StepNumber();
    }
    const std::string rect = "call draw_rectangle(0, 0, 384, 216, 0) obj_lightningsheet";
    EXPECT_EQ(std::count_if(rig.Log().begin(), rig.Log().end(), [&](const std::string& l) { return l.find(rect) != std::string::npos; }), 10);
    rig.Step(89);
    EXPECT_EQ(All(R::obj_lightningsheet).size(), 1u) << "step 99";
    rig.Step();
    EXPECT_TRUE(All(R::obj_lightningsheet).empty()) << "step 100";
}

// Thunder: first 100 to 160 steps after the storm starts, then every 130 to 250 steps, each with a
// flash that is gone before the next.
TEST_F(WeatherTest, ThunderComesAtIntervalsInItsRangesAndFlashesNeverOverlap) {
    ASSERT_NE(Start(Section({})), nullptr);
    NoPlayer();
    const int made = rig.StepNumber();
    rig.Create(R::obj_stormmaker, 0, 0);
    size_t most = 0;
    for (int n = 0; n < 3000; ++n) {
        rig.Step();
        most = std::max(most, All(R::obj_lightningsheet).size());
    }
    EXPECT_EQ(most, 1u);
    const std::vector<int> thunder = StepsOf("play snd_thunder");
    ASSERT_GE(thunder.size(), 12u);
    EXPECT_GE(thunder[0] - made, 100);
    EXPECT_LE(thunder[0] - made, 160);
    int lo = 1000, hi = 0;
    for (size_t k = 1; k < thunder.size(); ++k) {
        lo = std::min(lo, thunder[k] - thunder[k - 1]);
        hi = std::max(hi, thunder[k] - thunder[k - 1]);
    }
    EXPECT_GE(lo, 130);
    EXPECT_LE(hi, 250);
}

// Flakes never animate, about half of them on each picture.
TEST_F(WeatherTest, SnowFallsOneFlakeEveryFourStepsEachKeepingItsPicture) {
    ASSERT_NE(Start(Section({{"SNOW", "1"}}, 60)), nullptr);
    ASSERT_EQ(All(R::obj_snowmaker).size(), 1u);
    NoPlayer();
    rig.Step(800);
    const std::vector<CInstance*> flakes = All(R::obj_snow);
    ASSERT_GT(flakes.size(), 100u);   // a tall section keeps them all
    int zero = 0;
    std::vector<double> frames;
    for (CInstance* f : flakes) {
        EXPECT_FLOAT_EQ(rig.Num(f, "image_alpha"), 0.7f);
        EXPECT_EQ(rig.Num(f, "image_speed"), 0);
        frames.push_back(rig.Num(f, "image_index"));
        zero += rig.Num(f, "image_index") == 0;
    }
    EXPECT_GT(zero, static_cast<int>(flakes.size()) * 3 / 10);
    EXPECT_LT(zero, static_cast<int>(flakes.size()) * 7 / 10);
    rig.Step(20);
    for (CInstance* f : All(R::obj_snow)) {
        const auto at = std::find(flakes.begin(), flakes.end(), f);
        if (at != flakes.end()) { EXPECT_EQ(rig.Num(f, "image_index"), frames[static_cast<size_t>(at - flakes.begin())]) << "never animates"; }
    }
}

TEST_F(WeatherTest, TheSnowMakersFlakesComeEveryFourthStepAndSinkHalfAPixelAStep) {
    ASSERT_NE(Start(Section({}, 60)), nullptr);
    EXPECT_TRUE(All(R::obj_snowmaker).empty()) << "\"SNOW\" absent";
    rig.Create(R::obj_snowmaker, 0, 0);
    std::vector<size_t> counts;
    for (int n = 0; n < 13; ++n) {
        rig.Step();
        counts.push_back(All(R::obj_snow).size());
    }
    EXPECT_EQ(counts, (std::vector<size_t>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4}));
    // Where they came: just above the view, over the band (less the half pixel of their first step).
    for (int n = 0; n < 60; ++n) {
        const double vx = rig.Num(ctrl, "view_xview", 0), vy = rig.Num(ctrl, "view_yview", 0);   // as the maker sees it
        const std::vector<CInstance*> before = All(R::obj_snow);
        rig.Step();
        for (CInstance* f : All(R::obj_snow)) {
            if (std::find(before.begin(), before.end(), f) != before.end()) continue;
            EXPECT_GE(rig.Num(f, "x"), vx - 384 - 0.5);
            EXPECT_LT(rig.Num(f, "x"), vx + 768 + 0.5);
            // The backwards run starts at the path's far end, 32 px above where the flake was made.
            EXPECT_GE(rig.Num(f, "y"), vy - 8 - 32 - 0.5);
            EXPECT_LE(rig.Num(f, "y"), vy - 8 + 0.5);
        }
    }
    CInstance* flake = All(R::obj_snow)[0];
    const double y0 = rig.Num(flake, "y");
    double py = y0, px = rig.Num(flake, "x");
    for (int n = 0; n < 200; ++n) {
        rig.Step();
        const double x = rig.Num(flake, "x"), y = rig.Num(flake, "y");
        EXPECT_LE(std::hypot(x - px, y - py), 0.5 + 1e-4);
        px = x;
        py = y;
    }
    EXPECT_GT(py - y0, 50) << "it sinks along the path run backwards";
    // A section with "SNOW" 0 is the same as none.
    ASSERT_NE(Start(Section({{"SNOW", "0"}}, 60)), nullptr);
    EXPECT_TRUE(All(R::obj_snowmaker).empty());
}

}  // namespace
