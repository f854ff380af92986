#pragma once
// The picture the engine drew on the offscreen OpenGL device, read back from the back buffer, and
// pictures kept as PNG files among a test program's artefacts for a person to judge.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/Gpu.h"

namespace gameshot {

// ARGB words (w x h) kept as the PNG `name` in `folder`, made if missing.
inline void KeepPicture(const std::string& folder, const std::string& name, const std::vector<uint32_t>& argb, int w,
                        int h) {
    std::filesystem::create_directories(folder);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;   // ARGB words in memory on a little-endian machine
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, argb.data(), 0, nullptr)) << path;
}

// The back buffer as 0xAARRGGBB rows.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
};

// The back buffer as it stands, opaque (the window shows no alpha); empty when there is no device or
// the read fails.
inline Shot Take() {
    Shot s;
    gpu::Texture* back = g_D3D.device ? g_D3D.device->backBuffer() : nullptr;
    if (!back) return s;
    std::vector<uint32_t> px(static_cast<size_t>(back->width) * back->height);
    if (!g_D3D.device->download(back, 0, 0, back->width, back->height, px.data())) return s;
    for (uint32_t& p : px) p |= 0xFF000000u;
    s.w = back->width;
    s.h = back->height;
    s.px = std::move(px);
    return s;
}

// The back buffer, opaque, kept as the PNG `name` in `folder`; empty when it cannot be read.
inline Shot Keep(const std::string& folder, const std::string& name) {
    Shot s = Take();
    if (!s.px.empty()) KeepPicture(folder, name, s.px, s.w, s.h);
    return s;
}

}  // namespace gameshot
