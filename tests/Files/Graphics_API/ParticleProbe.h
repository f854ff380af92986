#pragma once
// Sees which particle systems a frame drew, from the vertices on the recording device: each probe
// system holds one particle whose colour names the system (red = index, green and blue 0xA5).
#include <cstring>
#include <vector>

#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Host/Gpu/GpuRecording.h"
#include "Particle/Particle_Main.h"
#include "Services/RunSettings.h"

namespace probe {

inline size_t& Mark() {
    static size_t mark = 0;
    return mark;
}

inline gpu::RecordingDevice* Recorder() { return dynamic_cast<gpu::RecordingDevice*>(g_D3D.device); }

inline bool IsProbe(uint32_t argb) { return (argb & 0xFFFF) == 0xA5A5; }

// A new system with one long-lived particle of its own colour; with layers the test places its element
// itself.
inline int ParticleSystem() {
    GR_BuiltinImages_Register();
    Particle_CreateTextures();
    const bool layers = g_General.layerMode;
    g_General.layerMode = false;
    const int system = Particle_SystemCreate();
    g_General.layerMode = layers;
    const int type = Particle_TypeCreate();
    Particle_TypeLife(type, 1000, 1000);
    Particle_CreateColour(system, 8, 8, type, 0xA5A500u | static_cast<uint32_t>(system & 0xFF), 1);
    return system;
}

// From now on, only later draws count.
inline void Clear() {
    GR_Draw_Flush();
    Mark() = Recorder() ? Recorder()->drawCount() : 0;
}

// The probe systems drawn since the last clear, in order (one entry per run of a system's vertices).
inline std::vector<int> Drawn() {
    GR_Draw_Flush();
    std::vector<int> out;
    gpu::RecordingDevice* d = Recorder();
    if (!d) return out;
    // The device's record may have been emptied since the mark.
    if (Mark() > d->drawCount()) Mark() = 0;
    for (size_t n = Mark(); n < d->drawCount(); ++n) {
        std::vector<uint8_t> bytes = d->drawVertices(n);
        for (size_t at = 0; at + sizeof(BatchVertex) <= bytes.size(); at += sizeof(BatchVertex)) {
            BatchVertex v;
            std::memcpy(&v, bytes.data() + at, sizeof v);
            if (!IsProbe(v.colour)) continue;
            const int id = static_cast<int>(v.colour >> 16 & 0xFF);
            if (out.empty() || out.back() != id) out.push_back(id);
        }
    }
    return out;
}

}  // namespace probe
