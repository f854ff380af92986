#pragma once
// Test rig for drawing tests: a hidden window with an OpenGL device on SDL's offscreen driver (a real
// GL context on Mesa's llvmpipe, no display), pixel readback of targets and of the window, and the
// 2D view the engine sets up for a target. Drawing tests of later issues build on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Gpu/GpuRecording.h"
#include "Host/Window/HostWindow.h"
#include "Runner/Runner_Console.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_Globals.h"

namespace rig {

// The engine's batch vertex: position, ARGB colour, texture coordinates (flexible flags 0x142).
struct Vertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};
constexpr uint32_t kVertexFlags = 0x142;

// Colours as read back: A<<24 | R<<16 | G<<8 | B.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u,
                   kWhite = 0xFFFFFFFFu;

// The view and projection the engine sets for a w × h room rectangle at (x, y), angle 0, 2D: a
// look-at from z = -16000 and an orthographic projection with y down, the projection moved half a
// pixel to the top-left for a viewport of the same size.
inline void View2D(float x, float y, float w, float h, float view[16], float proj[16]) {
    std::memset(view, 0, sizeof(float) * 16);
    std::memset(proj, 0, sizeof(float) * 16);
    view[0] = view[5] = view[10] = view[15] = 1;
    view[12] = -(x + w / 2);
    view[13] = -(y + h / 2);
    view[14] = 16000;
    const float zn = 1, zf = 32000;
    proj[0] = 2 / w;
    proj[5] = 2 / -h;
    proj[10] = 1 / (zf - zn);
    proj[14] = zn / (zn - zf);
    proj[15] = 1;
    proj[12] -= 1.0f / w;
    proj[13] += 1.0f / h;
}

class GpuRig {
public:
    ~GpuRig() { Close(); }

    // Opens a window of w × h and a device whose back buffer has the same size.
    bool Open(int w, int h, gpu::DeviceSettings settings = {}, bool clipControl = true) {
        window = HostWindow::create(w, h, HostWindow::Centred, HostWindow::Centred, 0, &error);
        if (!window) return false;
        driver = gpu::OpenGlDriver(*window, &error, clipControl);
        if (!driver) return false;
        settings.width = settings.width ? settings.width : w;
        settings.height = settings.height ? settings.height : h;
        device = driver->createDevice(settings, &error);
        if (!device) return false;
        layout = device->layoutFromFlags(kVertexFlags);
        device->setRenderState(gpu::RS_CULLMODE, 1);
        device->setRenderState(gpu::RS_ZENABLE, 0);
        device->setRenderState(gpu::RS_LIGHTING, 0);
        Use2D(w, h);
        return true;
    }

    void Close() {
        device.reset();
        driver.reset();
        window.reset();
    }

    // Viewport and 2D view for a target of w × h.
    void Use2D(int w, int h) {
        float view[16], proj[16];
        View2D(0, 0, static_cast<float>(w), static_cast<float>(h), view, proj);
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->setViewport(0, 0, w, h, 0, 1);
        device->setTransform(gpu::Transform::World, identity);
        device->setTransform(gpu::Transform::View, view);
        device->setTransform(gpu::Transform::Projection, proj);
    }

    void Draw(gpu::Primitive kind, std::initializer_list<Vertex> vertices) {
        device->drawInline(kind, layout, vertices.begin(), sizeof(Vertex), static_cast<int>(vertices.size()));
    }

    // A filled rectangle with edges at x0, x1 and y0, y1 in room units.
    void Rect(float x0, float y0, float x1, float y1, uint32_t argb) {
        Draw(gpu::Primitive::TriangleStrip,
             {{x0, y0, 0, argb, 0, 0}, {x1, y0, 0, argb, 1, 0}, {x0, y1, 0, argb, 0, 1}, {x1, y1, 0, argb, 1, 1}});
    }

    std::vector<uint32_t> Read(gpu::Texture* t, int x, int y, int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEFu);
        EXPECT_TRUE(device->download(t, x, y, w, h, px.data()));
        return px;
    }
    std::vector<uint32_t> ReadAll(gpu::Texture* t) { return Read(t, 0, 0, t->width, t->height); }
    uint32_t Pixel(gpu::Texture* t, int x, int y) { return Read(t, x, y, 1, 1)[0]; }

    std::vector<uint32_t> ReadWindow(int w, int h) {
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xDEADBEEFu);
        EXPECT_TRUE(device->readWindow(0, 0, w, h, px.data()));
        return px;
    }

    std::unique_ptr<HostWindow> window;
    std::unique_ptr<gpu::Driver> driver;
    std::unique_ptr<gpu::Device> device;
    const gpu::VertexLayout* layout = nullptr;
    std::string error;
};

// The engine's graphics set up as the runner does it: run-wide state, the game window (OpenGL) or no
// window (recording device), GR_D3D_Init, with the debug console's lines collected.
class EngineRig {
public:
    explicit EngineRig(GR_Backend backend = GR_Backend::OpenGL) {
        RunWide_Init();
        m_saved = dbg_csol;
        dbg_csol = &console;
        g_GROptions.backend = backend;
    }
    ~EngineRig() {
        RunWide_Release();
        dbg_csol = m_saved;
        gpu::ClearFaults();
    }

    // Creates the window (OpenGL) and the device for a game window of w × h with these option flags.
    bool Open(int w, int h, uint32_t flags = 0) {
        g_GROptions.gameOptionFlags = flags;
        if (g_GROptions.backend == GR_Backend::OpenGL) {
            GR_Window_Create(w, h);
            if (!g_GRWindow.window) return false;
        } else {
            g_GRWindow.clientW = g_GRWindow.windowedW = w;
            g_GRWindow.clientH = g_GRWindow.windowedH = h;
        }
        return GR_D3D_Init(w, h, flags);
    }

    gpu::RecordingDevice* Recording() const { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::string text = console.Text();
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        return out;
    }

    // Screen pixels through the engine's readback, as device words (A, R, G, B).
    std::vector<uint32_t> Screen(int x, int y, int w, int h) {
        int rw = w, rh = h;
        uint32_t* block = GR_Screen_ReadPixels(g_D3D.backBufferWidth, g_D3D.backBufferHeight, x, y, &rw, &rh);
        std::vector<uint32_t> out;
        if (block) out.assign(block, block + static_cast<size_t>(rw) * rh);
        MM_Free(block);
        return out;
    }

    TErrStreamConsole console;

private:
    tagIConsole* m_saved = nullptr;
};

// Pixels of an image (w wide) that differ from `expected`, as "x,y" strings (at most 8).
inline std::vector<std::string> Differences(const std::vector<uint32_t>& px, int w, uint32_t expected) {
    std::vector<std::string> out;
    for (size_t i = 0; i < px.size() && out.size() < 8; ++i)
        if (px[i] != expected) out.push_back(std::to_string(i % w) + "," + std::to_string(i / w));
    return out;
}

// The set of pixels equal to `colour`, as "x,y" strings.
inline std::vector<std::string> PixelsOf(const std::vector<uint32_t>& px, int w, uint32_t colour) {
    std::vector<std::string> out;
    for (size_t i = 0; i < px.size(); ++i)
        if (px[i] == colour) out.push_back(std::to_string(i % w) + "," + std::to_string(i / w));
    return out;
}

}  // namespace rig
