#pragma once
// Pictures of the editor on the offscreen OpenGL device: the back buffer read as view pixels, kept as
// PNG files in the test's artefacts for a person to judge, and the rig opened on OpenGL.
#include <png.h>

#include <filesystem>

#include "EditorRig.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"

namespace editortest {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // The pixel under view point (x, y).
    uint32_t At(int x, int y) const {
        return px[static_cast<size_t>(y * h / 216) * w + static_cast<size_t>(x * w / 384)];
    }
};

inline Shot Take() {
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

inline void Keep(const Shot& s, const char* name) {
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

}  // namespace editortest
