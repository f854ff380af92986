#pragma once
// The part of the drawing test rig that needs no test framework (benchmarks use it too): the batch
// vertex, colours, the engine's 2D view, the engine set up as the runner does it, and pixel helpers.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Gpu/Gpu.h"
#include "Host/Gpu/GpuRecording.h"
#include "Host/Window/HostWindow.h"
#include "Services/Console.h"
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

// The vertices of every draw the recording device saw since the last look (the batch is flushed
// first; the device forgets its calls).
inline std::vector<BatchVertex> DrawnVertices(gpu::RecordingDevice* d) {
    GR_Draw_Flush();
    std::vector<BatchVertex> out;
    for (size_t i = 0; i < d->drawCount(); ++i) {
        std::vector<uint8_t> b = d->drawVertices(i);
        for (size_t k = 0; k + sizeof(BatchVertex) <= b.size(); k += sizeof(BatchVertex)) {
            BatchVertex v;
            std::memcpy(&v, b.data() + k, sizeof v);
            out.push_back(v);
        }
    }
    d->clearCalls();
    return out;
}

}  // namespace rig
