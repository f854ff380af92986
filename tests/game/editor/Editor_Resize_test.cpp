// Section resize with Shift and the arrows: the refusals, the write-back into the section's map and
// its sound, the held-key repeat step by step, and the upper bound.
#include <string>
#include <vector>

#include "EditorRig.h"

namespace ZK_UNITY_ID {

using builtin::N;
using editortest::EditorTest;

// Virtual-key codes for Shift and the four arrows, as the rig's Press and Release take them.
constexpr int kShift = 16, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;

// A section of w x h cells with the given tile and object entries, as JSON.
std::string Section(double w, double h, const std::string& tiles = "{}", const std::string& tilesBg = "{}",
                    const std::string& objects = "{}") {
    char size[96];
    // %.0f prints whole numbers without decimals or an exponent, so a size like 1048576 reaches
    // the JSON as plain digits.
    std::snprintf(size, sizeof size, "\"WIDTH\":%.0f,\"HEIGHT\":%.0f", w, h);
    // The level holds one section, MAIN; tile and object keys are "x,y" cell coordinates.
    return std::string("{\"MAIN\":{") + size +
           ",\"MUSIC\":\"NO MUSIC\",\"BACKGROUND\":\"CLASSIC\",\"KEEP_POWERUP\":0,\"RAIN\":0,\"CLASSIC_SCROLL\":0,"
           "\"TILES\":" + tiles + ",\"TILES_BG\":" + tilesBg + ",\"OBJECTS\":" + objects +
           ",\"MARKERS\":{},\"MODIFIERS\":{}}}";
}

class Resize : public EditorTest {
public:
    // Each row reopens the editor on a fresh level, so no width, delay or sound carries over
    // between cases.
    void OpenOn(const std::string& json) {
        Level(json);
        OpenSettled();
    }
    double Stored(const char* key) const {
        // Reads the section's own ds_map, not the editor's fields, so a resize that skips the
        // write-back fails here.
        return builtin::Number("ds_map_find_value", {N(SectionData()), builtin::S(key)});
    }
    // A resize plays snd_pickup once in the step that sees it; a refusal plays nothing.
    int Pickups(int step) const { return Count(SoundsAt(step), "play snd_pickup"); }
};

TEST_F(Resize, ShiftWithAnArrowGrowsAlwaysAndShrinksOnlyAnEmptyLastLineAboveTheMinimum) {
    struct Row {
        const char* what;
        std::string json;
        int key;
        double w, h;   // after
    };
    // Shrinking is refused at width 24 or height 14 and when anything stands in the last column or
    // row; growth stops at 1048576. For example, a placeholder at 28,3 in a 30-wide section leaves
    // column 29 empty, so Left gives 29.
    const Row rows[] = {
        {"width 24, Left", Section(24, 20), kLeft, 24, 20},
        {"a back tile in the last column", Section(30, 20, "{}", "{\"29,3\":\"3,2\"}"), kLeft, 30, 20},
        {"a front tile in the last column", Section(30, 20, "{\"29,19\":\"8,1\"}"), kLeft, 30, 20},
        {"a placeholder in the last column", Section(30, 20, "{}", "{}", "{\"29,3\":\"VORLO\"}"), kLeft, 30, 20},
        {"a placeholder one column in", Section(30, 20, "{}", "{}", "{\"28,3\":\"VORLO\"}"), kLeft, 29, 20},
        {"an empty last column", Section(30, 20, "{\"28,19\":\"8,1\"}"), kLeft, 29, 20},
        {"height 14, Up", Section(30, 14), kUp, 30, 14},
        {"a placeholder in the last row", Section(30, 20, "{}", "{}", "{\"5,19\":\"VORLO\"}"), kUp, 30, 20},
        {"a placeholder one row up", Section(30, 20, "{}", "{}", "{\"5,18\":\"VORLO\"}"), kUp, 30, 19},
        {"a back tile in the last row", Section(30, 20, "{}", "{\"29,19\":\"3,2\"}"), kUp, 30, 20},
        {"Right", Section(24, 14), kRight, 25, 14},
        {"Down", Section(24, 14), kDown, 24, 15},
        {"the last width that may grow", Section(1048575, 14), kRight, 1048576, 14},
        {"the largest width", Section(1048576, 14), kRight, 1048576, 14},
        {"the largest height", Section(24, 1048576), kDown, 24, 1048576},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        OpenOn(r.json);
        // The starting size tells whether a row expects a change and hence a sound.
        const double w0 = rig.Num(Ed(), "width"), h0 = rig.Num(Ed(), "height");
        rig.Press(kShift);
        rig.Press(r.key);
        rig.Step();
        // The step that saw both keys go down is the one whose sounds are counted.
        const int step = rig.StepNumber();
        rig.Release(r.key);
        rig.Release(kShift);
        // The extra step lets the release be seen before the delay is read.
        rig.Step();
        EXPECT_EQ(rig.Num(Ed(), "width"), r.w);
        EXPECT_EQ(rig.Num(Ed(), "height"), r.h);
        const bool changed = r.w != w0 || r.h != h0;
        EXPECT_EQ(Pickups(step), changed ? 1 : 0);
        EXPECT_EQ(Stored("WIDTH"), r.w);
        EXPECT_EQ(Stored("HEIGHT"), r.h);
        // A refusal arms nothing.
        if (!changed) {
            EXPECT_EQ(rig.Num(Ed(), "delay"), 0);
        }
        // With Shift held the arrows resize instead of scrolling, so the view stays at x 0.
        EXPECT_EQ(ViewX(), 0) << "Shift stops the arrows' scrolling";
    }
}

TEST_F(Resize, TapsChangeOnceEachAndAWindowStopsThem) {
    OpenOn(Section(30, 20));
    rig.Press(kShift);
    for (int tap = 1; tap <= 3; ++tap) {
        rig.Press(kRight);
        rig.Step();
        EXPECT_EQ(Pickups(rig.StepNumber()), 1) << tap;
        EXPECT_EQ(Stored("WIDTH"), 30 + tap) << "written at once";
        rig.Release(kRight);
        rig.Step();
        // Each release clears the repeat delay, so the next press counts as a fresh tap.
        EXPECT_EQ(rig.Num(Ed(), "delay"), 0) << "a release ends the repeat";
    }
    EXPECT_EQ(rig.Num(Ed(), "width"), 33);
    // With a window open Shift and the arrows do nothing.
    rig.Release(kShift);
    rig.Step();
    Tool(10);   // SETTINGS
    ASSERT_EQ(All(R::obj_editor_window).size(), 1u);
    // Sounds are only counted from the step after the settings window opened.
    const int from = rig.StepNumber() + 1;
    rig.Press(kShift);
    rig.Press(kRight);
    rig.Press(kDown);
    // 40 steps outlasts the 30-step repeat delay, so even a held-key repeat would show up.
    rig.Step(40);
    EXPECT_EQ(rig.Num(Ed(), "width"), 33);
    EXPECT_EQ(rig.Num(Ed(), "height"), 20);
    EXPECT_TRUE(LinesFrom(from, "play snd_pickup").empty());
}

// Step 0 is the step that sees Shift and Right go down.
TEST_F(Resize, AHeldKeyRepeatsEveryStepFromThirtyStepsOnUntilAKeyIsLetGo) {
    OpenOn(Section(30, 20));
    std::vector<double> widths;   // the width after each step
    auto run = [&](int n) {
        for (int i = 0; i < n; ++i) {
            rig.Step();
            widths.push_back(rig.Num(Ed(), "width"));
        }
    };
    rig.Press(kShift);
    rig.Press(kRight);
    run(40);
    rig.Release(kRight);   // seen in step 40
    run(10);
    for (int s = 0; s < 50; ++s) {
        // The press in step 0 gives 31, and the width holds through step 29. From step 30 it grows
        // by one a step, reaching 41 in step 39. The release seen in step 40 stops it there.
        const double expected = s < 30 ? 31 : s < 40 ? 31 + (s - 29) : 41;
        EXPECT_EQ(widths[s], expected) << "step " << s;
    }
    // Pressed again with Shift still down: one change, and repeating 30 steps later.
    widths.clear();
    rig.Press(kRight);
    run(32);
    // The new press gives 42 at once, and repeats begin 30 steps later, so step 30 shows 43.
    for (int s = 0; s < 32; ++s) EXPECT_EQ(widths[s], s < 30 ? 42 : 42 + (s - 29)) << "again, step " << s;
    rig.Release(kRight);
    rig.Release(kShift);
    // Letting both keys go leaves the editor with no held state before the last part.
    rig.Step();

    // Shift let go before the repeat: no repeat, and Right scrolls the view again.
    widths.clear();
    rig.Press(kShift);
    rig.Press(kRight);
    run(10);
    // Shift goes up in step 10, before the repeat would start, so the width stays at 45. Right
    // alone then scrolls 5 pixels a step.
    rig.Release(kShift);   // seen in step 10
    std::vector<double> views;
    for (int i = 0; i < 30; ++i) {
        rig.Step();
        widths.push_back(rig.Num(Ed(), "width"));
        views.push_back(ViewX());
    }
    for (double w : widths) EXPECT_EQ(w, 45);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(views[i], 5 * (i + 1)) << "step " << 10 + i;
}

}  // namespace
