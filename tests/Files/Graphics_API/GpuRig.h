#pragma once
// Test rig for drawing tests: a hidden window with an OpenGL device on SDL's offscreen driver (a real
// GL context on Mesa's llvmpipe, no display), pixel readback of targets and of the window, and the
// 2D view the engine sets up for a target. Drawing tests of later issues build on it.
#include <gtest/gtest.h>

#include "Files/Graphics_API/GpuRigCore.h"

namespace rig {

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

}  // namespace rig
