/*
 * Checks the splash screen's letterbox maths and whether the runner finds and shows a splash
 * image. The letterbox test compares each corner of Splash_Letterbox's rectangle against a table
 * of cases. The availability test puts the game file in a fresh temporary folder and adds a
 * splash.png beside it partway through.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Runner/Runner_Splash.h"

namespace ZK_UNITY_ID {

namespace fs = std::filesystem;

TEST(Splash, LetterboxKeepsTheImageAspectWithEqualMargins) {
    struct Case {
        const char* name;
        float w, h, iw, ih;
        SplashRect r;
    };
    const Case cases[] = {
        {"wider window: side bands", 800, 400, 400, 400, {200, 0, 600, 400}},
        {"narrower window: top and bottom bands", 400, 800, 400, 400, {0, 200, 400, 600}},
        {"equal aspects: none", 640, 480, 320, 240, {0, 0, 640, 480}},
        {"wide image in a 4:3 window", 800, 600, 1600, 600, {0, 150, 800, 450}},
        {"empty image: the whole window", 640, 480, 0, 0, {0, 0, 640, 480}},
    };
    // Each expected rectangle matches scaling the image by the smaller of the width and height
    // ratios and centring it. For example, 1600x600 in 800x600 scales by min(0.5, 1) = 0.5 to
    // 800x300, so top = (600-300)/2 = 150 and bottom = 450.
    for (const Case& c : cases) {
        const SplashRect r = Splash_Letterbox(c.w, c.h, c.iw, c.ih);
        EXPECT_FLOAT_EQ(r.left, c.r.left) << c.name;
        EXPECT_FLOAT_EQ(r.top, c.r.top) << c.name;
        EXPECT_FLOAT_EQ(r.right, c.r.right) << c.name;
        EXPECT_FLOAT_EQ(r.bottom, c.r.bottom) << c.name;
    }
}

TEST(Splash, IsAvailableWithASplashImageAndSkippedWhenItCannotBeShown) {
    const fs::path dir = fs::path(testing::TempDir()) / "zk_splash";
    fs::remove_all(dir);
    // The folder is removed first so a splash.png left by an earlier run cannot make the first
    // check pass.
    fs::create_directories(dir);
    RunWide_Init();
    // Availability is judged from the folder of g_GameFilePath, so the path has to be set after
    // RunWide_Init and before the first check.
    Options_SetText(&g_GameFilePath, (dir / "game.win").c_str());
    EXPECT_FALSE(Splash_IsAvailable());
    std::ofstream(dir / "splash.png") << "not an image the runner can decode";
    // Only the file's presence is checked here, since its content cannot be decoded as an image.
    EXPECT_TRUE(Splash_IsAvailable());
    g_OptHeadless = false;
    Runner_ShowSplash();  // no device and no decodable image: skipped
    // Drawing with nothing shown, at frame 0 and at a negative frame, must return without effect.
    Splash_Draw(0);
    Splash_Draw(-1);
    RunWide_Release();
    fs::remove_all(dir);
}

}  // namespace ZK_UNITY_ID
