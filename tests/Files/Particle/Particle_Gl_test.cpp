// Particles on the OpenGL device (offscreen driver): the 14 built-in shapes side by side with coarse
// pixel checks of each look, and one picture per effect kind. The pictures are kept in artefacts/
// of the build folder for a person to look at.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Graphics_API/GpuRig.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Particle/Particle_Main.h"
#include "Support/Support_Random.h"
#include "ProgramFolder.h"

namespace {

// One 64-pixel cell per shape side by side, so the shapes picture is 896 × 64.
constexpr int kCell = 64, kShapes = 14;

void KeepPicture(const std::string& name, const std::vector<uint32_t>& argb, int w, int h) {
    // The folder is made before writing, because the PNG writer does not create it.
    std::filesystem::create_directories(FromProgramFolder(ZK_PARTICLE_ARTEFACTS));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;   // ARGB words in memory on a little-endian machine
    const std::string path = FromProgramFolder(ZK_PARTICLE_ARTEFACTS) + "/" + name;
    // Row stride 0 lets libpng work it out from the width and format; a failed write is a
    // non-fatal check naming the path.
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr)) << path;
}

// Shift 16 reads red, 8 green and 0 blue from a screen word in ARGB order.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
// The strongest of red, green and blue: over black, the shape's alpha times 255 in its colour's
// full channel.
int Level(uint32_t argb) { return std::max({Channel(argb, 16), Channel(argb, 8), Channel(argb, 0)}); }

// Each test must call Open before drawing: it opens the rig at the size, begins a frame, registers
// images, resets particles, makes their textures, seeds the generator with 7 so the pictures
// repeat, and clears to opaque black. TearDown also drops any effect room query a test set.
class ParticlesGl : public ::testing::Test {
protected:
    void Open(int w, int h) {
        w_ = w;
        h_ = h;
        ASSERT_TRUE(r.Open(w, h));
        ASSERT_TRUE(GR_D3D_BeginFrame());
        GR_BuiltinImages_Register();
        Particle_Reset();
        Particle_CreateTextures();
        Random_SetSeed(7);
        GR_D3D_Clear(0xFF000000u, 1, 0, 0x7);
    }
    void TearDown() override {
        Particle_Shutdown();
        g_EffectRoomQuery = nullptr;
        GR_D3D_EndFrame(false);
    }
    std::vector<uint32_t> Screen() {
        // Batched vertices are flushed first; without this, particles still waiting in the batch
        // would be missing from the read-back.
        GR_Draw_Flush();
        return r.Screen(0, 0, w_, h_);
    }
    rig::EngineRig r;
    int w_ = 0, h_ = 0;
};

// Colours (red in the low byte), each with a full channel so that the level reads the alpha.
const uint32_t kColour[kShapes] = {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
                                   0x0080FF, 0x80FF00, 0xFF0080, 0x00FF80, 0xFFFFFF, 0xFFFFFF, 0xFF8000};

TEST_F(ParticlesGl, TheFourteenShapesInARowHaveTheirLooks) {
    Open(kCell * kShapes, kCell);
    const int system = Particle_SystemCreate();
    for (int shape = 0; shape < kShapes; ++shape) {
        const int t = Particle_TypeCreate();
        Particle_TypeShape(t, shape);
        Particle_TypeColour1(t, kColour[shape]);
        // One particle at the centre of each cell, (shape × 64 + 32, 32).
        Particle_Create(system, static_cast<float>(shape * kCell + kCell / 2), kCell / 2, t, 1);
    }
    Particle_SystemDraw(system);
    const std::vector<uint32_t> px = Screen();
    ASSERT_EQ(px.size(), static_cast<size_t>(kCell * kShapes * kCell));
    KeepPicture("particle_shapes.png", px, kCell * kShapes, kCell);

    // Cell-local (x, y) maps into the 896-wide picture as y × 896 + shape × 64 + x.
    auto at = [&](int shape, int x, int y) { return px.at(static_cast<size_t>(y * kCell * kShapes + shape * kCell + x)); };
    // Bounds are inclusive on both ends.
    auto maxIn = [&](int shape, int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) best = std::max(best, Level(at(shape, x, y)));
        return best;
    };
    const char* const name[kShapes] = {"pixel", "disk",  "square", "line",  "star",  "circle", "ring",
                                       "sphere", "flare", "spark",  "explosion", "cloud", "smoke", "snow"};
    for (int shape = 0; shape < kShapes; ++shape) {
        SCOPED_TRACE(name[shape]);
        // Every shape shows, in its own colour: the brightest pixel of its cell has its colour's hue.
        const int top = maxIn(shape, 0, 0, kCell - 1, kCell - 1);
        // Above 60 proves the shape showed before its hue is judged.
        ASSERT_GT(top, 60);
        uint32_t brightest = 0;
        // Takes the first pixel in row order that reaches the cell's top level.
        for (int y = 0; y < kCell && !brightest; ++y)
            for (int x = 0; x < kCell && !brightest; ++x)
                if (Level(at(shape, x, y)) == top) brightest = at(shape, x, y);
        const uint32_t c = kColour[shape];
        // kColour keeps red in the low byte while screen words keep it at bit 16, so the wanted
        // channels are unpacked in red, green, blue order. For example, 0x0080FF is red 255, green
        // 128, blue 0; with top 200 the expected values are 200, 128 × 200 / 255 = 100 and 0, each
        // within 8.
        const int want[3] = {static_cast<int>(c & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c >> 16 & 0xFF)};
        EXPECT_NEAR(Channel(brightest, 16), want[0] * top / 255, 8) << "red";
        EXPECT_NEAR(Channel(brightest, 8), want[1] * top / 255, 8) << "green";
        EXPECT_NEAR(Channel(brightest, 0), want[2] * top / 255, 8) << "blue";
    }
    // Coarse looks: covered means almost opaque, empty almost nothing.
    const int kCovered = 200, kEmpty = 24;
    // The pixel shape lights only its centre: 30–34 is covered and the top-left 26 × 26 block is
    // empty.
    EXPECT_GE(maxIn(0, 30, 30, 34, 34), kCovered) << "the pixel's centre";
    EXPECT_LE(maxIn(0, 0, 0, 25, 25), kEmpty) << "the pixel is small";
    EXPECT_GE(Level(at(1, 32, 32)), kCovered) << "the disk's centre is covered";
    EXPECT_LE(Level(at(1, 3, 3)), kEmpty) << "the disk's corner is empty";
    EXPECT_GE(Level(at(2, 3, 3)), kCovered) << "the square's (3, 3) is covered";
    EXPECT_LE(Level(at(2, 1, 1)), kEmpty) << "outside the square";
    EXPECT_LE(maxIn(3, 0, 5, kCell - 1, 5), kEmpty) << "the line's row 5 is empty";
    EXPECT_GE(Level(at(3, 32, 32)), kCovered) << "the line's middle";
    // 0.92 × 255 is about 235, just above a 0.9 cap.
    EXPECT_LE(maxIn(4, 0, 0, kCell - 1, kCell - 1), 0.92 * 255) << "the star is capped at 0.9";
    EXPECT_GE(Level(at(4, 32, 32)), 0.8 * 255) << "the star's centre";
    EXPECT_LE(Level(at(5, 32, 32)), kEmpty) << "the circle's centre is empty";
    EXPECT_GE(maxIn(5, 0, 30, 10, 34), kCovered) << "the circle's left edge";
    EXPECT_LE(Level(at(6, 32, 32)), kEmpty) << "the ring's centre is empty";
    EXPECT_GE(Level(at(7, 32, 32)), kCovered) << "the sphere's centre";
    EXPECT_GE(Level(at(8, 32, 32)), kCovered) << "the flare's centre";
    EXPECT_GE(Level(at(9, 32, 32)), kCovered) << "the spark's centre";
    // The cloud's level stays at or below 0.47 × 255, about 120.
    EXPECT_LE(maxIn(11, 0, 0, kCell - 1, kCell - 1), 0.47 * 255) << "the cloud's brightest alpha";
    EXPECT_LE(maxIn(12, 0, 0, kCell - 1, kCell - 1), 0.86 * 255) << "the smoke's brightest alpha";
    EXPECT_GE(Level(at(13, 32, 32)), kCovered) << "the snow flake's core";
}

TEST_F(ParticlesGl, EveryEffectKindDrawsSomething) {
    constexpr int W = 160, H = 120;
    Open(W, H);
    // Effects ask the room for its size and rates; this room is the picture's size. TearDown sets
    // the query back to nullptr.
    g_EffectRoomQuery = [] { return EffectRoomInfo{W, H, 30, 30}; };
    const struct { const char* name; int updates; } kinds[12] = {
        {"explosion", 5}, {"ring", 5}, {"ellipse", 5}, {"firework", 10}, {"smoke", 5}, {"smokeup", 5},
        {"star", 3}, {"spark", 3}, {"flare", 3}, {"cloud", 50}, {"rain", 12}, {"snow", 15}};
    for (int kind = 0; kind < 12; ++kind) {
        SCOPED_TRACE(kinds[kind].name);
        // Each kind starts on a fresh black screen with no earlier effect, so the lit count is its
        // own.
        GR_D3D_Clear(0xFF000000u, 1, 0, 0x7);
        Effect_Clear();
        // The kind index follows the table's order; size 2 is used at the picture's centre.
        Effect_Create(false, kind, W / 2, H / 2, 2, 0x40A0FF);
        // The counts of updates differ by kind so that each has grown or fallen into view before
        // the picture.
        for (int i = 0; i < kinds[kind].updates; ++i) Particle_UpdateAll();
        // Draws the highest system depth and then the next one below it, which covers both effect
        // systems. The Effects tests put them at 100000 and -100000.
        Particle_DrawSystemsAtDepth(Particle_MaxSystemDepth());
        Particle_DrawSystemsAtDepth(Particle_NextSystemDepth(Particle_MaxSystemDepth()));
        const std::vector<uint32_t> px = Screen();
        ASSERT_EQ(px.size(), static_cast<size_t>(W * H));
        char file[64];
        // For example, "effect_03_firework.png".
        std::snprintf(file, sizeof file, "effect_%02d_%s.png", kind, kinds[kind].name);
        KeepPicture(file, px, W, H);
        int lit = 0;
        // A pixel counts as lit when its strongest channel passes 8.
        for (uint32_t p : px) lit += Level(p) > 8;
        EXPECT_GT(lit, 20) << "pixels the effect lit";
    }
}

}  // namespace
