// The first room on the offscreen OpenGL device with the game controller, at filter 0 so the window
// is the 384 × 216 view: the first logo on black, then the freeze that hides the change to the
// second logo, each frame the snapshot darkened by its overlay. Pictures are kept as artefacts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "GameArt.h"
#include "Graphics/Graphics_Bitmap32.h"
#include "ShellRig.h"

namespace {

constexpr int kW = 384, kH = 216;

// The largest difference of the colour channels (alpha left out: the back buffer keeps none of its
// own) of two pictures, and its place as "x,y".
struct Worst {
    int diff = 0;
    std::string at;
};
Worst ColourDifference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    Worst worst;
    for (size_t i = 0; i < got.size() && i < want.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int diff = std::abs(static_cast<int>((want[i] >> shift) & 0xFF) - static_cast<int>((got[i] >> shift) & 0xFF));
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

gamerig::Options GlOptions() {
    gamerig::Options o = shelltest::ControllerOptions();
    o.opengl = true;
    o.displayWidth = 1920;
    o.displayHeight = 1080;
    return o;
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

}  // namespace
