#pragma once
// The drawing device: a thin, immediate interface of our own. Values come in the engine's numbering,
// which is Direct3D 9's (render and sampler state ids and values, blend factors, comparison
// functions, flexible vertex flags, declaration types and usages); the device only maps them.
//
// Two back ends: OpenGL 3.3 core (4.5 features when present) over an SDL2 window, and a recording
// device that keeps targets in memory, clears them and records every other call, for unit tests,
// benchmarks and runs without a GL context.
//
// Conventions every back end keeps:
//  - Row 0 of every target and texture is the top; viewport and rectangle y count from the top.
//  - Clip-space depth runs 0..1; pixel centres sit at integer room coordinates (the projection the
//    engine sends carries a half-pixel shift that the device takes back out).
//  - A clear covers the viewport only and ignores the colour, depth and stencil write masks.
//  - Pixels move as 32-bit words A<<24 | R<<16 | G<<8 | B (memory bytes B, G, R, A), rows top-first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HostWindow;

namespace gpu {

enum class DepthFormat : uint8_t { None, D24S8, D16 };
// BGRA8: 32-bit words A<<24 | R<<16 | G<<8 | B. BGRA4444: 16-bit words A<<12 | R<<8 | G<<4 | B.
// R16F, R32F: one float channel (missing channels read as 1), both uploaded as 32-bit floats.
// DXT5: block-compressed storage that takes 32-bit uploads.
enum class PixelFormat : uint8_t { BGRA8, BGRA4444, R16F, R32F, DXT5 };
// Bytes of one pixel in uploads of a format.
inline int BytesPerPixel(PixelFormat f) {
    return f == PixelFormat::BGRA4444 ? 2 : 4;
}
enum class Health : uint8_t { Ok, Lost, NeedsReset };
enum class FaultPoint : uint8_t { CreateDevice, Reset, CreateTexture, CreateStream, Count };
enum class VBlank : uint8_t { Unsupported, Inside, Outside };
enum class Transform : uint8_t { View, Projection, World };
enum class Combine : uint8_t { Modulate, TextureOnly };
enum class Primitive : uint8_t { PointList = 1, LineList, LineStrip, TriangleList, TriangleStrip, TriangleFan };

enum ClearFlags : uint32_t { ClearColour = 0x1, ClearDepth = 0x2, ClearStencil = 0x4 };

// Render state ids the device understands (others are accepted and ignored).
enum RenderState : uint32_t {
    RS_ZENABLE = 7, RS_FILLMODE = 8, RS_SHADEMODE = 9, RS_ZWRITEENABLE = 14, RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19, RS_DESTBLEND = 20, RS_CULLMODE = 22, RS_ZFUNC = 23, RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25, RS_ALPHABLENDENABLE = 27, RS_FOGENABLE = 28, RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35, RS_FOGSTART = 36, RS_FOGEND = 37, RS_FOGDENSITY = 38, RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52, RS_STENCILFAIL = 53, RS_STENCILZFAIL = 54, RS_STENCILPASS = 55, RS_STENCILFUNC = 56,
    RS_STENCILREF = 57, RS_STENCILMASK = 58, RS_STENCILWRITEMASK = 59,
    RS_LIGHTING = 137, RS_FOGVERTEXMODE = 140, RS_NORMALIZENORMALS = 143, RS_COLORWRITEENABLE = 168,
};
// Texture units 0..8; unit 8 has a fixed sampler (linear, wrap) that sampler states do not reach.
constexpr int kTextureUnits = 9;
enum SamplerState : uint32_t { SS_ADDRESSU = 1, SS_ADDRESSV = 2, SS_MAGFILTER = 5, SS_MINFILTER = 6 };

struct DeviceSettings {
    int width = 0, height = 0;
    bool fullscreen = false;
    int swapInterval = 0;
    int samples = 0;                          // 0, 2, 4, 8 or 16; unsupported counts fall back to 0
    DepthFormat depth = DepthFormat::D24S8;
    bool flipModel = false;                   // accepted, no effect
    bool softwareVertexProcessing = false;    // accepted, no effect
};

struct Caps {
    int maxTextureWidth = 0, maxTextureHeight = 0;
    int maxColourTargets = 1;
    uint32_t sampleCountMask = 0;   // bit value n set when n samples are offered (2, 4, 8, 16)
    bool programmable = true;
    bool dxt = false;
    bool clipControl = false;       // lower-level detail: orientation through clip control
    bool fogTable = true;           // per-pixel fog from depth
    bool fogVertex = true;          // fog computed per vertex
};

struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0, refreshRate = 0;
};

struct Adapter {
    std::string description;   // the renderer's name
    std::string deviceName;    // the display's name
    int x = 0, y = 0;          // the display's place on the desktop
    DisplayMode current;
    bool interlaced = false;
    std::vector<DisplayMode> modes;
};

struct TextureSpec {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::BGRA8;
    bool colourTarget = false;
    int samples = 0;
};

struct Texture {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::BGRA8;
    bool colourTarget = false;
    int samples = 0;
    virtual ~Texture() = default;
};

// Vertex memory the device draws from. Discard maps give fresh storage (earlier draws keep what
// they read); no-overwrite maps promise not to touch bytes a pending draw reads.
enum class MapMode : uint8_t { Plain, Discard, NoOverwrite };
struct VertexStream {
    size_t bytes = 0;
    bool dynamic = false;
    bool mapped = false;
    std::vector<uint8_t> memory;   // what the next draw sends
    virtual ~VertexStream() = default;
};

struct DepthBuffer {
    int width = 0, height = 0;
    DepthFormat format = DepthFormat::D24S8;
    int samples = 0;
    virtual ~DepthBuffer() = default;
};

// Vertex declaration types and usages in the engine's numbering.
enum VertexType : uint8_t { VT_FLOAT1 = 0, VT_FLOAT2, VT_FLOAT3, VT_FLOAT4, VT_COLOUR, VT_UBYTE4 };
enum VertexUsage : uint8_t {
    VU_POSITION = 0, VU_BLENDWEIGHT, VU_BLENDINDICES, VU_NORMAL, VU_PSIZE, VU_TEXCOORD, VU_TANGENT,
    VU_BINORMAL, VU_TESSFACTOR, VU_POSITIONT, VU_COLOUR, VU_FOG, VU_DEPTH, VU_SAMPLE
};
struct VertexElement {
    uint16_t offset = 0;
    uint8_t type = VT_FLOAT3;
    uint8_t usage = VU_POSITION;
    uint8_t usageIndex = 0;
};
struct VertexLayout {
    static constexpr int MaxElements = 16;
    VertexElement elements[MaxElements];
    int count = 0;
    int stride = 0;         // bytes of one vertex as the elements describe it
    bool pretransformed = false;
};
// The layout of flexible vertex flags; false for flags it cannot describe.
bool LayoutFromFlags(uint32_t fvf, VertexLayout* out);

// Programs of the game's own: a vertex and a fragment source written against the shader interface
// (ShaderInterface.h), compiled and linked by the device.
enum class UniformKind : uint8_t { Float, Int, Bool, Sampler };
struct UniformInfo {
    std::string name;       // arrays without their "[0]"
    UniformKind kind = UniformKind::Float;
    int columns = 1;        // components per vector
    int rows = 1;           // vectors per element (matrix columns)
    int elements = 1;       // array length, 1 for plain uniforms
    int registers = 1;      // elements × rows
    int unit = -1;          // samplers: the texture unit the program reads
    int slot = -1;          // the back end's handle
};
struct ProgramSource {
    std::string vertex, fragment;
    bool es = false;                       // GLSL ES 1.00 sources
    std::vector<std::string> attributes;   // bound to the interface's locations before linking
};
struct ProgramError {
    int stage = 0;          // 0 vertex, 1 fragment (a link failure counts as fragment)
    std::string log;
};
struct Program {
    std::vector<UniformInfo> uniforms;   // each once, the engine's own additions left out
    virtual ~Program() = default;
};

// The fixed pipeline's lighting: per vertex, in world space, for layouts with normals while
// RS_LIGHTING is on. colour = clamp(ambient + diffuse × Σ light colour × max(0, N·L) × attenuation),
// alpha = the vertex's. Normals go through the world matrix without renormalising.
struct FixedLight {
    int type = 0;               // 0 directional, 1 point
    bool enabled = false;
    float colour[3] = {};       // red, green, blue in 0..1
    float direction[3] = {};    // directional: where the light travels (L = −direction)
    float position[3] = {};     // point: nothing reaches beyond the range
    float range = 0;
    float attenuation1 = 0;     // point: attenuation 1 / (1 + attenuation1 · distance)
};
struct FixedLights {
    static constexpr int Count = 8;
    uint32_t ambient = 0;       // A<<24 | R<<16 | G<<8 | B
    FixedLight lights[Count];
};

struct FrameStats {
    uint32_t drawCalls = 0, textureSwitches = 0, programSwitches = 0, stateSends = 0;
    uint32_t verticesSubmitted = 0;
    uint64_t bytesUploaded = 0;
};

class Device {
public:
    virtual ~Device() = default;

    virtual const Caps& caps() const = 0;
    virtual Health health() const = 0;
    // Rebuilds the back buffer, swap interval and full screen for new settings; false leaves the
    // device as it was (a lost device stays lost).
    virtual bool reconfigure(const DeviceSettings& settings) = 0;
    virtual const DeviceSettings& settings() const = 0;

    virtual void beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual bool present() = 0;
    virtual VBlank verticalBlankStatus() = 0;

    virtual Texture* backBuffer() = 0;
    virtual DepthBuffer* backBufferDepth() = 0;    // null without an automatic depth buffer
    virtual Texture* createTexture(const TextureSpec& spec) = 0;
    virtual DepthBuffer* createDepthBuffer(int width, int height, DepthFormat format, int samples) = 0;
    virtual void destroy(Texture* texture) = 0;
    virtual void destroy(DepthBuffer* depth) = 0;
    virtual void setColourTarget(int slot, Texture* target) = 0;   // slot 0..3
    virtual void setDepthTarget(DepthBuffer* depth) = 0;
    virtual Texture* colourTarget(int slot) const = 0;
    virtual DepthBuffer* depthTarget() const = 0;

    virtual void setViewport(int x, int y, int width, int height, float zMin, float zMax) = 0;
    virtual void clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) = 0;

    virtual void setRenderState(uint32_t state, uint32_t value) = 0;
    virtual void setSamplerState(int unit, uint32_t state, uint32_t value) = 0;
    virtual void setStageCombine(Combine combine) = 0;
    virtual void setTransform(Transform which, const float matrix[16]) = 0;   // rows, row vectors
    // The fixed pipeline's ambient colour and lights; kept until the next call.
    virtual void setLights(const FixedLights& lights) = 0;

    virtual void bindTexture(int unit, Texture* texture) = 0;   // unit 0..8
    // Copies a multisampled target's drawing storage into its texture (nothing for others).
    virtual void resolve(Texture* texture) = 0;
    // Writes a rectangle of pixels in the texture's format (BytesPerPixel; 32-bit words for DXT5);
    // rowBytes apart in the source.
    virtual bool upload(Texture* texture, int x, int y, int width, int height, const void* src, int rowBytes) = 0;
    // Reads a rectangle of a texture or target into width × height words, rows top-first.
    virtual bool download(Texture* texture, int x, int y, int width, int height, uint32_t* dst) = 0;
    // A 1:1 copy between textures or targets that no pipeline state affects.
    virtual bool copy(Texture* dst, int dx, int dy, Texture* src, int sx, int sy, int width, int height) = 0;

    // Layouts live as long as the device.
    virtual const VertexLayout* layoutFromFlags(uint32_t fvf) = 0;
    virtual const VertexLayout* createLayout(const VertexElement* elements, int count) = 0;
    virtual void drawInline(Primitive kind, const VertexLayout* layout, const void* data, int stride, int count) = 0;

    // Vertex streams: null when the stream cannot be made.
    virtual VertexStream* createStream(size_t bytes, bool dynamic) = 0;
    virtual void destroy(VertexStream* stream) = 0;
    // Memory for bytes [offset, offset + length) of the stream until unmap; null when out of range.
    virtual void* map(VertexStream* stream, size_t offset, size_t length, MapMode mode) = 0;
    virtual void unmap(VertexStream* stream) = 0;
    virtual void drawStream(Primitive kind, const VertexLayout* layout, VertexStream* stream, size_t offset,
                            int stride, int count) = 0;

    // Programs: null with the failing stage and the compiler's log in *error. Programs live until
    // destroyed or the device goes.
    virtual Program* compileProgram(const ProgramSource& source, ProgramError* error) = 0;
    virtual void destroy(Program* program) = 0;
    // The program later draws use; null goes back to the fixed pipeline.
    virtual void useProgram(Program* program) = 0;
    virtual Program* currentProgram() const = 0;
    // Writes `count` registers of four values (zero-padded) to a uniform of the program; the first
    // `columns` values of each register are used, whole elements at most. Values stay with the
    // program.
    virtual void setUniformFloats(Program* program, int uniform, const float* registers, int count) = 0;
    virtual void setUniformInts(Program* program, int uniform, const int32_t* registers, int count) = 0;
    virtual void setUniformBools(Program* program, int uniform, const int32_t* registers, int count) = 0;

    virtual FrameStats frameStats() const = 0;

    // What the window shows after the last present, rows top-first (false without a window).
    virtual bool readWindow(int x, int y, int width, int height, uint32_t* dst) = 0;

    // Test hooks.
    // The stencil values of a rectangle of the current targets' depth-stencil buffer, one word per
    // pixel, rows top-first; false where the device keeps no stencil it can read.
    virtual bool readStencil(int x, int y, int width, int height, uint32_t* dst) {
        (void)x, (void)y, (void)width, (void)height, (void)dst;
        return false;
    }
    virtual void injectLoss(Health state) = 0;
    virtual void overrideCaps(const Caps& caps) = 0;
};

// The interface object that exists before a device: it knows the adapters and makes devices.
class Driver {
public:
    virtual ~Driver() = default;
    virtual std::vector<Adapter> adapters() = 0;
    // One device at a time; null with the reason in *error.
    virtual std::unique_ptr<Device> createDevice(const DeviceSettings& settings, std::string* error) = 0;
};

// An OpenGL context on the window. useClipControl false forces the orientation fallback that
// contexts without clip control take.
std::unique_ptr<Driver> OpenGlDriver(HostWindow& window, std::string* error, bool useClipControl = true);
std::unique_ptr<Driver> OpenRecordingDriver();

// Injected faults: the next `count` operations of that kind fail, on any device.
void FailNext(FaultPoint point, int count = 1);
void ClearFaults();
bool TakeFault(FaultPoint point);

}  // namespace gpu
