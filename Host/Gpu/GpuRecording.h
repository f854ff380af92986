#pragma once
// The recording back end: targets and textures live in memory, clears, uploads, downloads and copies
// act on them, and every call is recorded in order; nothing is rasterised.
#include <cstdint>
#include <utility>
#include <vector>

#include "Host/Gpu/GpuCommon.h"

namespace gpu {

// The display the recording driver reports as current (tests of display-size rules); 1024 × 768
// until set.
void SetRecordingDisplay(int width, int height);

enum class Op : uint8_t {
    Reconfigure, BeginFrame, EndFrame, Present, ColourTarget, DepthTarget, Viewport, Clear,
    RenderState, SamplerState, StageCombine, SetTransform, BindTexture, Upload, Download, Copy, Draw, Map, Resolve,
    // a: the program's serial number (0 none).
    UseProgram,
    // The fixed pipeline's lights were sent (lights() holds them).
    Lights,
    // a: program serial, b: uniform index, c: registers, d: 0 floats, 1 integers, 2 booleans.
    Uniform,
};

// A program of the recording device: nothing is compiled; the uniforms are read from the sources'
// declarations (the vertex source's first, each name once) and every write is kept.
struct RecordingProgram : Program {
    int serial = 0;
    ProgramSource source;
    std::vector<std::vector<float>> values;   // per uniform: registers × 4 as last written
};

struct Call {
    Op op;
    int32_t a = 0, b = 0, c = 0, d = 0;
    uint32_t e = 0;
};

class RecordingDevice final : public DeviceBase {
public:
    explicit RecordingDevice(const DeviceSettings& settings);
    ~RecordingDevice() override;

    const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() {
        m_calls.clear();
        m_drawBytes.clear();
        m_drawStarts.clear();
    }
    // The vertex bytes of the n-th draw recorded since the last clearCalls.
    std::vector<uint8_t> drawVertices(size_t n) const;
    size_t drawCount() const { return m_drawStarts.size(); }
    // Benchmarks of the engine's own work turn the copy of every draw's bytes off (on at start).
    void keepDrawBytes(bool on) { m_keepBytes = on; }
    // And the log of calls and draws, which grows with every frame (on at start).
    void keepCalls(bool on) { m_keepCalls = on; }
    Texture* boundTexture(int unit) const { return unit >= 0 && unit < kTextureUnits ? m_bound[unit] : nullptr; }
    uint32_t renderState(uint32_t id) const;     // last value sent, 0 when never sent
    const float* transform(Transform which) const { return m_transforms[static_cast<int>(which)]; }
    int presents() const { return m_presents; }
    const FixedLights& lights() const { return m_lights; }
    // Answers the next raster-status polls give, in order; Unsupported once they run out.
    void scriptVerticalBlank(std::vector<VBlank> answers) {
        m_vblank = std::move(answers);
        m_vblankPolls = 0;
    }
    int verticalBlankPolls() const { return m_vblankPolls; }

    bool reconfigure(const DeviceSettings& settings) override;
    void beginFrame() override;
    void endFrame() override;
    bool present() override;
    VBlank verticalBlankStatus() override {
        size_t i = static_cast<size_t>(m_vblankPolls++);
        return i < m_vblank.size() ? m_vblank[i] : VBlank::Unsupported;
    }
    Texture* backBuffer() override;
    DepthBuffer* backBufferDepth() override;
    Texture* createTexture(const TextureSpec& spec) override;
    DepthBuffer* createDepthBuffer(int width, int height, DepthFormat format, int samples) override;
    using DeviceBase::destroy;
    void destroy(Texture* texture) override;
    void destroy(DepthBuffer* depth) override;
    void setColourTarget(int slot, Texture* target) override;
    void setDepthTarget(DepthBuffer* depth) override;
    Texture* colourTarget(int slot) const override;
    DepthBuffer* depthTarget() const override { return m_depth; }
    void setViewport(int x, int y, int width, int height, float zMin, float zMax) override;
    void clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override;
    void setRenderState(uint32_t state, uint32_t value) override;
    void setSamplerState(int unit, uint32_t state, uint32_t value) override;
    void setStageCombine(Combine combine) override;
    void setTransform(Transform which, const float matrix[16]) override;
    void setLights(const FixedLights& lights) override {
        m_lights = lights;
        Record(Op::Lights);
    }
    void bindTexture(int unit, Texture* texture) override;
    void resolve(Texture* texture) override;
    void* map(VertexStream* stream, size_t offset, size_t length, MapMode mode) override;
    bool upload(Texture* texture, int x, int y, int width, int height, const void* src, int rowBytes) override;
    bool download(Texture* texture, int x, int y, int width, int height, uint32_t* dst) override;
    bool copy(Texture* dst, int dx, int dy, Texture* src, int sx, int sy, int width, int height) override;
    void drawInline(Primitive kind, const VertexLayout* layout, const void* data, int stride, int count) override;
    bool readWindow(int x, int y, int width, int height, uint32_t* dst) override;
    // A source without a main function fails, with the log "no main function".
    Program* compileProgram(const ProgramSource& source, ProgramError* error) override;
    void destroy(Program* program) override;
    void useProgram(Program* program) override;
    Program* currentProgram() const override { return m_program; }
    void setUniformFloats(Program* program, int uniform, const float* registers, int count) override;
    void setUniformInts(Program* program, int uniform, const int32_t* registers, int count) override;
    void setUniformBools(Program* program, int uniform, const int32_t* registers, int count) override;
    int programsAlive() const { return static_cast<int>(m_programs.size()); }

private:
    template <class T>
    void WriteUniform(Program* program, int uniform, const T* registers, int count, int kind);
    struct MemTexture;
    struct MemDepth;
    void Record(Op op, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0, uint32_t e = 0);
    void MakeBackBuffer();
    void ReleaseBackBuffer();

    std::vector<Call> m_calls;
    std::vector<uint8_t> m_drawBytes;
    std::vector<size_t> m_drawStarts;
    Texture* m_bound[kTextureUnits] = {};
    std::vector<MemTexture*> m_textures;
    std::vector<MemDepth*> m_depths;
    MemTexture* m_back = nullptr;
    MemDepth* m_backDepth = nullptr;
    Texture* m_colour[4] = {};
    DepthBuffer* m_depth = nullptr;
    int m_vp[4] = {};
    uint32_t m_states[256] = {};
    float m_transforms[3][16] = {};
    FixedLights m_lights;
    std::vector<uint32_t> m_window;
    int m_windowW = 0, m_windowH = 0;
    int m_presents = 0;
    std::vector<VBlank> m_vblank;
    int m_vblankPolls = 0;
    std::vector<RecordingProgram*> m_programs;
    RecordingProgram* m_program = nullptr;
    int m_nextSerial = 1;
    bool m_keepBytes = true;
    bool m_keepCalls = true;
};

}  // namespace gpu
