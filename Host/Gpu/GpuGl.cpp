// The OpenGL back end. Every target, the back buffer included, is a framebuffer object whose memory
// row 0 is the top; present blits the back buffer upside down into the window. With clip control
// the upper-left origin and 0..1 depth come from GL itself; without it the vertex program flips y,
// maps depth and the front face is swapped.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>

#include "Host/Gpu/GlFunctions.h"
#include "Host/Gpu/GpuCommon.h"
#include "Host/Gpu/ShaderInterface.h"
#include "Host/Window/HostWindow.h"

namespace gpu {

namespace {

// A float written to an integer uniform: truncated and held to the int range (NaN gives 0).
int32_t FloatToUniformInt(float f) {
    // NaN is the only value that is not equal to itself.
    if (!(f == f)) return 0;
    // 2^31 itself is out of range, hence >=. -2^31 is exactly INT32_MIN, so it is clamped to the
    // same value.
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Vertex stage of the device's own fixed-function program. A pretransformed vertex goes from
// screen pixels to clip space inside the viewport and is scaled by 1/w, so the perspective divide
// restores its screen position. Other vertices go through world-view then projection, with fog
// depth picked by u_fogSource: 1 is clip z/w, 2 clip w, 3 eye z, 4 eye distance. Lighting adds
// diffuse terms per light: type 0 is directional, other types are positional with a range cut-off
// and linear attenuation.
const char* kVertexProgram = R"(#version 330 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_colour;
layout(location = 3) in vec3 a_normal;
layout(location = 4) in vec4 a_texcoord;
uniform mat4 u_world;
uniform mat4 u_worldView;
uniform mat4 u_projection;
uniform vec2 u_fixup;
uniform vec4 u_viewport;
uniform int u_pretransformed;
uniform int u_flipY;
uniform int u_fogSource;
uniform int u_lighting;
uniform vec3 u_ambient;
uniform int u_lightType[8];
uniform vec3 u_lightColour[8];     // zero for a light that is off
uniform vec3 u_lightDirection[8];
uniform vec4 u_lightPosRange[8];
uniform float u_lightAttenuation[8];
out vec4 v_colour;
flat out vec4 v_flatColour;
out vec2 v_texcoord;
out float v_fogDepth;
void main() {
    vec4 clip;
    float fogDepth = 0.0;
    if (u_pretransformed != 0) {
        // Screen coordinates with pixel centres on integers. Edges through pixel centres go to
        // the top-left pixel, as in the top-left rule: the shift of 1/64 pixel settles the tie.
        float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;
        vec2 p = a_position.xy + vec2(0.5 - 1.0 / 64.0) - u_viewport.xy;
        vec2 ndc = vec2(p.x / u_viewport.z * 2.0 - 1.0, 1.0 - p.y / u_viewport.w * 2.0);
        clip = vec4(ndc * w, a_position.z * w, w);
        fogDepth = a_position.z;
    } else {
        vec4 eye = u_worldView * vec4(a_position.xyz, 1.0);
        clip = u_projection * eye;
        if (u_fogSource == 1) fogDepth = clip.z / clip.w;
        else if (u_fogSource == 2) fogDepth = clip.w;
        else if (u_fogSource == 3) fogDepth = eye.z;
        else if (u_fogSource == 4) fogDepth = length(eye.xyz);
        clip.xy += u_fixup * clip.w;
    }
    if (u_flipY != 0) {
        clip.y = -clip.y;
        clip.z = 2.0 * clip.z - clip.w;
    }
    gl_Position = clip;
    vec4 colour = a_colour;
    if (u_lighting != 0 && u_pretransformed == 0) {
        // Per vertex in world space; the normal is not renormalised after the world matrix.
        vec3 p = (u_world * vec4(a_position.xyz, 1.0)).xyz;
        vec3 n = mat3(u_world) * a_normal;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 8; ++i) {
            vec3 l;
            float att = 1.0;
            if (u_lightType[i] == 0) {
                l = -u_lightDirection[i];
            } else {
                vec3 d = u_lightPosRange[i].xyz - p;
                float dist = length(d);
                if (dist > u_lightPosRange[i].w) continue;
                l = dist > 0.0 ? d / dist : vec3(0.0);
                att = 1.0 / (1.0 + u_lightAttenuation[i] * dist);
            }
            sum += u_lightColour[i] * max(0.0, dot(n, l)) * att;
        }
        colour = vec4(clamp(u_ambient + a_colour.rgb * sum, 0.0, 1.0), a_colour.a);
    }
    v_colour = colour;
    v_flatColour = colour;
    v_texcoord = a_texcoord.xy;
    v_fogDepth = fogDepth;
}
)";

// The fixed pipeline's alpha-test comparison, shared by our own program and the game's programs:
// function f (1 never ... 7 greater-or-equal, else always) of the alpha byte a against r.
#define ZK_GLSL_ALPHA_TEST \
    "bool qv_HostPasses(int f, int a, int r) {\n" \
    "    if (f == 1) return false;\n" \
    "    if (f == 2) return a < r;\n" \
    "    if (f == 3) return a == r;\n" \
    "    if (f == 4) return a <= r;\n" \
    "    if (f == 5) return a > r;\n" \
    "    if (f == 6) return a != r;\n" \
    "    if (f == 7) return a >= r;\n" \
    "    return true;\n" \
    "}\n"

// Fragment stage: it takes the flat or smooth colour, multiplies it by unit 0's texture unless
// only the texture is wanted, runs the alpha test on the rounded byte, then applies fog. u_fog
// holds start, end and density; mode 3 is linear, 1 exponential, any other nonzero mode
// exponential squared. Linear fog from 10 to 50 at depth 20 gives f = 30/40 = 0.75, so three
// quarters of the surface colour. When start equals end, fog is a step at the end.
const char* kFragmentProgram = R"(#version 330 core
in vec4 v_colour;
flat in vec4 v_flatColour;
in vec2 v_texcoord;
in float v_fogDepth;
uniform sampler2D u_texture;
uniform int u_textured;
uniform int u_textureOnly;
uniform int u_flat;
uniform int u_alphaFunc;
uniform int u_alphaRef;
uniform int u_fogMode;
uniform vec4 u_fogColour;
uniform vec3 u_fog;
out vec4 o_colour;
)" ZK_GLSL_ALPHA_TEST R"(void main() {
    vec4 diffuse = u_flat != 0 ? v_flatColour : v_colour;
    vec4 t = u_textured != 0 ? texture(u_texture, v_texcoord) : vec4(1.0);
    vec4 c = u_textureOnly != 0 ? t : t * diffuse;
    if (!qv_HostPasses(u_alphaFunc, int(floor(c.a * 255.0 + 0.5)), u_alphaRef)) discard;
    if (u_fogMode != 0) {
        float f;
        if (u_fogMode == 3) f = u_fog.y != u_fog.x ? (u_fog.y - v_fogDepth) / (u_fog.y - u_fog.x)
                                                   : (v_fogDepth < u_fog.y ? 1.0 : 0.0);
        else if (u_fogMode == 1) f = exp(-u_fog.z * v_fogDepth);
        else { float k = u_fog.z * v_fogDepth; f = exp(-k * k); }
        c.rgb = mix(u_fogColour.rgb, c.rgb, clamp(f, 0.0, 1.0));
    }
    o_colour = c;
}
)";

// Sampling, uploads and reads all use tex. When samples > 1, drawing goes to msColour and msDirty
// records that tex is behind until Resolve copies the drawing across.
struct GlTexture : Texture {
    GLuint tex = 0;
    GLuint msColour = 0;    // multisampled storage that drawing goes to, resolved into tex
    bool msDirty = false;
};

// Depth or depth-stencil storage kept only as a renderbuffer, so it can be attached to a
// framebuffer but not sampled.
struct GlDepth : DepthBuffer {
    GLuint rb = 0;
};

// A game program: the locations of the four host uniforms its appended main reads (-1 when the
// linker dropped one), plus the uniform list kept in the base Program.
struct GlProgram : Program {
    GLuint id = 0;
    GLint fixup = -1, flipY = -1, alphaFunc = -1, alphaRef = -1;
    // What the device's own uniforms of this program hold, to write only changes.
    float sentFixup[2] = {-1e30f, -1e30f};
    // The -1 and -1e30 starting values stand for "nothing sent yet", so the first draw with this
    // program writes each host uniform.
    int sentFlipY = -1, sentAlphaFunc = -1, sentAlphaRef = -1;
};

// Reinterprets a render-state word's bits as a float; fog start, end and density are stored this
// way.
float AsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Row-major 4x4 product out = a * b. out is written while a and b are still being read, so it must
// not alias either of them.
void Multiply(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = s;
        }
}

// Uploads and new textures bind here, above the nine units drawing uses.
constexpr int kScratchUnit = kTextureUnits;

struct GlFormat {
    GLenum internal, format, type;
};
// GL storage per pixel format. The client format stays BGRA, so 32-bit BGRA uploads go in without
// a swizzle.
GlFormat FormatOf(PixelFormat f) {
    switch (f) {
    case PixelFormat::BGRA4444: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case PixelFormat::R16F: return {GL_R16F, GL_RED, GL_FLOAT};
    case PixelFormat::R32F: return {GL_R32F, GL_RED, GL_FLOAT};
    // Compressed storage is kept uncompressed here: uploads stay exact and targets stay readable.
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    }
}

// Formats that hold only a red channel; their missing channels are swizzled to 1.
bool SingleChannel(PixelFormat f) { return f == PixelFormat::R16F || f == PixelFormat::R32F; }

// Stencil-op settings 2 to 8 map to GL operations; 1 and any value out of range keep the stored
// value.
GLenum StencilOp(uint32_t v) {
    switch (v) {
    case 2: return GL_ZERO;
    case 3: return GL_REPLACE;
    case 4: return GL_INCR;
    case 5: return GL_DECR;
    case 6: return GL_INVERT;
    case 7: return GL_INCR_WRAP;
    case 8: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Maps a blend-factor setting to GL. Settings 12 and 13 only reach here as a destination factor,
// because UpdateBlend handles them itself as a source. Unknown values become GL_ONE.
GLenum BlendFactor(uint32_t v) {
    switch (v) {
    case 1: return GL_ZERO;
    case 2: return GL_ONE;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_SRC_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_ALPHA;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_DST_COLOR;
    case 10: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    case 12: return GL_SRC_ALPHA;
    case 13: return GL_ONE_MINUS_SRC_ALPHA;
    case 14: return GL_CONSTANT_COLOR;
    case 15: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 16: return GL_SRC1_COLOR;
    case 17: return GL_ONE_MINUS_SRC1_COLOR;
    default: return GL_ONE;
    }
}

// Attribute slot for a vertex element, matching the layout() locations of the fixed vertex stage.
// Position and pretransformed position share slot 0, colours take 1-2, the normal 3, texture sets
// 4-11 and the rest 12-15. A return of -1 drops the element from the draw. The slot is also a bit
// in drawInline's 16-bit enabled mask.
int AttributeLocation(const VertexElement& e) {
    switch (e.usage) {
    case VU_POSITION:
    case VU_POSITIONT: return e.usageIndex == 0 ? 0 : -1;
    case VU_COLOUR: return e.usageIndex < 2 ? 1 + e.usageIndex : -1;
    case VU_NORMAL: return e.usageIndex == 0 ? 3 : -1;
    case VU_TEXCOORD: return e.usageIndex < 8 ? 4 + e.usageIndex : -1;
    case VU_BLENDWEIGHT: return 12;
    case VU_BLENDINDICES: return 13;
    case VU_TANGENT: return 14;
    case VU_BINORMAL: return 15;
    default: return -1;
    }
}

class GlDriver;

// Keeps the targets, textures, programs and a mirror of render states. Every draw goes through
// drawInline, which appends vertices to one streaming buffer and then uses either the fixed
// program or the game's. m_targetDirty means the GL framebuffer binding may no longer match
// m_colour and m_depth: many helpers rebind framebuffers for their own blits and set it, and
// BindDrawTarget restores the binding before a draw or clear.
class GlDevice final : public DeviceBase {
public:
    GlDevice(GlDriver& driver, const DeviceSettings& settings);
    ~GlDevice() override;
    bool Init(std::string* error);

    bool reconfigure(const DeviceSettings& settings) override;
    void beginFrame() override;
    void endFrame() override;
    bool present() override;
    VBlank verticalBlankStatus() override { return VBlank::Unsupported; }
    Texture* backBuffer() override { return m_back; }
    DepthBuffer* backBufferDepth() override { return m_backDepth; }
    Texture* createTexture(const TextureSpec& spec) override;
    DepthBuffer* createDepthBuffer(int width, int height, DepthFormat format, int samples) override;
    using DeviceBase::destroy;
    void destroy(Texture* texture) override;
    void destroy(DepthBuffer* depth) override;
    void setColourTarget(int slot, Texture* target) override;
    void setDepthTarget(DepthBuffer* depth) override;
    Texture* colourTarget(int slot) const override { return slot >= 0 && slot < 4 ? m_colour[slot] : nullptr; }
    DepthBuffer* depthTarget() const override { return m_depth; }
    void setViewport(int x, int y, int width, int height, float zMin, float zMax) override;
    void clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) override;
    void setRenderState(uint32_t state, uint32_t value) override;
    void setSamplerState(int unit, uint32_t state, uint32_t value) override;
    void setStageCombine(Combine combine) override;
    void setTransform(Transform which, const float matrix[16]) override;
    void setLights(const FixedLights& lights) override;
    void bindTexture(int unit, Texture* texture) override;
    void resolve(Texture* texture) override;
    bool upload(Texture* texture, int x, int y, int width, int height, const void* src, int rowBytes) override;
    bool download(Texture* texture, int x, int y, int width, int height, uint32_t* dst) override;
    bool copy(Texture* dst, int dx, int dy, Texture* src, int sx, int sy, int width, int height) override;
    void drawInline(Primitive kind, const VertexLayout* layout, const void* data, int stride, int count) override;
    bool readWindow(int x, int y, int width, int height, uint32_t* dst) override;
    bool readStencil(int x, int y, int width, int height, uint32_t* dst) override;
    Program* compileProgram(const ProgramSource& source, ProgramError* error) override;
    void destroy(Program* program) override;
    void useProgram(Program* program) override;
    Program* currentProgram() const override { return m_user; }
    void setUniformFloats(Program* program, int uniform, const float* registers, int count) override {
        WriteUniform(program, uniform, registers, nullptr, count);
    }
    // Int and bool registers take the same path; the uniform's recorded kind decides which GL call
    // is made.
    void setUniformInts(Program* program, int uniform, const int32_t* registers, int count) override {
        WriteUniform(program, uniform, nullptr, registers, count);
    }
    void setUniformBools(Program* program, int uniform, const int32_t* registers, int count) override {
        WriteUniform(program, uniform, nullptr, registers, count);
    }

private:
    // A cached framebuffer, keyed by the four colour target pointers followed by the depth
    // pointer.
    struct FboEntry {
        const void* key[5];
        GLuint fbo;
    };

    GlTexture* NewColourTexture(int width, int height, int samples, PixelFormat format = PixelFormat::BGRA8);
    GlDepth* NewDepth(int width, int height, DepthFormat format, int samples);
    void DeleteTexture(GlTexture* t);
    void DeleteDepth(GlDepth* d);
    bool MakeBackBuffer();
    void ReleaseBackBuffer();
    void Forget(const void* object);
    bool BindDrawTarget();
    void AttachRead(GlTexture* t);
    void Resolve(GlTexture* t);
    void MarkDrawn();
    void MirrorToDrawingStorage(GlTexture* t, int x, int y, int width, int height);
    void ApplyState(uint32_t state);
    void UpdateBlend();
    void UpdateCull();
    void UpdateAlphaTest();
    void UpdateFog();
    void UpdateMatrices();
    // The fixed pipeline's uniforms go to its program, whichever program draws next.
    GlFunctions& Fx() {
        // Binding the fixed program makes the following Uniform call land there even while a game
        // program is in use. Draws rebind through BindProgram, which compares against m_glBound.
        BindProgram(m_program);
        return gl;
    }
    void Uniform(GLint loc, int v) { Fx().Uniform1i(loc, v); }
    // Skips the GL call when the id is already in use. This only holds while every program change
    // goes through here, so m_glBound stays accurate.
    void BindProgram(GLuint id) {
        if (m_glBound == id) return;
        gl.UseProgram(id);
        m_glBound = id;
    }
    void SyncHostUniforms(GlProgram* p);
    void WriteUniform(Program* program, int index, const float* f, const int32_t* i, int count);

    GlDriver& m_driver;
    GlFunctions& gl;
    HostWindow& m_window;
    // Copied from the driver once. It chooses between GL's clip control and the shader's y flip
    // for the device's whole life.
    bool m_clipControl;

    GlTexture* m_back = nullptr;
    GlDepth* m_backDepth = nullptr;
    // Textures and depth buffers made through the interface, deleted with the device; the back
    // buffer's own objects are held separately.
    std::vector<GlTexture*> m_textures;
    std::vector<GlDepth*> m_depths;
    // Current colour targets; after MakeBackBuffer, slot 0 holds the back buffer and the others
    // are empty.
    Texture* m_colour[4] = {};
    DepthBuffer* m_depth = nullptr;
    // Framebuffers built by BindDrawTarget, searched by key and capped at 32 entries.
    std::vector<FboEntry> m_fbos;
    bool m_targetDirty = true;
    // Two spare framebuffers that new-texture clears, resolves, copies and reads attach their own
    // images to.
    GLuint m_readFbo = 0, m_drawFbo = 0;

    // The fixed program, the vertex array object and the single streaming vertex buffer every draw
    // uses.
    GLuint m_program = 0, m_vao = 0, m_vbo = 0;
    GLuint m_glBound = 0;              // the program GL has in use
    GlProgram* m_user = nullptr;       // the game's program draws use, null for the fixed one
    std::vector<GlProgram*> m_programs;
    std::vector<float> m_scratchF;
    std::vector<int32_t> m_scratchI;
    float m_fixup[2] = {0, 0};
    // Size of the streaming buffer and the 16-byte-aligned position where the next draw's vertices
    // go.
    size_t m_vboSize = 0, m_vboOffset = 0;
    // Bit n is set when attribute array n is enabled in the vertex array object.
    uint32_t m_enabledAttribs = 0;
    GLuint m_samplers[kTextureUnits] = {};
    // Texture per unit as last bound, so repeated binds are skipped and draws can resolve each
    // bound texture.
    Texture* m_bound[kTextureUnits] = {};
    int m_vp[4] = {};
    // Last value of each render state below 256. It is read back whenever GL masks must be
    // restored after a blit or clear.
    uint32_t m_rs[256] = {};
    // Row-major world, view and projection matrices, set to identity by the constructor.
    float m_world[16], m_view[16], m_proj[16];
    Combine m_combine = Combine::Modulate;
    bool m_windowDoubleBuffered = false;
    bool m_pretransformed = false;
    bool m_lit = false;                // the lighting path is on in the fixed program

    // Uniform locations in the fixed program, looked up once by Init.
    struct {
        GLint world, lighting, ambient, lightType, lightColour, lightDirection, lightPosRange, lightAttenuation;
        GLint worldView, projection, fixup, viewport, pretransformed, flipY, fogSource;
        GLint textured, textureOnly, flat, alphaFunc, alphaRef, fogMode, fogColour, fog;
    } u{};
};

// Owns the SDL GL context and the loaded entry points. Devices hold references to both, so they
// must not outlive the driver.
class GlDriver final : public Driver {
public:
    GlDriver(HostWindow& window, bool clipControl) : m_window(window), m_wantClipControl(clipControl) {}
    ~GlDriver() override {
        if (m_context) SDL_GL_DeleteContext(m_context);
    }

    // Creates the context, loads entry points and records what is supported; error must not be
    // null. Clip control needs the request, the loaded entry point, and either GL 4.5 or the ARB
    // extension.
    bool Open(std::string* error) {
        m_context = SDL_GL_CreateContext(m_window.sdl());
        if (!m_context) {
            *error = SDL_GetError();
            return false;
        }
        const char* missing = nullptr;
        if (!gl.Load(&missing)) {
            *error = std::string("missing OpenGL entry point ") + missing;
            return false;
        }
        // If a context cannot answer these queries, the values stay 0 and fail the 3.3 check
        // below.
        GLint major = 0, minor = 0;
        gl.GetIntegerv(GL_MAJOR_VERSION, &major);
        gl.GetIntegerv(GL_MINOR_VERSION, &minor);
        if (major < 3 || (major == 3 && minor < 3)) {
            *error = "OpenGL 3.3 is not available";
            return false;
        }
        clipControl = m_wantClipControl && gl.ClipControl &&
                      (major > 4 || (major == 4 && minor >= 5) || HasExtension("GL_ARB_clip_control"));
        dxt = HasExtension("GL_EXT_texture_compression_s3tc");
        const char* renderer = reinterpret_cast<const char*>(gl.GetString(GL_RENDERER));
        rendererName = renderer ? renderer : "";
        return true;
    }

    // Walks the indexed extension list, since core profiles do not provide the single extension
    // string.
    bool HasExtension(const char* name) {
        GLint n = 0;
        gl.GetIntegerv(GL_NUM_EXTENSIONS, &n);
        for (GLint i = 0; i < n; ++i) {
            const char* e = reinterpret_cast<const char*>(gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (e && std::strcmp(e, name) == 0) return true;
        }
        return false;
    }

    // One adapter per host display, each with the GL renderer name as its description.
    std::vector<Adapter> adapters() override {
        std::vector<Adapter> out;
        for (const HostDisplay& d : HostWindow::displays()) {
            Adapter a;
            a.description = rendererName;
            a.deviceName = d.name;
            a.x = d.x;
            a.y = d.y;
            a.current = DisplayMode{d.current.width, d.current.height, d.current.bitsPerPixel, d.current.refreshRate};
            for (const HostDisplayMode& m : d.modes)
                a.modes.push_back(DisplayMode{m.width, m.height, m.bitsPerPixel, m.refreshRate});
            out.push_back(std::move(a));
        }
        return out;
    }

    // An armed CreateDevice fault fails before any GL work. If Init fails, the device is destroyed
    // and its message passed on.
    std::unique_ptr<Device> createDevice(const DeviceSettings& settings, std::string* error) override {
        if (TakeFault(FaultPoint::CreateDevice)) {
            if (error) *error = "injected device creation failure";
            return nullptr;
        }
        auto device = std::make_unique<GlDevice>(*this, settings);
        std::string why;
        if (!device->Init(&why)) {
            if (error) *error = why;
            return nullptr;
        }
        return device;
    }

    HostWindow& m_window;
    bool m_wantClipControl;
    SDL_GLContext m_context = nullptr;
    GlFunctions gl;
    bool clipControl = false;
    bool dxt = false;
    std::string rendererName;
};

GlDevice::GlDevice(GlDriver& driver, const DeviceSettings& settings)
    : m_driver(driver), gl(driver.gl), m_window(driver.m_window), m_clipControl(driver.clipControl) {
    m_settings = settings;
    std::memcpy(m_world, kIdentity, sizeof m_world);
    std::memcpy(m_view, kIdentity, sizeof m_view);
    std::memcpy(m_proj, kIdentity, sizeof m_proj);
}

// Compiles one stage. On failure, up to 2047 characters of the log go to *error, the shader is
// deleted and 0 is returned.
GLuint Compile(GlFunctions& gl, GLenum kind, const char* text, std::string* error) {
    GLuint s = gl.CreateShader(kind);
    gl.ShaderSource(s, 1, &text, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        *error = log;
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// Links a program from two compiled stages (consumed either way), binding each named attribute to
// its fixed location first; 0 with the linker's log on failure.
GLuint Link(GlFunctions& gl, GLuint vs, GLuint fs, const std::vector<std::string>& attributes, std::string* error) {
    GLuint id = gl.CreateProgram();
    gl.AttachShader(id, vs);
    gl.AttachShader(id, fs);
    for (const std::string& a : attributes) {
        // Bindings only take effect at the next link, so they must come before LinkProgram. Names
        // with no known location keep whatever the linker assigns.
        int location = shader::AttributeLocation(a.c_str());
        if (location >= 0) gl.BindAttribLocation(id, static_cast<GLuint>(location), a.c_str());
    }
    gl.LinkProgram(id);
    // Deleting an attached shader only marks it; it is freed together with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {};
        gl.GetProgramInfoLog(id, sizeof log, nullptr, log);
        *error = log;
        gl.DeleteProgram(id);
        return 0;
    }
    return id;
}

// Fills the capabilities from GL limits, builds the fixed program, vertex buffer, spare
// framebuffers and samplers, and makes the back buffer. It then pushes every default render state
// through ApplyState so GL matches m_rs.
bool GlDevice::Init(std::string* error) {
    GLint v = 0;
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = v;
    GLint drawBuffers = 1, attachments = 1;
    gl.GetIntegerv(GL_MAX_DRAW_BUFFERS, &drawBuffers);
    gl.GetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
    // Colour targets are held to 1..4: 8 draw buffers and 8 attachments give 4.
    m_caps.maxColourTargets = std::max(1, std::min({4, static_cast<int>(drawBuffers), static_cast<int>(attachments)}));
    GLint samples = 0;
    gl.GetIntegerv(GL_MAX_SAMPLES, &samples);
    m_caps.sampleCountMask = 0;
    // Bit n of the mask means n samples are offered; GL_MAX_SAMPLES of 8 gives 2|4|8 = 14.
    for (int n = 2; n <= 16; n *= 2)
        if (n <= samples) m_caps.sampleCountMask |= static_cast<uint32_t>(n);
    m_caps.programmable = true;
    m_caps.dxt = m_driver.dxt;
    m_caps.clipControl = m_clipControl;
    GLint doubleBuffered = 0;
    gl.GetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    m_windowDoubleBuffered = doubleBuffered != 0;

    GLuint vs = Compile(gl, GL_VERTEX_SHADER, kVertexProgram, error);
    if (!vs) return false;
    GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, kFragmentProgram, error);
    if (!fs) {
        gl.DeleteShader(vs);
        return false;
    }
    m_program = Link(gl, vs, fs, {}, error);
    if (!m_program) return false;
    // Uniform writes go to the bound program, so the fixed program is bound before any of them.
    BindProgram(m_program);
    auto loc = [&](const char* n) { return gl.GetUniformLocation(m_program, n); };
    u.world = loc("u_world");
    u.lighting = loc("u_lighting");
    u.ambient = loc("u_ambient");
    u.lightType = loc("u_lightType");
    u.lightColour = loc("u_lightColour");
    u.lightDirection = loc("u_lightDirection");
    u.lightPosRange = loc("u_lightPosRange");
    u.lightAttenuation = loc("u_lightAttenuation");
    u.worldView = loc("u_worldView");
    u.projection = loc("u_projection");
    u.fixup = loc("u_fixup");
    u.viewport = loc("u_viewport");
    u.pretransformed = loc("u_pretransformed");
    u.flipY = loc("u_flipY");
    u.fogSource = loc("u_fogSource");
    u.textured = loc("u_textured");
    u.textureOnly = loc("u_textureOnly");
    u.flat = loc("u_flat");
    u.alphaFunc = loc("u_alphaFunc");
    u.alphaRef = loc("u_alphaRef");
    u.fogMode = loc("u_fogMode");
    u.fogColour = loc("u_fogColour");
    u.fog = loc("u_fog");
    // The fixed program samples texture unit 0.
    gl.Uniform1i(loc("u_texture"), 0);
    // Without clip control, the vertex stage flips y and remaps depth itself.
    Uniform(u.flipY, m_clipControl ? 0 : 1);

    if (m_clipControl) gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // Flat-shaded primitives take the colour of their first vertex.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Constant-colour blend factors see opaque white.
    gl.BlendColor(1, 1, 1, 1);
    gl.BlendEquation(GL_FUNC_ADD);
    // upload changes the unpack settings for each call and restores these values afterwards.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);

    gl.GenVertexArrays(1, &m_vao);
    gl.BindVertexArray(m_vao);
    gl.GenBuffers(1, &m_vbo);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Starts at 4 MiB; drawInline grows it when a single draw does not fit.
    m_vboSize = 4u << 20;
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboSize), nullptr, GL_STREAM_DRAW);
    gl.GenFramebuffers(1, &m_readFbo);
    gl.GenFramebuffers(1, &m_drawFbo);

    gl.GenSamplers(kTextureUnits, m_samplers);
    // Sampler objects override texture parameters, so filtering and wrapping come only from here
    // and from setSamplerState.
    for (int i = 0; i < kTextureUnits; ++i) {
        // Unit 8 keeps linear filtering and wrapping for good.
        GLint filter = i == 8 ? GL_LINEAR : GL_NEAREST;
        gl.SamplerParameteri(m_samplers[i], GL_TEXTURE_MIN_FILTER, filter);
        gl.SamplerParameteri(m_samplers[i], GL_TEXTURE_MAG_FILTER, filter);
        gl.SamplerParameteri(m_samplers[i], GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.SamplerParameteri(m_samplers[i], GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl.BindSampler(static_cast<GLuint>(i), m_samplers[i]);
    }

    // A sample count GL does not offer becomes 0, which gives a single-sampled back buffer.
    m_settings.samples = SupportedSamples(m_settings.samples);
    if (!MakeBackBuffer()) {
        *error = "the back buffer could not be made";
        return false;
    }
    SDL_GL_SetSwapInterval(m_settings.swapInterval);
    if (m_settings.fullscreen != m_window.fullscreen()) m_window.setFullscreen(m_settings.fullscreen);

    // The device's starting states.
    const struct { uint32_t id, value; } kDefaults[] = {
        {RS_ZENABLE, m_backDepth ? 1u : 0u}, {RS_FILLMODE, 3}, {RS_SHADEMODE, 2}, {RS_ZWRITEENABLE, 1},
        {RS_ALPHATESTENABLE, 0}, {RS_SRCBLEND, 2}, {RS_DESTBLEND, 1}, {RS_CULLMODE, 3}, {RS_ZFUNC, 4},
        {RS_ALPHAREF, 0}, {RS_ALPHAFUNC, 8}, {RS_ALPHABLENDENABLE, 0}, {RS_FOGENABLE, 0},
        {RS_FOGCOLOR, 0}, {RS_FOGTABLEMODE, 0}, {RS_FOGSTART, 0}, {RS_FOGEND, 0x3F800000},
        {RS_FOGDENSITY, 0x3F800000}, {RS_RANGEFOGENABLE, 0}, {RS_LIGHTING, 1}, {RS_FOGVERTEXMODE, 0},
        {RS_NORMALIZENORMALS, 0}, {RS_COLORWRITEENABLE, 0xF}, {RS_STENCILENABLE, 0}, {RS_STENCILFAIL, 1},
        {RS_STENCILZFAIL, 1}, {RS_STENCILPASS, 1}, {RS_STENCILFUNC, 8}, {RS_STENCILREF, 0},
        {RS_STENCILMASK, 0xFFFFFFFFu}, {RS_STENCILWRITEMASK, 0xFFFFFFFFu},
    };
    // All defaults are stored before any is applied, because applying one state reads its partners
    // from m_rs (the stencil triples, the blend pair, the fog settings). Depth testing starts on
    // only when a back depth buffer exists.
    for (const auto& d : kDefaults) m_rs[d.id] = d.value;
    for (const auto& d : kDefaults) ApplyState(d.id);
    // These fixed-program uniforms have no render state: matrices, all lights off, modulate, no
    // texture and the full viewport.
    UpdateMatrices();
    setLights(FixedLights{});
    setStageCombine(Combine::Modulate);
    Uniform(u.textured, 0);
    setViewport(0, 0, m_back->width, m_back->height, 0, 1);
    // Any GL error raised during setup fails Init.
    return gl.GetError() == GL_NO_ERROR;
}

GlDevice::~GlDevice() {
    // Makes the driver's context current first, because every name deleted below belongs to it.
    SDL_GL_MakeCurrent(m_window.sdl(), m_driver.m_context);
    ReleaseBackBuffer();
    for (GlTexture* t : m_textures) DeleteTexture(t);
    for (GlDepth* d : m_depths) DeleteDepth(d);
    for (FboEntry& e : m_fbos) gl.DeleteFramebuffers(1, &e.fbo);
    if (m_readFbo) gl.DeleteFramebuffers(1, &m_readFbo);
    if (m_drawFbo) gl.DeleteFramebuffers(1, &m_drawFbo);
    gl.DeleteSamplers(kTextureUnits, m_samplers);
    if (m_vbo) gl.DeleteBuffers(1, &m_vbo);
    if (m_vao) gl.DeleteVertexArrays(1, &m_vao);
    for (GlProgram* p : m_programs) {
        gl.DeleteProgram(p->id);
        delete p;
    }
    if (m_program) gl.DeleteProgram(m_program);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Creates a single-level texture and, when samples > 1, a multisampled renderbuffer of the same
// format. It clears the renderbuffer, or the texture when there is none. The clear leaves the
// spare draw framebuffer bound and changes the colour mask, so the mask is restored from m_rs and
// m_targetDirty makes the next draw rebind its targets.
GlTexture* GlDevice::NewColourTexture(int width, int height, int samples, PixelFormat format) {
    auto* t = new GlTexture;
    t->width = width;
    t->height = height;
    t->samples = samples;
    t->format = format;
    GlFormat f = FormatOf(format);
    gl.GenTextures(1, &t->tex);
    // Bound on the scratch unit so that textures bound for drawing stay in place.
    gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
    gl.BindTexture(GL_TEXTURE_2D, t->tex);
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), width, height, 0, f.format, f.type, nullptr);
    if (SingleChannel(format)) {
        // The channels a one-channel texture lacks read as 1.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // One level only: GL's default mipmapped filter would leave the texture incomplete.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    if (samples > 1) {
        gl.GenRenderbuffers(1, &t->msColour);
        gl.BindRenderbuffer(GL_RENDERBUFFER, t->msColour);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f.internal, width, height);
        gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    // New textures start transparent black rather than undefined.
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    if (t->msColour)
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->msColour);
    else
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->tex, 0);
    GLenum buf = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buf);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(0, 0, 0, 0);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    // Attaching renderbuffer 0 detaches whatever image was attached, texture or renderbuffer, so
    // the spare framebuffer keeps no reference to the new texture.
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    // Only the multisampled storage was cleared and tex still holds undefined pixels, so a resolve
    // is due before anything reads tex.
    t->msDirty = t->msColour != 0;
    m_targetDirty = true;
    return t;
}

// D16 gets a depth-only renderbuffer. Every other format gets 24-bit depth with 8-bit stencil, and
// BindDrawTarget attaches each to the matching attachment point.
GlDepth* GlDevice::NewDepth(int width, int height, DepthFormat format, int samples) {
    auto* d = new GlDepth;
    d->width = width;
    d->height = height;
    d->format = format;
    d->samples = samples;
    GLenum internal = format == DepthFormat::D16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH24_STENCIL8;
    gl.GenRenderbuffers(1, &d->rb);
    gl.BindRenderbuffer(GL_RENDERBUFFER, d->rb);
    if (samples > 1)
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, width, height);
    else
        gl.RenderbufferStorage(GL_RENDERBUFFER, internal, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return d;
}

// Drops cached framebuffers and target slots that use the texture, clears it from the unit
// bindings, then frees the GL names and the object. m_textures is not touched: destroy removes the
// entry first, and the back buffer is never in it.
void GlDevice::DeleteTexture(GlTexture* t) {
    Forget(t);
    for (Texture*& b : m_bound)
        if (b == t) b = nullptr;
    if (t->tex) gl.DeleteTextures(1, &t->tex);
    if (t->msColour) gl.DeleteRenderbuffers(1, &t->msColour);
    delete t;
}

void GlDevice::DeleteDepth(GlDepth* d) {
    Forget(d);
    if (d->rb) gl.DeleteRenderbuffers(1, &d->rb);
    delete d;
}

// Removes each cached framebuffer whose key holds the object by moving the last entry into its
// place, so i does not advance after a removal. It also clears target slots that point at the
// object and marks the binding dirty.
void GlDevice::Forget(const void* object) {
    for (size_t i = 0; i < m_fbos.size();) {
        bool uses = false;
        for (const void* k : m_fbos[i].key) uses |= k == object;
        if (uses) {
            gl.DeleteFramebuffers(1, &m_fbos[i].fbo);
            m_fbos[i] = m_fbos.back();
            m_fbos.pop_back();
        } else {
            ++i;
        }
    }
    for (Texture*& c : m_colour)
        if (c == object) c = nullptr;
    if (m_depth == object) m_depth = nullptr;
    m_targetDirty = true;
}

bool GlDevice::MakeBackBuffer() {
    // Sizes below 1 become 1. The new buffers become the only targets and are bound at once, so an
    // incomplete framebuffer is reported here.
    int w = std::max(1, m_settings.width), h = std::max(1, m_settings.height);
    m_back = NewColourTexture(w, h, m_settings.samples);
    m_back->colourTarget = true;
    if (m_settings.depth != DepthFormat::None) m_backDepth = NewDepth(w, h, m_settings.depth, m_settings.samples);
    m_colour[0] = m_back;
    for (int i = 1; i < 4; ++i) m_colour[i] = nullptr;
    m_depth = m_backDepth;
    m_targetDirty = true;
    return BindDrawTarget();
}

void GlDevice::ReleaseBackBuffer() {
    // Deleting them also clears any target slot that holds them, through Forget.
    if (m_back) DeleteTexture(m_back);
    if (m_backDepth) DeleteDepth(m_backDepth);
    m_back = nullptr;
    m_backDepth = nullptr;
}

// An armed Reset fault fails before anything is released, so the old back buffer survives. Once
// the old buffers are released, a failed MakeBackBuffer returns false with health unchanged.
// Success returns health to Ok, ending any injected loss.
bool GlDevice::reconfigure(const DeviceSettings& settings) {
    if (TakeFault(FaultPoint::Reset)) return false;
    ReleaseBackBuffer();
    m_settings = settings;
    m_settings.samples = SupportedSamples(settings.samples);
    if (!MakeBackBuffer()) return false;
    SDL_GL_SetSwapInterval(m_settings.swapInterval);
    if (m_settings.fullscreen != m_window.fullscreen()) m_window.setFullscreen(m_settings.fullscreen);
    setViewport(0, 0, m_back->width, m_back->height, 0, 1);
    m_health = Health::Ok;
    return true;
}

// Counters cover one frame, because beginFrame zeroes them.
void GlDevice::beginFrame() { m_stats = FrameStats{}; }

void GlDevice::endFrame() { gl.Flush(); }

// Refuses while health is not Ok. It resolves multisampled drawing, blits the back buffer into the
// window's default framebuffer with linear scaling only when the sizes differ, and swaps.
bool GlDevice::present() {
    if (m_health != Health::Ok || !m_back) return false;
    Resolve(m_back);
    int dw = 0, dh = 0;
    m_window.drawableSize(&dw, &dh);
    AttachRead(m_back);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.DrawBuffer(GL_BACK);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool same = dw == m_back->width && dh == m_back->height;
    // Row 0 of the back buffer is the top; the window's row 0 is the bottom.
    gl.BlitFramebuffer(0, 0, m_back->width, m_back->height, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT,
                       same ? GL_NEAREST : GL_LINEAR);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    SDL_GL_SwapWindow(m_window.sdl());
    // The draw binding now points at the window, so the next draw must rebind its targets.
    m_targetDirty = true;
    return true;
}

Texture* GlDevice::createTexture(const TextureSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || spec.width > m_caps.maxTextureWidth ||
        spec.height > m_caps.maxTextureHeight || TakeFault(FaultPoint::CreateTexture))
        return nullptr;
    // Only colour targets get multisampled storage, and a sample count GL does not offer becomes
    // 0.
    GlTexture* t = NewColourTexture(spec.width, spec.height, spec.colourTarget ? SupportedSamples(spec.samples) : 0,
                                    spec.format);
    t->colourTarget = spec.colourTarget;
    m_textures.push_back(t);
    return t;
}

DepthBuffer* GlDevice::createDepthBuffer(int width, int height, DepthFormat format, int samples) {
    if (width <= 0 || height <= 0 || format == DepthFormat::None) return nullptr;
    // A sample count GL does not offer becomes 0.
    GlDepth* d = NewDepth(width, height, format, SupportedSamples(samples));
    m_depths.push_back(d);
    return d;
}

void GlDevice::destroy(Texture* texture) {
    auto it = std::find(m_textures.begin(), m_textures.end(), texture);
    // Pointers not made by createTexture, the back buffer among them, are ignored.
    if (it == m_textures.end()) return;
    m_textures.erase(it);
    DeleteTexture(static_cast<GlTexture*>(texture));
}

void GlDevice::destroy(DepthBuffer* depth) {
    auto it = std::find(m_depths.begin(), m_depths.end(), depth);
    if (it == m_depths.end()) return;
    m_depths.erase(it);
    DeleteDepth(static_cast<GlDepth*>(depth));
}

void GlDevice::setColourTarget(int slot, Texture* target) {
    if (slot < 0 || slot >= 4 || m_colour[slot] == target) return;
    // Slots at or past maxColourTargets can only be cleared; a texture given for one of them is
    // ignored.
    if (slot >= m_caps.maxColourTargets && target) return;
    m_colour[slot] = target;
    m_targetDirty = true;
}

void GlDevice::setDepthTarget(DepthBuffer* depth) {
    if (m_depth == depth) return;
    m_depth = depth;
    m_targetDirty = true;
}

// Binds a framebuffer that matches the current targets, reusing a cached one with the same five
// pointers or building a new one. With no colour and no depth target there is nothing to bind, so
// it returns false. An incomplete framebuffer is deleted and not cached, and m_targetDirty stays
// set, so the next call tries again.
bool GlDevice::BindDrawTarget() {
    if (!m_targetDirty) return true;
    // The key is pointer identity, so a freed object and a new one at the same address would
    // match; Forget drops entries on deletion to prevent that.
    const void* key[5] = {m_colour[0], m_colour[1], m_colour[2], m_colour[3], m_depth};
    for (const FboEntry& e : m_fbos)
        if (std::memcmp(e.key, key, sizeof key) == 0) {
            gl.BindFramebuffer(GL_FRAMEBUFFER, e.fbo);
            m_targetDirty = false;
            return true;
        }
    if (!m_colour[0] && !m_depth) return false;
    FboEntry e;
    std::memcpy(e.key, key, sizeof key);
    gl.GenFramebuffers(1, &e.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, e.fbo);
    GLenum bufs[4];
    for (int i = 0; i < 4; ++i) {
        auto* t = static_cast<GlTexture*>(m_colour[i]);
        bufs[i] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (!t) continue;
        if (t->msColour)
            gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, t->msColour);
        else
            gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, t->tex, 0);
    }
    // Slots without a texture stay GL_NONE, and only the first maxColourTargets entries are
    // passed.
    gl.DrawBuffers(m_caps.maxColourTargets, bufs);
    if (auto* d = static_cast<GlDepth*>(m_depth)) {
        // D16 has no stencil, so it attaches to the depth point alone.
        GLenum point = d->format == DepthFormat::D16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, d->rb);
    }
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &e.fbo);
        return false;
    }
    // A small cache: targets change every frame, attachment sets rarely.
    if (m_fbos.size() >= 32) {
        // The front entry is the one evicted.
        gl.DeleteFramebuffers(1, &m_fbos.front().fbo);
        m_fbos.erase(m_fbos.begin());
    }
    m_fbos.push_back(e);
    m_targetDirty = false;
    return true;
}

// Points the spare read framebuffer at a texture's single-sample image. This changes the read
// binding that targets rely on, so they are marked dirty.
void GlDevice::AttachRead(GlTexture* t) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->tex, 0);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    m_targetDirty = true;
}

// Copies multisampled drawing into the texture when msDirty is set. It does nothing for a
// single-sampled texture or one that is already current.
void GlDevice::Resolve(GlTexture* t) {
    if (!t || !t->msColour || !t->msDirty) return;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->msColour);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->tex, 0);
    GLenum buf = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buf);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(0, 0, t->width, t->height, 0, 0, t->width, t->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    // Detaches the renderbuffer so the spare read framebuffer does not keep it.
    gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    t->msDirty = false;
    m_targetDirty = true;
}

// After any draw or clear, each multisampled target holds pixels its texture lacks.
void GlDevice::MarkDrawn() {
    for (Texture* c : m_colour)
        if (c && static_cast<GlTexture*>(c)->msColour) static_cast<GlTexture*>(c)->msDirty = true;
}

void GlDevice::setViewport(int x, int y, int width, int height, float zMin, float zMax) {
    m_vp[0] = x;
    m_vp[1] = y;
    m_vp[2] = width;
    m_vp[3] = height;
    gl.Viewport(x, y, width, height);
    gl.DepthRange(zMin, zMax);
    // A size of 0 or less counts as 1 in the uniform maths only; GL gets the values as given.
    float w = width > 0 ? static_cast<float>(width) : 1.0f, h = height > 0 ? static_cast<float>(height) : 1.0f;
    // The projection carries a half-pixel shift to the top-left that placed pixel centres on whole
    // coordinates; GL's centres sit half a pixel further on, so the shift is taken back out, less
    // 1/64 pixel. Edges through pixel centres (and points and lines on pixel corners) then fall just
    // inside on the top and left and just outside on the bottom and right, as the top-left rule
    // would have them, whichever rule the rasterizer applies to ties.
    constexpr float kShift = 2.0f * (0.5f - 1.0f / 64.0f);
    // For a width of 640, kShift is 0.96875 and the x fixup is about 0.0015 in normalized device
    // units.
    m_fixup[0] = kShift / w;
    m_fixup[1] = -kShift / h;
    // This goes to the fixed program; a game program gets m_fixup at its next draw through
    // SyncHostUniforms.
    Fx().Uniform2f(u.fixup, m_fixup[0], m_fixup[1]);
    Fx().Uniform4f(u.viewport, static_cast<float>(x), static_cast<float>(y), w, h);
}

// Clears only what exists: colour when any colour target is set, depth when there is a depth
// target, and stencil only for D24S8. Scissoring limits the clear to the viewport rectangle. The
// write masks are forced open for the clear and restored from m_rs afterwards.
void GlDevice::clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
    if (!BindDrawTarget()) return;
    GLbitfield bits = 0;
    bool anyColour = false;
    for (Texture* c : m_colour) anyColour |= c != nullptr;
    if ((flags & ClearColour) && anyColour) bits |= GL_COLOR_BUFFER_BIT;
    if ((flags & ClearDepth) && m_depth) bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & ClearStencil) && m_depth && m_depth->format == DepthFormat::D24S8) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return;
    // The clear covers the viewport only and ignores the write masks.
    gl.Enable(GL_SCISSOR_TEST);
    gl.Scissor(m_vp[0], m_vp[1], m_vp[2], m_vp[3]);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xFFFFFFFFu);
    // ARGB 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255.
    gl.ClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                  ((argb >> 24) & 0xFF) / 255.0f);
    gl.ClearDepth(depth);
    // Only the low 8 bits are kept, matching the 8-bit stencil.
    gl.ClearStencil(static_cast<GLint>(stencil & 0xFF));
    gl.Clear(bits);
    gl.Disable(GL_SCISSOR_TEST);
    gl.StencilMask(m_rs[RS_STENCILWRITEMASK]);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    gl.DepthMask(m_rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    MarkDrawn();
}

// Counts every call, including out-of-range states. States of 256 and above are dropped because
// m_rs has 256 slots.
void GlDevice::setRenderState(uint32_t state, uint32_t value) {
    ++m_stats.stateSends;
    if (state >= 256) return;
    m_rs[state] = value;
    ApplyState(state);
}

// Pushes one stored state to GL or to the fixed program's uniforms. States that share a GL call
// send the whole group from m_rs.
void GlDevice::ApplyState(uint32_t state) {
    uint32_t v = m_rs[state];
    switch (state) {
    case RS_ZENABLE:
        if (v) gl.Enable(GL_DEPTH_TEST);
        else gl.Disable(GL_DEPTH_TEST);
        break;
    case RS_FILLMODE:
        // 1 draws points, 2 lines, and any other value filled polygons.
        gl.PolygonMode(GL_FRONT_AND_BACK, v == 1 ? GL_POINT : v == 2 ? GL_LINE : GL_FILL);
        break;
    // 1 is flat shading; every other value interpolates.
    case RS_SHADEMODE: Uniform(u.flat, v == 1 ? 1 : 0); break;
    case RS_ZWRITEENABLE: gl.DepthMask(v ? GL_TRUE : GL_FALSE); break;
    case RS_ALPHATESTENABLE:
    case RS_ALPHAREF:
    case RS_ALPHAFUNC: UpdateAlphaTest(); break;
    case RS_SRCBLEND:
    case RS_DESTBLEND: UpdateBlend(); break;
    case RS_CULLMODE: UpdateCull(); break;
    case RS_ZFUNC:
        // Settings 1..8 follow GL's comparison order from GL_NEVER, so 4 gives GL_LEQUAL. Other
        // values leave the depth function as it was.
        if (v >= 1 && v <= 8) gl.DepthFunc(GL_NEVER + (v - 1));
        break;
    case RS_ALPHABLENDENABLE:
        if (v) gl.Enable(GL_BLEND);
        else gl.Disable(GL_BLEND);
        break;
    case RS_FOGENABLE:
    case RS_FOGCOLOR:
    case RS_FOGTABLEMODE:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY:
    case RS_RANGEFOGENABLE:
    case RS_FOGVERTEXMODE: UpdateFog(); break;
    case RS_COLORWRITEENABLE: gl.ColorMask(v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1); break;
    case RS_STENCILENABLE:
        if (v) gl.Enable(GL_STENCIL_TEST);
        else gl.Disable(GL_STENCIL_TEST);
        break;
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
        gl.StencilOp(StencilOp(m_rs[RS_STENCILFAIL]), StencilOp(m_rs[RS_STENCILZFAIL]), StencilOp(m_rs[RS_STENCILPASS]));
        break;
    case RS_STENCILFUNC:
    case RS_STENCILREF:
    case RS_STENCILMASK: {
        uint32_t f = m_rs[RS_STENCILFUNC];
        // A function outside 1..8 passes every fragment.
        gl.StencilFunc(f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_ALWAYS, static_cast<GLint>(m_rs[RS_STENCILREF]),
                       m_rs[RS_STENCILMASK]);
        break;
    }
    case RS_STENCILWRITEMASK: gl.StencilMask(m_rs[RS_STENCILWRITEMASK]); break;
    default: break;   // lighting is settled per draw, by the layout; the rest have no effect here
    }
}

void GlDevice::UpdateBlend() {
    uint32_t src = m_rs[RS_SRCBLEND], dst = m_rs[RS_DESTBLEND];
    // The both-source-alpha factors set the pair on their own.
    if (src == 12) gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else if (src == 13) gl.BlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
    else gl.BlendFunc(BlendFactor(src), BlendFactor(dst));
}

// Only modes 2 and 3 cull; every other mode draws both faces.
void GlDevice::UpdateCull() {
    uint32_t mode = m_rs[RS_CULLMODE];
    if (mode != 2 && mode != 3) {
        gl.Disable(GL_CULL_FACE);
        return;
    }
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    // Mode 3 removes triangles that run counter-clockwise on screen, mode 2 clockwise ones. The
    // y flip of the fallback path mirrors the winding GL sees.
    bool cullCounterClockwise = mode == 3;
    if (m_clipControl) gl.FrontFace(cullCounterClockwise ? GL_CW : GL_CCW);
    else gl.FrontFace(cullCounterClockwise ? GL_CCW : GL_CW);
}

void GlDevice::UpdateAlphaTest() {
    // A disabled test sends function 8, which the shader helper treats as always passing.
    uint32_t func = m_rs[RS_ALPHATESTENABLE] ? m_rs[RS_ALPHAFUNC] : 8;
    Uniform(u.alphaFunc, static_cast<int>(func));
    // Only the low byte counts, matching the 0..255 alpha the shader compares against.
    Uniform(u.alphaRef, static_cast<int>(m_rs[RS_ALPHAREF] & 0xFF));
}

// Table fog wins over vertex fog. Table fog uses clip z/w when projection elements 11 and 15 are 0
// and 1, and clip w otherwise. Vertex fog uses eye-space z, or eye distance when range fog is on.
// With fog disabled, mode and source are both 0.
void GlDevice::UpdateFog() {
    int mode = 0, source = 0;
    if (m_rs[RS_FOGENABLE]) {
        uint32_t table = m_rs[RS_FOGTABLEMODE], vertex = m_rs[RS_FOGVERTEXMODE];
        if (table >= 1 && table <= 3) {
            mode = static_cast<int>(table);
            bool perspective = m_proj[15] != 1.0f || m_proj[11] != 0.0f;
            source = perspective ? 2 : 1;
        } else if (vertex >= 1 && vertex <= 3) {
            mode = static_cast<int>(vertex);
            source = m_rs[RS_RANGEFOGENABLE] ? 4 : 3;
        }
    }
    Uniform(u.fogMode, mode);
    Uniform(u.fogSource, source);
    uint32_t c = m_rs[RS_FOGCOLOR];
    // Alpha is fixed at 1, since only RGB is mixed.
    Fx().Uniform4f(u.fogColour, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f);
    // Start, end and density are stored as float bits in the state words.
    Fx().Uniform3f(u.fog, AsFloat(m_rs[RS_FOGSTART]), AsFloat(m_rs[RS_FOGEND]), AsFloat(m_rs[RS_FOGDENSITY]));
}

void GlDevice::setSamplerState(int unit, uint32_t state, uint32_t value) {
    ++m_stats.stateSends;
    // The call is counted even when it is ignored.
    if (unit < 0 || unit >= 8) return;   // unit 8's sampler is fixed
    GLuint s = m_samplers[unit];
    switch (state) {
    case SS_ADDRESSU:
    case SS_ADDRESSV: {
        // 1 and unknown values repeat; 5 clamps to the edge like 3.
        GLenum wrap = value == 2 ? GL_MIRRORED_REPEAT : value == 3 ? GL_CLAMP_TO_EDGE
                    : value == 4 ? GL_CLAMP_TO_BORDER : value == 5 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        gl.SamplerParameteri(s, state == SS_ADDRESSU ? GL_TEXTURE_WRAP_S : GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
        break;
    }
    case SS_MAGFILTER:
    case SS_MINFILTER:
        // Settings of 2 and above filter linearly; other sampler states are ignored.
        gl.SamplerParameteri(s, state == SS_MAGFILTER ? GL_TEXTURE_MAG_FILTER : GL_TEXTURE_MIN_FILTER,
                             value >= 2 ? GL_LINEAR : GL_NEAREST);
        break;
    default: break;
    }
}

void GlDevice::setStageCombine(Combine combine) {
    m_combine = combine;
    Uniform(u.textureOnly, combine == Combine::TextureOnly ? 1 : 0);
}

void GlDevice::setTransform(Transform which, const float matrix[16]) {
    // Any Transform other than View or Projection writes the world matrix.
    float* dst = which == Transform::View ? m_view : which == Transform::Projection ? m_proj : m_world;
    std::memcpy(dst, matrix, sizeof(float) * 16);
    UpdateMatrices();
    // A new projection can switch table fog between z/w and w, so fog is worked out again.
    if (which == Transform::Projection) UpdateFog();
}

// Flattens the fixed lights into the arrays the vertex stage reads. Type 1 is positional and every
// other type directional. A disabled light keeps its data but gets zero colour, so it adds nothing
// while the shader still evaluates every slot.
void GlDevice::setLights(const FixedLights& lights) {
    int32_t type[FixedLights::Count];
    float colour[FixedLights::Count * 3], direction[FixedLights::Count * 3], posRange[FixedLights::Count * 4],
        attenuation[FixedLights::Count];
    for (int i = 0; i < FixedLights::Count; ++i) {
        const FixedLight& l = lights.lights[i];
        type[i] = l.type == 1 ? 1 : 0;
        for (int k = 0; k < 3; ++k) {
            colour[i * 3 + k] = l.enabled ? l.colour[k] : 0.0f;
            direction[i * 3 + k] = l.direction[k];
            posRange[i * 4 + k] = l.position[k];
        }
        posRange[i * 4 + 3] = l.range;
        attenuation[i] = l.attenuation1;
    }
    const uint32_t a = lights.ambient;
    // Ambient arrives as packed RGB and its top byte is unused. Fx() binds the fixed program, so
    // the array writes after it land there too.
    Fx().Uniform3f(u.ambient, ((a >> 16) & 0xFF) / 255.0f, ((a >> 8) & 0xFF) / 255.0f, (a & 0xFF) / 255.0f);
    gl.Uniform1iv(u.lightType, FixedLights::Count, type);
    gl.Uniform3fv(u.lightColour, FixedLights::Count, colour);
    gl.Uniform3fv(u.lightDirection, FixedLights::Count, direction);
    gl.Uniform4fv(u.lightPosRange, FixedLights::Count, posRange);
    gl.Uniform1fv(u.lightAttenuation, FixedLights::Count, attenuation);
}

void GlDevice::UpdateMatrices() {
    // Rows with row vectors, sent untransposed: GLSL's M * v then computes v × M.
    float wv[16];
    // World times view, so a row vector goes through the world matrix first.
    Multiply(m_world, m_view, wv);
    Fx().UniformMatrix4fv(u.worldView, 1, GL_FALSE, wv);
    Fx().UniformMatrix4fv(u.world, 1, GL_FALSE, m_world);
    Fx().UniformMatrix4fv(u.projection, 1, GL_FALSE, m_proj);
}

// Only unit 0 decides whether the fixed program samples a texture. The active unit goes back to 0
// afterwards, as the other binding code does.
void GlDevice::bindTexture(int unit, Texture* texture) {
    if (unit < 0 || unit >= kTextureUnits) return;
    if (m_bound[unit] == texture) return;
    ++m_stats.textureSwitches;
    m_bound[unit] = texture;
    gl.ActiveTexture(GL_TEXTURE0 + unit);
    gl.BindTexture(GL_TEXTURE_2D, texture ? static_cast<GlTexture*>(texture)->tex : 0);
    gl.ActiveTexture(GL_TEXTURE0);
    if (unit == 0) Uniform(u.textured, texture ? 1 : 0);
}

// Checks the rectangle and a row pitch made of whole pixels, then copies using GL's row length so
// the source may be wider than the rectangle. A 16x16 BGRA8 region of a 64-pixel-wide image has
// rowBytes 256 and bpp 4, which gives a row length of 64.
bool GlDevice::upload(Texture* texture, int x, int y, int width, int height, const void* src, int rowBytes) {
    int bpp = texture ? BytesPerPixel(texture->format) : 4;
    if (!texture || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > texture->width ||
        y + height > texture->height || rowBytes < width * bpp || rowBytes % bpp != 0)
        return false;
    auto* t = static_cast<GlTexture*>(texture);
    GlFormat f = FormatOf(t->format);
    Resolve(t);   // drawing not yet in the texture stays around the new pixels
    gl.ActiveTexture(GL_TEXTURE0 + kScratchUnit);
    gl.BindTexture(GL_TEXTURE_2D, t->tex);
    // The alignment matches the pixel size, and the pitch check makes every row start on a whole
    // pixel.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, bpp);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, rowBytes / bpp);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.format, f.type, src);
    // Restores the device's unpack defaults for later uploads.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.ActiveTexture(GL_TEXTURE0);
    MirrorToDrawingStorage(t, x, y, width, height);
    m_stats.bytesUploaded += static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bpp);
    return true;
}

void GlDevice::resolve(Texture* texture) { Resolve(static_cast<GlTexture*>(texture)); }

void GlDevice::MirrorToDrawingStorage(GlTexture* t, int x, int y, int width, int height) {
    // A multisampled target draws from its own storage: what is written into its texture reaches
    // that storage as well.
    if (!t->msColour) return;
    // Reads from the texture and draws into the multisampled renderbuffer. Afterwards both hold
    // the same pixels, so msDirty is cleared.
    AttachRead(t);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->msColour);
    GLenum buf = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buf);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    t->msDirty = false;
    m_targetDirty = true;
}

// Reads through the spare read framebuffer as 32-bit BGRA words. Single-channel formats get green,
// blue and alpha forced to full, matching the swizzle applied when sampling.
bool GlDevice::download(Texture* texture, int x, int y, int width, int height, uint32_t* dst) {
    if (!texture || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > texture->width ||
        y + height > texture->height)
        return false;
    auto* t = static_cast<GlTexture*>(texture);
    Resolve(t);
    AttachRead(t);
    gl.ReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, dst);
    if (SingleChannel(t->format))
        for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) dst[i] |= 0xFF00FFFFu;
    return gl.GetError() == GL_NO_ERROR;
}

// Resolves both sides first, so the blit reads current source pixels and writes onto current
// destination pixels. It then mirrors the written rectangle into the destination's multisampled
// storage.
bool GlDevice::copy(Texture* dst, int dx, int dy, Texture* src, int sx, int sy, int width, int height) {
    if (!dst || !src || width <= 0 || height <= 0 || dx < 0 || dy < 0 || sx < 0 || sy < 0 ||
        dx + width > dst->width || dy + height > dst->height || sx + width > src->width ||
        sy + height > src->height)
        return false;
    auto* d = static_cast<GlTexture*>(dst);
    auto* s = static_cast<GlTexture*>(src);
    // Pixels drawn into a multisampled destination and not yet in its texture are kept.
    Resolve(d);
    Resolve(s);
    AttachRead(s);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFbo);
    gl.FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d->tex, 0);
    GLenum buf = GL_COLOR_ATTACHMENT0;
    gl.DrawBuffers(1, &buf);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.BlitFramebuffer(sx, sy, sx + width, sy + height, dx, dy, dx + width, dy + height, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
    uint32_t mask = m_rs[RS_COLORWRITEENABLE];
    gl.ColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
    m_targetDirty = true;
    MirrorToDrawingStorage(d, dx, dy, width, height);
    return true;
}

// Checks input and targets, resolves every bound texture in case it was drawn into, appends the
// vertices to the streaming buffer and points the attributes at them. It then updates the
// layout-dependent uniforms and draws with the fixed or the game's program.
void GlDevice::drawInline(Primitive kind, const VertexLayout* layout, const void* data, int stride, int count) {
    if (!layout || !data || count <= 0 || stride <= 0 || !BindDrawTarget()) return;
    // Index 0 is never used, because kind 0 is refused below.
    static const GLenum kModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP,
                                    GL_TRIANGLE_FAN};
    int k = static_cast<int>(kind);
    if (k < 1 || k > 6) return;
    for (Texture* b : m_bound)
        if (b) Resolve(static_cast<GlTexture*>(b));
    // Resolve rebinds framebuffers and sets m_targetDirty, so the targets must be bound again
    // before drawing.
    if (m_targetDirty && !BindDrawTarget()) return;

    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(count);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // A draw larger than the buffer reallocates it at twice the draw's size: 6 MiB of vertices
    // turns the 4 MiB buffer into 12 MiB.
    if (bytes > m_vboSize) {
        m_vboSize = bytes * 2;
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboSize), nullptr, GL_STREAM_DRAW);
        m_vboOffset = 0;
    } else if (m_vboOffset + bytes > m_vboSize) {
        // Orphan the storage instead of waiting for draws that still read it.
        gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vboSize), nullptr, GL_STREAM_DRAW);
        m_vboOffset = 0;
    }
    size_t base = m_vboOffset;
    gl.BufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(base), static_cast<GLsizeiptr>(bytes), data);
    // Rounds the next offset up to 16 bytes: a 100-byte draw at 0 moves it to 112.
    m_vboOffset = (base + bytes + 15) & ~static_cast<size_t>(15);

    uint32_t enabled = 0;
    for (int i = 0; i < layout->count; ++i) {
        const VertexElement& e = layout->elements[i];
        int loc = AttributeLocation(e);
        if (loc < 0) continue;
        // Offsets are relative to the buffer: the draw's base plus the element's offset.
        const void* offset = reinterpret_cast<const void*>(base + e.offset);
        switch (e.type) {
        case VT_FLOAT1: gl.VertexAttribPointer(loc, 1, GL_FLOAT, GL_FALSE, stride, offset); break;
        case VT_FLOAT2: gl.VertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, stride, offset); break;
        case VT_FLOAT3: gl.VertexAttribPointer(loc, 3, GL_FLOAT, GL_FALSE, stride, offset); break;
        case VT_FLOAT4: gl.VertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, stride, offset); break;
        // A size of GL_BGRA reads the four bytes as B, G, R, A and gives them to the shader
        // normalized, in RGBA order.
        case VT_COLOUR: gl.VertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        // UBYTE4 bytes arrive as unnormalized 0..255 values.
        case VT_UBYTE4: gl.VertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset); break;
        default: continue;
        }
        enabled |= 1u << loc;
    }
    // Only changes to the enabled set reach GL.
    for (int loc = 0; loc < 16; ++loc) {
        uint32_t bit = 1u << loc;
        if ((enabled & bit) && !(m_enabledAttribs & bit)) gl.EnableVertexAttribArray(loc);
        if (!(enabled & bit) && (m_enabledAttribs & bit)) gl.DisableVertexAttribArray(loc);
    }
    m_enabledAttribs = enabled;
    // Missing attributes: an opaque white diffuse colour and texture coordinates (0, 0).
    if (!(enabled & 2)) gl.VertexAttrib4f(1, 1, 1, 1, 1);
    if (!(enabled & 16)) gl.VertexAttrib4f(4, 0, 0, 0, 1);

    // The uniform is written only when the layout kind changes.
    if (layout->pretransformed != m_pretransformed) {
        m_pretransformed = layout->pretransformed;
        Uniform(u.pretransformed, m_pretransformed ? 1 : 0);
    }
    // Lighting needs normals: layouts without them keep their vertex colours.
    const bool lit = m_rs[RS_LIGHTING] != 0 && (enabled & 8) != 0;
    if (lit != m_lit) {
        m_lit = lit;
        Uniform(u.lighting, lit ? 1 : 0);
    }
    // A game program gets the fixup, flip and alpha-test values before each draw; the fixed
    // program got them when the states changed.
    if (m_user) {
        BindProgram(m_user->id);
        SyncHostUniforms(m_user);
    } else {
        BindProgram(m_program);
    }
    // The attribute offsets already include base, so drawing starts at vertex 0.
    gl.DrawArrays(kModes[k], 0, count);
    MarkDrawn();
    ++m_stats.drawCalls;
    m_stats.verticesSubmitted += static_cast<uint32_t>(count);
    m_stats.bytesUploaded += bytes;
}

// Reads the current depth target's stencil as one 32-bit value per pixel; only D24S8 qualifies.
// The targets are rebound so that the read side is the depth target's framebuffer.
bool GlDevice::readStencil(int x, int y, int width, int height, uint32_t* dst) {
    auto* d = static_cast<GlDepth*>(m_depth);
    if (!d || d->format != DepthFormat::D24S8 || d->samples > 0 || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        x + width > d->width || y + height > d->height)
        return false;
    m_targetDirty = true;
    if (!BindDrawTarget()) return false;
    gl.ReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_INT, dst);
    return gl.GetError() == GL_NO_ERROR;
}

// Reads a rectangle whose row 0 is the top of the window. y is converted to GL's bottom-up rows,
// and the rows are then reversed in place. In a 600-high drawable, y 0 and height 10 read GL rows
// 590 to 599.
bool GlDevice::readWindow(int x, int y, int width, int height, uint32_t* dst) {
    int dw = 0, dh = 0;
    m_window.drawableSize(&dw, &dh);
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > dw || y + height > dh) return false;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // After the swap a double-buffered window shows its front buffer; a single-buffered drawable
    // (the offscreen driver's) has only the back one.
    gl.ReadBuffer(m_windowDoubleBuffered ? GL_FRONT : GL_BACK);
    gl.ReadPixels(x, dh - (y + height), width, height, GL_BGRA, GL_UNSIGNED_BYTE, dst);
    m_targetDirty = true;
    // The window's rows run bottom-up.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(dst + static_cast<size_t>(top) * width, dst + static_cast<size_t>(top + 1) * width,
                         dst + static_cast<size_t>(bottom) * width);
    return gl.GetError() == GL_NO_ERROR;
}


// ---------------------------------------------------------------------------------------------
// The game's programs

const char kVertexTail[] = R"(
#undef main
uniform vec2 qv_HostFixup;
uniform int qv_HostFlipY;
void main() {
    qv_HostMain();
    gl_Position.xy += qv_HostFixup * gl_Position.w;
    if (qv_HostFlipY != 0) {
        gl_Position.y = -gl_Position.y;
        gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;
    }
}
)";

// The alpha test of the fixed pipeline, on what the program wrote.
const char kFragmentTail[] = R"(
#undef main
uniform int qv_HostAlphaFunc;
uniform int qv_HostAlphaRef;
)" ZK_GLSL_ALPHA_TEST R"(void main() {
    qv_HostMain();
    if (!qv_HostPasses(qv_HostAlphaFunc, int(floor(QV_HOST_OUT.a * 255.0 + 0.5)), qv_HostAlphaRef)) discard;
}
)";

// Where the device's head goes: after the leading #version line and the #extension lines (blank and
// comment lines may sit among them). *hasVersion tells whether the source names its version.
size_t HeadEnd(const std::string& s, bool* hasVersion) {
    *hasVersion = false;
    // Scans line by line. Blank and // lines are skipped without moving end, so the head stops
    // right after the last #version or #extension line.
    size_t pos = 0, end = 0;
    while (pos < s.size()) {
        size_t eol = s.find('\n', pos);
        size_t next = eol == std::string::npos ? s.size() : eol + 1;
        size_t first = s.find_first_not_of(" \t\r", pos);
        // The line holds only whitespace.
        if (first == std::string::npos || first >= next || s[first] == '\n') {
            pos = next;
            continue;
        }
        if (s.compare(first, 2, "//") == 0) {
            pos = next;
            continue;
        }
        if (s.compare(first, 8, "#version") == 0) {
            *hasVersion = true;
        } else if (s.compare(first, 10, "#extension") != 0) {
            // Any other line, directive or code, ends the head.
            break;
        }
        pos = end = next;
    }
    return end;
}

// The source as the device compiles it: the program's main renamed, the device's main after it.
std::string PrepareSource(const std::string& source, bool es, bool fragment) {
    // Assembles the source: a version line when the source has none, the head, a #define that
    // renames main to qv_HostMain, an output declaration for desktop fragment stages that lack
    // one, the rest of the source, then the tail. The tail undefines main and adds a main of its
    // own that calls the renamed one.
    bool hasVersion = false;
    size_t head = HeadEnd(source, &hasVersion);
    std::string out;
    out.reserve(source.size() + 1024);
    // ES sources without a version get 100, and desktop ones 330 core.
    if (!hasVersion) out += es ? "#version 100\n" : "#version 330 core\n";
    out.append(source, 0, head);
    // A head with no trailing newline still leaves the #define on its own line.
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "#define main qv_HostMain\n";
    if (fragment && !es) {
        // Matches an existing out vec4 qv_FragColour declaration, with or without a precision
        // qualifier, so the output is never declared twice.
        static const std::regex kDeclared(R"(\bout\s+(?:(?:highp|mediump|lowp)\s+)?vec4\s+qv_FragColour\b)");
        if (!std::regex_search(source, kDeclared)) out += "out vec4 qv_FragColour;\n";
    }
    out.append(source, head, std::string::npos);
    if (fragment) {
        std::string tail = kFragmentTail;
        // The placeholder becomes the colour the program writes: gl_FragColor for ES sources and
        // the interface's output name otherwise. 11 is the placeholder's length.
        tail.replace(tail.find("QV_HOST_OUT"), 11, es ? "gl_FragColor" : shader::kFragColour);
        out += tail;
    } else {
        out += kVertexTail;
    }
    return out;
}

// Components per vector, vectors per element and kind of a GL uniform type; false for types the
// interface does not hand out.
bool UniformShape(GLenum type, UniformInfo* u) {
    struct Shape {
        GLenum type;
        UniformKind kind;
        int columns, rows;
    };
    // Each GL column vector takes one register: mat4x3 is 4 registers of 3 values each.
    static const Shape kShapes[] = {
        {GL_FLOAT, UniformKind::Float, 1, 1},        {GL_FLOAT_VEC2, UniformKind::Float, 2, 1},
        {GL_FLOAT_VEC3, UniformKind::Float, 3, 1},   {GL_FLOAT_VEC4, UniformKind::Float, 4, 1},
        {GL_INT, UniformKind::Int, 1, 1},            {GL_INT_VEC2, UniformKind::Int, 2, 1},
        {GL_INT_VEC3, UniformKind::Int, 3, 1},       {GL_INT_VEC4, UniformKind::Int, 4, 1},
        {GL_BOOL, UniformKind::Bool, 1, 1},          {GL_BOOL_VEC2, UniformKind::Bool, 2, 1},
        {GL_BOOL_VEC3, UniformKind::Bool, 3, 1},     {GL_BOOL_VEC4, UniformKind::Bool, 4, 1},
        // GL's matCxR has C vectors (columns) of R components.
        {GL_FLOAT_MAT2, UniformKind::Float, 2, 2},   {GL_FLOAT_MAT3, UniformKind::Float, 3, 3},
        {GL_FLOAT_MAT4, UniformKind::Float, 4, 4},   {GL_FLOAT_MAT2x3, UniformKind::Float, 3, 2},
        {GL_FLOAT_MAT2x4, UniformKind::Float, 4, 2}, {GL_FLOAT_MAT3x2, UniformKind::Float, 2, 3},
        {GL_FLOAT_MAT3x4, UniformKind::Float, 4, 3}, {GL_FLOAT_MAT4x2, UniformKind::Float, 2, 4},
        {GL_FLOAT_MAT4x3, UniformKind::Float, 3, 4},
        {GL_SAMPLER_2D, UniformKind::Sampler, 1, 1}, {GL_SAMPLER_3D, UniformKind::Sampler, 1, 1},
        {GL_SAMPLER_CUBE, UniformKind::Sampler, 1, 1}, {GL_SAMPLER_2D_SHADOW, UniformKind::Sampler, 1, 1},
    };
    for (const Shape& s : kShapes)
        if (s.type == type) {
            u->kind = s.kind;
            u->columns = s.columns;
            u->rows = s.rows;
            return true;
        }
    return false;
}

// Compiles the vertex stage first and the fragment stage only if that succeeded, so the error
// stage is 0 for a vertex failure and 1 for a fragment or link failure. On success it records the
// host uniform locations and a list of the program's own uniforms, and leaves the new program
// bound.
Program* GlDevice::compileProgram(const ProgramSource& source, ProgramError* error) {
    ProgramError fault;
    const std::string vs = PrepareSource(source.vertex, source.es, false);
    const std::string fs = PrepareSource(source.fragment, source.es, true);
    GLuint v = Compile(gl, GL_VERTEX_SHADER, vs.c_str(), &fault.log);
    GLuint f = 0;
    if (v) {
        fault.stage = 1;
        f = Compile(gl, GL_FRAGMENT_SHADER, fs.c_str(), &fault.log);
    }
    if (!v || !f) {
        if (v) gl.DeleteShader(v);
        if (error) *error = fault;
        return nullptr;
    }
    std::string log;
    GLuint id = Link(gl, v, f, source.attributes, &log);
    if (!id) {
        if (error) *error = ProgramError{1, log.empty() ? "link failed" : log};
        return nullptr;
    }

    auto* p = new GlProgram;
    p->id = id;
    p->fixup = gl.GetUniformLocation(id, shader::kHostFixup);
    p->flipY = gl.GetUniformLocation(id, shader::kHostFlipY);
    p->alphaFunc = gl.GetUniformLocation(id, shader::kHostAlphaFunc);
    p->alphaRef = gl.GetUniformLocation(id, shader::kHostAlphaRef);
    BindProgram(id);
    GLint count = 0;
    gl.GetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // Sampler units after the base texture's unit are handed out in order up to kLastSamplerUnit;
    // samplers beyond that get none.
    int nextUnit = shader::kBaseTextureUnit + 1;
    const size_t prefix = std::strlen(shader::kHostPrefix);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(id, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        UniformInfo u;
        u.name.assign(name, static_cast<size_t>(length));
        // GL built-ins and the device's own host uniforms are left out of the list.
        if (u.name.compare(0, 3, "gl_") == 0 || u.name.compare(0, prefix, shader::kHostPrefix) == 0) continue;
        if (!UniformShape(type, &u)) continue;
        // GL reports arrays as name[0]. The suffix is dropped so lookups use the plain name, while
        // the location query below still uses GL's name.
        if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "[0]") == 0) u.name.resize(u.name.size() - 3);
        u.elements = std::max(1, static_cast<int>(size));
        // A vec4[3] takes 3 registers and a mat4[2] takes 8.
        u.registers = u.elements * u.rows;
        u.slot = gl.GetUniformLocation(id, name);
        if (u.kind == UniformKind::Sampler) {
            if (u.name == shader::kBaseTexture) u.unit = shader::kBaseTextureUnit;
            else if (nextUnit <= shader::kLastSamplerUnit) u.unit = nextUnit++;
            // Each sampler's unit is set once, here, while the program is bound.
            if (u.unit >= 0) gl.Uniform1i(u.slot, u.unit);
        }
        p->uniforms.push_back(std::move(u));
    }
    m_programs.push_back(p);
    return p;
}

void GlDevice::destroy(Program* program) {
    auto it = std::find(m_programs.begin(), m_programs.end(), program);
    if (it == m_programs.end()) return;
    GlProgram* p = *it;
    m_programs.erase(it);
    if (m_user == p) m_user = nullptr;
    // If GL has the program in use, the fixed one is bound first so no deleted name stays current.
    if (m_glBound == p->id) BindProgram(m_program);
    gl.DeleteProgram(p->id);
    delete p;
}

// A pointer not in the list becomes null, which selects the fixed program. A switch is counted
// only when the choice changes, and GL binds the program at the next draw.
void GlDevice::useProgram(Program* program) {
    auto* p = static_cast<GlProgram*>(program);
    if (p && std::find(m_programs.begin(), m_programs.end(), p) == m_programs.end()) p = nullptr;
    if (p == m_user) return;
    m_user = p;
    ++m_stats.programSwitches;
}

// Writes only values that differ from what this program last received. The program must already be
// bound, which drawInline does just before calling this.
void GlDevice::SyncHostUniforms(GlProgram* p) {
    float fx = m_fixup[0], fy = m_fixup[1];
    if (fx != p->sentFixup[0] || fy != p->sentFixup[1]) {
        gl.Uniform2f(p->fixup, fx, fy);
        p->sentFixup[0] = fx;
        p->sentFixup[1] = fy;
    }
    int flip = m_clipControl ? 0 : 1;
    if (flip != p->sentFlipY) gl.Uniform1i(p->flipY, p->sentFlipY = flip);
    int func = static_cast<int>(m_rs[RS_ALPHATESTENABLE] ? m_rs[RS_ALPHAFUNC] : 8);
    int ref = static_cast<int>(m_rs[RS_ALPHAREF] & 0xFF);
    if (func != p->sentAlphaFunc) gl.Uniform1i(p->alphaFunc, p->sentAlphaFunc = func);
    if (ref != p->sentAlphaRef) gl.Uniform1i(p->alphaRef, p->sentAlphaRef = ref);
}

// Copies up to count four-wide registers into a uniform, converting between floats and ints as the
// uniform's kind needs. It writes whole elements only as far as the registers reach and zero-fills
// the rest of the last one. A mat3 given count 2 writes one element: the first three values of
// registers 0 and 1, then zeros. An unknown program, a bad index or a count of 0 or less writes
// nothing.
void GlDevice::WriteUniform(Program* program, int index, const float* f, const int32_t* i, int count) {
    auto* p = static_cast<GlProgram*>(program);
    if (!p || std::find(m_programs.begin(), m_programs.end(), p) == m_programs.end() || index < 0 ||
        static_cast<size_t>(index) >= p->uniforms.size() || count <= 0)
        return;
    const UniformInfo& u = p->uniforms[static_cast<size_t>(index)];
    if (u.slot < 0) return;
    // Elements touched, rounded up: 5 registers into a mat2 array of 4 touch 3 elements.
    const int elements = std::min(u.elements, (count + u.rows - 1) / u.rows);
    const int registers = std::min(count, elements * u.rows);
    const size_t n = static_cast<size_t>(elements) * u.rows * u.columns;
    // The first `columns` values of each register, whole elements, zeros where registers ran out.
    const bool floats = u.kind == UniformKind::Float;
    if (floats) m_scratchF.assign(n, 0.0f);
    else m_scratchI.assign(n, 0);
    for (int r = 0; r < registers; ++r)
        for (int c = 0; c < u.columns; ++c) {
            size_t from = static_cast<size_t>(r) * 4 + c, to = static_cast<size_t>(r) * u.columns + c;
            if (floats) m_scratchF[to] = f ? f[from] : static_cast<float>(i[from]);
            else m_scratchI[to] = i ? i[from] : FloatToUniformInt(f[from]);
        }
    // The write goes to whichever program GL has bound, so the target program is bound first and
    // stays bound afterwards.
    BindProgram(p->id);
    if (!floats) {
        const GLint* v = m_scratchI.data();
        switch (u.columns) {
        case 1: gl.Uniform1iv(u.slot, elements, v); break;
        case 2: gl.Uniform2iv(u.slot, elements, v); break;
        case 3: gl.Uniform3iv(u.slot, elements, v); break;
        default: gl.Uniform4iv(u.slot, elements, v); break;
        }
        return;
    }
    const GLfloat* v = m_scratchF.data();
    // rows*10+columns picks the call. 11 to 14 are vectors; the rest are matrices whose GL name
    // matCxR has C = rows and R = columns.
    switch (u.rows * 10 + u.columns) {
    case 11: gl.Uniform1fv(u.slot, elements, v); break;
    case 12: gl.Uniform2fv(u.slot, elements, v); break;
    case 13: gl.Uniform3fv(u.slot, elements, v); break;
    case 14: gl.Uniform4fv(u.slot, elements, v); break;
    case 22: gl.UniformMatrix2fv(u.slot, elements, GL_FALSE, v); break;
    case 33: gl.UniformMatrix3fv(u.slot, elements, GL_FALSE, v); break;
    case 44: gl.UniformMatrix4fv(u.slot, elements, GL_FALSE, v); break;
    case 23: gl.UniformMatrix2x3fv(u.slot, elements, GL_FALSE, v); break;
    case 24: gl.UniformMatrix2x4fv(u.slot, elements, GL_FALSE, v); break;
    case 32: gl.UniformMatrix3x2fv(u.slot, elements, GL_FALSE, v); break;
    case 34: gl.UniformMatrix3x4fv(u.slot, elements, GL_FALSE, v); break;
    case 42: gl.UniformMatrix4x2fv(u.slot, elements, GL_FALSE, v); break;
    case 43: gl.UniformMatrix4x3fv(u.slot, elements, GL_FALSE, v); break;
    default: break;
    }
}

}  // namespace

// Creates the driver and opens its context. On failure the message goes to *error when one is
// given, and null is returned; keepGlLibrariesLoaded is called only after success.
std::unique_ptr<Driver> OpenGlDriver(HostWindow& window, std::string* error, bool useClipControl) {
    auto driver = std::make_unique<GlDriver>(window, useClipControl);
    std::string why;
    if (!driver->Open(&why)) {
        if (error) *error = why;
        return nullptr;
    }
    HostWindow::keepGlLibrariesLoaded();
    return driver;
}

}  // namespace gpu
