// The editor on a new level with its toolbar and the CONTROL window open (a plain window: frame 0,
// its title strip, the title and the close button), drawn on the offscreen OpenGL device and kept
// as a picture for a person to judge. Coarse check against the same view once the window is closed:
// the window's 52-pixel frame changes the pixels it covers, and the rest of its 172-pixel sprite is
// clear, so the rows below it are the same.
#include <png.h>

#include <filesystem>

#include "EditorRig.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // The pixel under view point (x, y).
    uint32_t At(int x, int y) const {
        return px[static_cast<size_t>(y * h / 216) * w + static_cast<size_t>(x * w / 384)];
    }
};

Shot Take() {
    Shot s;
    gpu::Texture* back = g_D3D.device ? g_D3D.device->backBuffer() : nullptr;
    EXPECT_NE(back, nullptr);
    if (!back) return s;
    s.w = back->width;
    s.h = back->height;
    s.px.resize(static_cast<size_t>(s.w) * s.h);
    EXPECT_TRUE(g_D3D.device->download(back, 0, 0, s.w, s.h, s.px.data()));
    for (uint32_t& p : s.px) p |= 0xFF000000u;
    return s;
}

void Keep(const Shot& s, const char* name) {
    std::filesystem::create_directories(ZK_EDITOR_ARTEFACTS);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(s.w);
    image.height = static_cast<png_uint_32>(s.h);
    image.format = PNG_FORMAT_BGRA;
    const std::string path = std::string(ZK_EDITOR_ARTEFACTS) + "/" + name;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, s.px.data(), 0, nullptr)) << path;
}

class EditorPicture : public editortest::EditorTest {
public:
    EditorPicture() : EditorTest(OpenGl()) {}
    static gamerig::Options OpenGl() {
        gamerig::Options o{CompiledModule_Describe};
        o.opengl = true;
        return o;
    }
};

TEST_F(EditorPicture, TheToolbarAndAPlainWindowOverANewLevel) {
    Level();
    rig.MovePointer(200, 150);
    Open();
    ToStep(2);
    Tool(0);
    // The pointer away from the toolbar and the window's frame, in the same place for both pictures.
    rig.MovePointer(300, 150);
    rig.Step(2);
    ASSERT_EQ(All(R::obj_ewindow_control).size(), 1u);
    const Shot open = Take();
    Keep(open, "editor_control_window.png");
    rig.Press(27);
    rig.Step();
    rig.Release(27);
    rig.Step(2);
    ASSERT_TRUE(All(R::obj_editor_window).empty());
    const Shot closed = Take();
    Keep(closed, "editor_no_window.png");
    ASSERT_EQ(open.px.size(), closed.px.size());

    int differ = 0, total = 0;
    for (int y = 36; y <= 87; ++y)
        for (int x = 10; x <= 373; ++x, ++total) differ += open.At(x, y) != closed.At(x, y);
    EXPECT_GT(differ, total * 9 / 10) << "the frame, the strip and the title cover the window's top";
    for (int y = 88; y <= 207; ++y)
        for (int x = 0; x < 384; ++x)
            if (open.At(x, y) != closed.At(x, y)) {
                ADD_FAILURE() << "view (" << x << ", " << y << ") differs below the window's frame";
                return;
            }
}

}  // namespace
