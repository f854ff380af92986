// The game's filter shaders on the offscreen OpenGL device, loaded from the game's data file as the
// engine loads them, compared with CPU references of both formulas on a picture of hard diagonals,
// a one-pixel checkerboard and flat areas; filter 0 is the picture itself. Each filtered picture is
// kept as a PNG beside the test program for a person to judge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Load.h"
#include "HqFilters.h"
#include "Platform/MemoryManager.h"
#include "ShellRig.h"
#include "datafile/DataFileWriter.h"

const char* shelltest::ArtefactDir() { return ZK_SHELL_ARTEFACTS; }

namespace ZK_UNITY_ID {

namespace {

using shelltest::kH;
using shelltest::kW;

// The largest difference of the colour channels of two pictures, and where.
struct Worst {
    int diff = 0, x = 0, y = 0;
};
Worst Compare(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int w, bool alpha) {
    Worst worst;
    for (size_t i = 0; i < got.size(); ++i)
        for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8) {
            const int diff = std::abs(static_cast<int>((want[i] >> shift) & 0xFF) - static_cast<int>((got[i] >> shift) & 0xFF));
            if (diff > worst.diff) worst = {diff, static_cast<int>(i % w), static_cast<int>(i / w)};
        }
    return worst;
}

// Hard diagonals on the left, a one-pixel checkerboard in the middle, flat blocks on the right.
std::vector<uint32_t> Pattern() {
    std::vector<uint32_t> px(kW * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t c;
            if (x < 128) c = ((x + y) / 12) % 2 ? 0xFFE04010u : ((x - y + 512) / 20) % 2 ? 0xFF202020u : 0xFFF0F0F0u;
            else if (x < 256) c = (x + y) % 2 ? 0xFF3050E0u : 0xFFFFFF80u;
            else c = y < 108 ? 0xFF20A040u : 0xFF101060u;
            px[static_cast<size_t>(y) * kW + x] = c;
        }
    return px;
}

// Whether the output pixel's source texel is at least 2 texels inside one of the flat blocks.
bool InFlatArea(int sx, int sy) { return sx >= 258 && sx <= 381 && ((sy >= 2 && sy <= 105) || (sy >= 110 && sy <= 213)); }

class ShellFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(engine.Open(64, 64)) << engine.console.Text();
        std::ifstream in(ZK_GAMEDATA_PATH, std::ios::binary);
        block.assign(std::istreambuf_iterator<char>(in), {});
        const auto at = zkdata::FindChunk(block, "SHDR");
        ASSERT_TRUE(at.has_value());
        DataView v;
        v.base = block.data();
        v.size = block.size();
        ASSERT_TRUE(Shader_Load(v, *at + 8, zkdata::ReadU32(block, *at + 4)));
    }
    void TearDown() override { Shader_FreeAll(); }

    // The pattern drawn at `scale` through the shader (null: none), read back.
    std::vector<uint32_t> Present(const char* shader, int scale) {
        gpu::Device* d = g_D3D.device;
        const std::vector<uint32_t> pattern = Pattern();
        gpu::Texture* src = d->createTexture({kW, kH, gpu::PixelFormat::BGRA8, false, 0});
        gpu::Texture* dst = d->createTexture({kW * scale, kH * scale, gpu::PixelFormat::BGRA8, true, 0});
        std::vector<uint32_t> out(static_cast<size_t>(kW * scale) * kH * scale);
        EXPECT_TRUE(src && dst);
        if (!src || !dst) return out;
        EXPECT_TRUE(d->upload(src, 0, 0, kW, kH, pattern.data(), kW * 4));
        DrawThrough(shader, src, dst, rig::kWhite);
        EXPECT_TRUE(d->download(dst, 0, 0, kW * scale, kH * scale, out.data()));
        d->setColourTarget(0, d->backBuffer());
        d->destroy(src);
        d->destroy(dst);
        return out;
    }

    rig::EngineRig engine;
    std::vector<uint8_t> block;
};

}  // namespace

TEST_F(ShellFilterTest, FiltersMatchTheirFormulasAndLeaveFlatAreasAsTheyAre) {
    struct Row {
        const char* shader;
        int scale;
        uint32_t (*reference)(const std::vector<uint32_t>&, int, int);
    };
    const Row rows[] = {{"sha_hq2x", 2, Hq2xReference}, {"sha_hq4x", 4, Hq4xReference}};
    const std::vector<uint32_t> pattern = Pattern();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shader);
        const int w = kW * row.scale, h = kH * row.scale;
        const std::vector<uint32_t> out = Present(row.shader, row.scale);
        shelltest::KeepPicture(std::string("filter_") + row.shader + ".png", out, w, h);
        int worst = 0, worstX = 0, worstY = 0, flatChanged = 0;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px) {
                const uint32_t got = out[static_cast<size_t>(py) * w + px], want = row.reference(pattern, px, py);
                for (int shift = 0; shift < 32; shift += 8) {
                    const int diff = std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF));
                    if (diff > worst) worst = diff, worstX = px, worstY = py;
                }
                const int sx = px / row.scale, sy = py / row.scale;
                if (InFlatArea(sx, sy) && got != pattern[static_cast<size_t>(sy) * kW + sx]) ++flatChanged;
            }
        EXPECT_LE(worst, 2) << "at " << worstX << "," << worstY;
        EXPECT_EQ(flatChanged, 0);
    }
}

TEST_F(ShellFilterTest, NoFilterDrawsThePictureUnchanged) {
    const std::vector<uint32_t> out = Present(nullptr, 1);
    shelltest::KeepPicture("filter_none.png", out, kW, kH);
    EXPECT_TRUE(out == Pattern());
}

// The game itself on the OpenGL device: after the fade-in the controller's Draw GUI presents the
// first logo at each filter into a back buffer of the filter's size. The application surface stays
// 384 × 216 whatever the window; unfiltered, the presented picture is the surface exactly, filtered
// it is the formula's picture of the surface within 2/255 (the outermost texels left out: the
// present clamps at the edges where the references wrap). The pictures are kept for a person to judge.
TEST(ShellFilterGameTest, TheControllerPresentsTheFirstLogoAtEachFilter) {
    using Reference = uint32_t (*)(const std::vector<uint32_t>&, int, int);
    const Reference references[] = {nullptr, Hq2xReference, Hq4xReference};
    for (int filter : {0, 1, 2}) {
        SCOPED_TRACE(filter);
        gamerig::Options o = shelltest::ControllerOptions();
        o.opengl = true;
        o.displayWidth = 1920;
        o.displayHeight = 1080;
        gamerig::GameRig rig(o);
        shelltest::PutFile(rig.GameFolder() + "Settings.dat", "0\n" + std::to_string(filter) + "\n0\n");
        ASSERT_TRUE(rig.Start());
        rig.Step(32);
        CInstance* c = shelltest::Controller(rig);
        ASSERT_NE(c, nullptr);
        ASSERT_GE(rig.Get(c, "done").Real(), 0.99);
        const int w = kW << filter, h = kH << filter;
        const std::vector<uint32_t> presented = shelltest::Presented(w, h);
        ASSERT_EQ(presented.size(), static_cast<size_t>(w) * h);
        shelltest::KeepPicture("logo_filter_" + std::to_string(filter) + ".png", presented, w, h);
        const int surface = rig.Get(c, "application_surface").Int();
        const GR_SurfaceRecord* record = GR_Surface_Find(surface);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->width, kW);
        ASSERT_EQ(record->height, kH);
        uint32_t* grabbed = GR_Surface_GrabPixels(surface, 0, 0, kW, kH);
        ASSERT_NE(grabbed, nullptr);
        const std::vector<uint32_t> picture(grabbed, grabbed + kW * kH);
        MM_Free(grabbed);
        // The back buffer keeps no alpha of its own: the colours are compared.
        if (filter == 0) {
            const Worst worst = Compare(presented, picture, w, false);
            EXPECT_EQ(worst.diff, 0) << "at " << worst.x << "," << worst.y;
            continue;
        }
        const int scale = 1 << filter;
        Worst worst;
        for (int py = scale; py < h - scale; ++py)
            for (int px = scale; px < w - scale; ++px) {
                const uint32_t got = presented[static_cast<size_t>(py) * w + px];
                const uint32_t want = references[filter](picture, px, py);
                for (int shift = 0; shift < 24; shift += 8) {
                    const int diff = std::abs(static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF));
                    if (diff > worst.diff) worst = {diff, px, py};
                }
            }
        EXPECT_LE(worst.diff, 2) << "at " << worst.x << "," << worst.y;
    }
}

}  // namespace ZK_UNITY_ID
