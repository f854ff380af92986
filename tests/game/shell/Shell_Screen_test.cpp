// The shell's rooms on the offscreen OpenGL device with the game controller, at filter 0 so the window
// is the 384 × 216 view: the first logo on black, then the freeze that hides the change to the
// second logo, each frame the snapshot darkened by its overlay; the title's first scene with its
// blinking notice. Pictures are kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "BuiltinCall.h"
#include "GameArt.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "Object/Instance.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "ShellRig.h"

namespace ZK_UNITY_ID {

using shelltest::kH;
using shelltest::kW;
using shelltest::GlOptions;

// The largest difference of the colour channels of two pixels (alpha left out: the back buffer keeps
// none of its own).
int PixelDifference(uint32_t got, uint32_t want) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF)));
    return worst;
}

// The largest difference of two pictures, and its place as "x,y".
struct Worst {
    int diff = 0;
    std::string at;
};
Worst ColourDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    Worst worst;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
        const int diff = PixelDifference(got[i], want[i]);
        if (diff > worst.diff) worst = {diff, std::to_string(i % kW) + "," + std::to_string(i / kW)};
    }
    return worst;
}

// A picture with its colours scaled by (1 - alpha), as a black fill of that alpha leaves it.
std::vector<uint32_t> Darkened(const std::vector<uint32_t>& px, double alpha) {
    std::vector<uint32_t> out(px.size());
    for (size_t i = 0; i < px.size(); ++i) {
        uint32_t c = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            c |= static_cast<uint32_t>(std::lround(((px[i] >> shift) & 0xFF) * (1 - alpha))) << shift;
        out[i] = c;
    }
    return out;
}

class ShellScreen : public shelltest::ShellTest {
protected:
    ShellScreen() : ShellTest(GlOptions()) {
        shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n0\n0\n");
    }
};

// Step 100: the fade-in is long over and the view at (0, 0) shows `bg_logo` at (0, 44) on black.
// Steps 200–229: the freeze of the first logo shows the snapshot of step 199's frame, darkened in
// each step by the overlay alpha that step's Draw GUI drew (`done` after the step), within 2/255.
TEST_F(ShellScreen, TheFirstLogoOnBlackThenTheFreezeDarkensItsSnapshotFrameByFrame) {
    const gameart::Art logo = gameart::BackgroundArt(gameart::DataFile(), R::bg_logo);
    ASSERT_EQ(logo.width, kW);
    ASSERT_EQ(logo.height, 128);
    StartGame();
    ASSERT_EQ(Ctrl("filter"), 0);
    StepTo(100);
    std::vector<uint32_t> shot = shelltest::Presented(kW, kH);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("logo_step_100.png", shot, kW, kH);
    std::vector<uint32_t> want(kW * kH, 0xFF000000u);
    for (int y = 0; y < logo.height; ++y)
        for (int x = 0; x < kW; ++x) want[static_cast<size_t>(y + 44) * kW + x] = logo.pixels[static_cast<size_t>(y) * kW + x];
    const Worst logoWorst = ColourDifference(shot, want);
    EXPECT_EQ(logoWorst.diff, 0) << "at " << logoWorst.at;

    StepTo(200);
    ASSERT_EQ(Ctrl("mode"), 1);
    const CBackground* back = Background_Find(static_cast<int>(Ctrl("back")));
    ASSERT_TRUE(back && back->bitmap);
    ASSERT_EQ(back->bitmap->GetWidth(), kW);
    ASSERT_EQ(back->bitmap->GetHeight(), kH);
    const std::vector<uint32_t> snapshot(back->bitmap->GetPixels(), back->bitmap->GetPixels() + kW * kH);
    // The snapshot is the first logo (step 199's frame): the logo's rows are not black.
    EXPECT_EQ(ColourDifference(snapshot, want).diff, 0);
    for (int step : {200, 201, 210, 214, 228, 229}) {
        SCOPED_TRACE(step);
        StepTo(step);
        ASSERT_EQ(Ctrl("mode"), 1);
        const double alpha = Ctrl("done");
        EXPECT_NEAR(alpha, (step - 199) / 30.0, 1e-9);
        shot = shelltest::Presented(kW, kH);
        ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
        if (step == 214) shelltest::KeepPicture("freeze_step_15.png", shot, kW, kH);
        const Worst worst = ColourDifference(shot, Darkened(snapshot, alpha));
        EXPECT_LE(worst.diff, 2) << "at " << worst.at;
    }
}

// Box of the screen, edges included.
struct Box {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Title step 60 with the first scene (view x 0): the fade-in is over and `blink` is 1. Outside every
// instance's box the window is `bg_classic` tiled vertically from (0, -224); the box of the centred
// "PRESS ENTER" at (192, 144) holds glyph pixels, and one toggle (20 steps) later only background.
TEST_F(ShellScreen, TheTitleShowsTheFirstSceneWithTheNoticeBlinkingOverIt) {
    const gameart::Art classic = gameart::BackgroundArt(gameart::DataFile(), R::bg_classic);
    ASSERT_GE(classic.width, kW);
    ASSERT_GT(classic.height, 0);
    StartGame();
    ASSERT_EQ(Ctrl("filter"), 0);
    // The title picks its scene at random: the first seed that gives the first scene.
    int change = 0;
    for (int seed = 0;; ++seed) {
        ASSERT_LT(seed, 100) << "no seed gives view x 0";
        rig.Seed(seed);
        change = GoTo(R::rm_title);
        if (ViewX() == 0) break;
        GoTo(R::rm_gameover);
    }
    ASSERT_EQ(Ctrl("view_yview", 0), 0);
    std::vector<uint32_t> want(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            want[static_cast<size_t>(y) * kW + x] =
                classic.pixels[static_cast<size_t>((y + 224) % classic.height) * classic.width + x];

    builtin::Number("draw_set_font", {builtin::N(kit::GetGlobal(V::font).Real())});
    const double textW = builtin::Number("string_width", {builtin::S("PRESS ENTER")});
    const double textH = builtin::Number("string_height", {builtin::S("PRESS ENTER")});
    ASSERT_GT(textW, 0);
    ASSERT_GT(textH, 0);
    // One pixel more on each side: the font's glyphs overlap by one (separation -1), so the last one
    // reaches a pixel past the width the string measures.
    const Box text{static_cast<int>(std::floor(192 - textW / 2)) - 1, 143, static_cast<int>(std::ceil(192 + textW / 2)),
                   144 + static_cast<int>(std::ceil(textH))};
    // The view is at (0, 0): room and window places are the same.
    // Taken once the fade-in is over: the room's instances are inactive until then.
    std::vector<Box> boxes;
    auto outside = [&](int x, int y) {
        return !text.Holds(x, y) &&
               std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Holds(x, y); });
    };
    // Pixels of the text box unlike the background, and the worst difference outside every box.
    auto look = [&](const std::vector<uint32_t>& shot, int* glyphs) {
        Worst worst;
        *glyphs = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = static_cast<size_t>(y) * kW + x;
                const int diff = PixelDifference(shot[i], want[i]);
                if (text.Holds(x, y)) *glyphs += diff > 0 ? 1 : 0;
                else if (outside(x, y) && diff > worst.diff) worst = {diff, std::to_string(x) + "," + std::to_string(y)};
            }
        return worst;
    };

    CInstance* title = rig.Instances(R::obj_titlescreen)[0];
    StepTo(change + 60);
    for (CInstance* p = g_RunRoom->activeInstances.first; p; p = p->next)
        boxes.push_back({p->bbox_left, p->bbox_top, p->bbox_right, p->bbox_bottom});
    ASSERT_EQ(rig.Num(title, "blink"), 1);
    ASSERT_EQ(Ctrl("mode"), 0);
    EXPECT_GE(Ctrl("done"), 1 - 1e-9);
    std::vector<uint32_t> shot = shelltest::Presented(kW, kH);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("title_step_60.png", shot, kW, kH);
    int glyphs = 0;
    Worst worst = look(shot, &glyphs);
    EXPECT_EQ(worst.diff, 0) << "at " << worst.at;
    EXPECT_GT(glyphs, 0);

    StepTo(change + 80);
    ASSERT_EQ(rig.Num(title, "blink"), 0);
    shot = shelltest::Presented(kW, kH);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
    worst = look(shot, &glyphs);
    EXPECT_EQ(worst.diff, 0) << "at " << worst.at;
    EXPECT_EQ(glyphs, 0);
}

// For a person to judge, kept as artefacts: the intro card the level controller makes at the first
// start of the level room, once it shows, and the five title scenes at step 60.
TEST_F(ShellScreen, TheIntroCardAndTheFiveTitleScenesAreKeptAsPictures) {
    StartGame();
    int change = GoTo(R::rm_template);
    ASSERT_EQ(rig.Instances(R::obj_vorlostart).size(), 1u);
    CInstance* card = rig.Instances(R::obj_vorlostart)[0];
    StepTo(change + 31);
    ASSERT_EQ(rig.Num(card, "visible"), 1);
    std::vector<uint32_t> shot = shelltest::Presented(kW, kH);
    ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
    shelltest::KeepPicture("intro_card.png", shot, kW, kH);
    for (int scene = 0; scene < 5; ++scene) {
        SCOPED_TRACE(scene);
        change = GoTo(R::rm_title);
        rig.Set(Controller(), "view_xview", scene * 384, 0);
        StepTo(change + 60);
        ASSERT_EQ(ViewX(), scene * 384);
        shot = shelltest::Presented(kW, kH);
        ASSERT_EQ(shot.size(), static_cast<size_t>(kW * kH));
        shelltest::KeepPicture("title_scene_" + std::to_string(scene) + ".png", shot, kW, kH);
    }
}

}  // namespace
