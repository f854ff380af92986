/*
 * Keeps a headless GPU device in memory. Textures, depth buffers and a window image are plain word
 * arrays, and device calls can be appended to a call log, while draws only add to statistics and
 * optionally keep their vertex bytes. A RecordingDriver hands out RecordingDevice objects, and the
 * device owns each texture, depth buffer and program it creates, freeing them on destroy or in its
 * destructor. The back buffer is built from the settings and bound as colour slot 0; present
 * copies it into the window image, which is what readWindow reads. Programs are not compiled:
 * their GLSL is scanned for main and for uniform declarations, and uniform writes land in
 * per-program float arrays.
 */
#include "Host/Gpu/GpuRecording.h"

#include "Host/Gpu/ShaderInterface.h"
#include "Host/Host_KeptBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <new>
#include <string>
#include <utility>

namespace gpu {

namespace {
// A texture's words, reading zero until written. The block comes from the kept store (or the heap)
// as it was left and is cleared on the first access, unless that access writes every word (the
// upload of a whole texture page): a page's words are then written once, not cleared first. Not a
// vector: that would visit every word of a page on making and on freeing it.
class ZeroedWords {
public:
    // Starts empty; copying is deleted because the object owns its block and the destructor frees
    // it.
    ZeroedWords() = default;
    ZeroedWords(const ZeroedWords&) = delete;
    ZeroedWords& operator=(const ZeroedWords&) = delete;
    ~ZeroedWords() { KeptBlocks_Free(m_words, m_size * sizeof(uint32_t)); }
    // n zeroed words in place of what was held.
    void Reset(size_t n) {
        // The old block is freed before the new one is taken, so a failed allocation throws with
        // the object left empty, with no words and size zero.
        KeptBlocks_Free(m_words, m_size * sizeof(uint32_t));
        m_words = nullptr;
        m_size = 0;
        // The guard keeps n times four from wrapping: a count above SIZE_MAX / 4 is treated like a
        // failed allocation and throws.
        void* p = n <= SIZE_MAX / sizeof(uint32_t) ? KeptBlocks_Malloc(n * sizeof(uint32_t)) : nullptr;
        if (!p) throw std::bad_alloc();
        m_words = static_cast<uint32_t*>(p);
        m_size = n;
        // The block holds whatever the store left; the flag defers zeroing until the first access
        // through Cleared.
        m_clearPending = true;
    }
    // The words for a caller that writes all of them before it reads any.
    uint32_t* Overwrite() {
        // Drops the pending clear without zeroing, so any word the caller does not write keeps the
        // store's old contents.
        m_clearPending = false;
        return m_words;
    }
    // Every access except Overwrite runs the pending zeroing first.
    uint32_t* data() { return Cleared(); }
    const uint32_t* data() const { return Cleared(); }
    size_t size() const { return m_size; }
    uint32_t& operator[](size_t i) { return Cleared()[i]; }
    const uint32_t& operator[](size_t i) const { return Cleared()[i]; }

private:
    // Const, yet it zeroes the block once through the mutable flag, so a read through a const
    // object still sees zeros.
    uint32_t* Cleared() const {
        if (m_clearPending) {
            std::memset(m_words, 0, m_size * sizeof(uint32_t));
            m_clearPending = false;
        }
        return m_words;
    }
    uint32_t* m_words = nullptr;
    size_t m_size = 0;
    mutable bool m_clearPending = false;
};
}  // namespace

// A texture whose pixels are one 32-bit word per texel, row-major, width times height words;
// upload, download, copy and clear read and write it.
struct RecordingDevice::MemTexture : Texture {
    ZeroedWords pixels;
};

// A depth buffer holding one float depth and one stencil byte per pixel, both row-major.
struct RecordingDevice::MemDepth : DepthBuffer {
    std::vector<float> depth;
    std::vector<uint8_t> stencil;
};

namespace {

// One pixel of an upload as the 32-bit word the texture reads back as.
uint32_t ToArgb(PixelFormat f, const uint8_t* p) {
    // Clamps to [0, 1] and rounds to one of 256 levels: 0.5 gives lround(127.5) = 128.
    auto byte = [](float v) {
        v = v < 0 ? 0 : v > 1 ? 1 : v;
        return static_cast<uint32_t>(std::lround(v * 255.0f));
    };
    switch (f) {
    case PixelFormat::BGRA4444: {
        // Two bytes, low byte first, give four 4-bit fields.
        uint32_t w = p[0] | (p[1] << 8);
        uint32_t out = 0;
        // Each field widens to a byte by multiplying by 0x11 (0xA becomes 0xAA) and keeps its
        // position, so 0xF0A3 gives 0xFF00AA33.
        for (int i = 0; i < 4; ++i) out |= ((w >> (4 * i)) & 0xF) * 0x11u << (8 * i);
        return out;
    }
    case PixelFormat::R16F:
    case PixelFormat::R32F: {
        float v;
        std::memcpy(&v, p, 4);
        // The value lands in bits 16 to 23 and the other three bytes are 0xFF, so 0.5 reads back
        // as 0xFF80FFFF.
        return 0xFF00FFFFu | byte(v) << 16;
    }
    // Any other format is taken as the 32-bit word itself, in host byte order.
    default: {
        uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    }
}

// True only when the rectangle is non-empty and lies wholly within the texture; a null texture
// fails.
bool Inside(const Texture* t, int x, int y, int w, int h) {
    return t && x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= t->width && y + h <= t->height;
}

// Fills n words with one value: the first few by hand, the rest by doubling copies of what is
// already filled, so a large fill runs at the speed of the library's copy (element stores are slow in
// the sanitizer build, and memmove there is a byte loop).
template <class Word>
void FillWords(Word* p, size_t n, Word value) {
    static_assert(sizeof(Word) == 4, "a 32-bit word");
    // Up to 64 words are stored directly; they seed the copies below.
    const size_t head = std::min<size_t>(n, 64);
    for (size_t i = 0; i < head; ++i) p[i] = value;
    for (size_t done = head; done < n;) {
        // Each step copies at most what is already filled, so source and destination never
        // overlap. For n = 200, 64 words are set by hand, then copies of 64 and 72 words reach 128
        // and 200.
        const size_t step = std::min(done, n - done);
        std::memcpy(p + done, p, step * sizeof(Word));
        done += step;
    }
}

// The mode the driver reports as current; SetRecordingDisplay changes only its width and height,
// and the list of modes stays fixed.
DisplayMode g_display{1024, 768, 32, 60};

class RecordingDriver final : public Driver {
public:
    std::vector<Adapter> adapters() override {
        Adapter a;
        a.description = "Recording device";
        a.deviceName = "Recording display";
        a.current = g_display;
        a.modes = {DisplayMode{640, 480, 32, 60}, DisplayMode{800, 600, 32, 60}, DisplayMode{1024, 768, 32, 60}};
        return {a};
    }
    std::unique_ptr<Device> createDevice(const DeviceSettings& settings, std::string* error) override {
        // When the CreateDevice fault point is taken, creation fails with a message instead of a
        // device.
        if (TakeFault(FaultPoint::CreateDevice)) {
            if (error) *error = "injected device creation failure";
            return nullptr;
        }
        return std::make_unique<RecordingDevice>(settings);
    }
};

}  // namespace

std::unique_ptr<Driver> OpenRecordingDriver() { return std::make_unique<RecordingDriver>(); }

void SetRecordingDisplay(int width, int height) {
    g_display.width = width;
    g_display.height = height;
}

// The capabilities are fixed: textures up to 8192 square, four colour targets, and sample counts 2
// and 4 in the mask. The back buffer is made last so it uses the sample count SupportedSamples
// chose.
RecordingDevice::RecordingDevice(const DeviceSettings& settings) {
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = 8192;
    m_caps.maxColourTargets = 4;
    m_caps.sampleCountMask = 2 | 4;
    m_caps.programmable = true;
    m_caps.dxt = true;
    m_settings = settings;
    m_settings.samples = SupportedSamples(settings.samples);
    MakeBackBuffer();
}

RecordingDevice::~RecordingDevice() {
    // The back buffer is not in m_textures, so it is released separately; destroy(Texture*)
    // ignores it.
    ReleaseBackBuffer();
    for (MemTexture* t : m_textures) delete t;
    for (MemDepth* d : m_depths) delete d;
    for (RecordingProgram* p : m_programs) delete p;
}

Texture* RecordingDevice::backBuffer() { return m_back; }
DepthBuffer* RecordingDevice::backBufferDepth() { return m_backDepth; }

void RecordingDevice::Record(Op op, int32_t a, int32_t b, int32_t c, int32_t d, uint32_t e) {
    // With m_keepCalls off nothing is logged, but the counters in m_stats still change.
    if (m_keepCalls) m_calls.push_back(Call{op, a, b, c, d, e});
}

void RecordingDevice::MakeBackBuffer() {
    m_back = new MemTexture;
    // Sizes below one become one, so the pixel array is never empty.
    m_back->width = std::max(1, m_settings.width);
    m_back->height = std::max(1, m_settings.height);
    m_back->colourTarget = true;
    m_back->samples = m_settings.samples;
    m_back->pixels.Reset(static_cast<size_t>(m_back->width) * m_back->height);
    if (m_settings.depth != DepthFormat::None) {
        m_backDepth = new MemDepth;
        m_backDepth->width = m_back->width;
        m_backDepth->height = m_back->height;
        m_backDepth->format = m_settings.depth;
        // Depth starts at 1.0 and stencil at 0, one entry per back-buffer pixel.
        m_backDepth->depth.assign(m_back->pixels.size(), 1.0f);
        m_backDepth->stencil.assign(m_back->pixels.size(), 0);
    }
    // Binds the new back buffer and depth as the only targets and sets the viewport to cover them,
    // dropping any earlier binding of colour slots 1 to 3.
    m_colour[0] = m_back;
    for (int i = 1; i < 4; ++i) m_colour[i] = nullptr;
    m_depth = m_backDepth;
    m_vp[0] = m_vp[1] = 0;
    m_vp[2] = m_back->width;
    m_vp[3] = m_back->height;
}

void RecordingDevice::ReleaseBackBuffer() {
    // Unbinds the back buffer from the colour and depth slots before deleting it, so those slots
    // hold no freed pointer.
    for (Texture*& c : m_colour)
        if (c == m_back) c = nullptr;
    if (m_depth == m_backDepth) m_depth = nullptr;
    delete m_back;
    delete m_backDepth;
    m_back = nullptr;
    m_backDepth = nullptr;
}

bool RecordingDevice::reconfigure(const DeviceSettings& settings) {
    // Logged before the fault check, so a failed reconfigure still appears in the log.
    Record(Op::Reconfigure, settings.width, settings.height, settings.samples, settings.fullscreen);
    // When the Reset fault is taken, the old back buffer and settings stay in place.
    if (TakeFault(FaultPoint::Reset)) return false;
    ReleaseBackBuffer();
    m_settings = settings;
    m_settings.samples = SupportedSamples(settings.samples);
    MakeBackBuffer();
    // Health is set back to Ok only after a new back buffer exists.
    m_health = Health::Ok;
    return true;
}

void RecordingDevice::beginFrame() {
    // Statistics cover one frame: they are reset here, not at endFrame.
    m_stats = FrameStats{};
    Record(Op::BeginFrame);
}

void RecordingDevice::endFrame() { Record(Op::EndFrame); }

bool RecordingDevice::present() {
    Record(Op::Present);
    ++m_presents;
    // memcpy rather than assign: the sanitizer build's memmove is a byte loop.
    m_window.resize(m_back->pixels.size());
    std::memcpy(m_window.data(), m_back->pixels.data(), m_window.size() * sizeof(uint32_t));
    m_windowW = m_back->width;
    m_windowH = m_back->height;
    return true;
}

Texture* RecordingDevice::createTexture(const TextureSpec& spec) {
    // A size outside 1 to the capability limits, or an injected CreateTexture fault, gives a null
    // result.
    if (spec.width <= 0 || spec.height <= 0 || spec.width > m_caps.maxTextureWidth ||
        spec.height > m_caps.maxTextureHeight || TakeFault(FaultPoint::CreateTexture))
        return nullptr;
    auto* t = new MemTexture;
    t->width = spec.width;
    t->height = spec.height;
    t->format = spec.format;
    t->colourTarget = spec.colourTarget;
    // Only colour targets get a sample count; other textures keep 0.
    t->samples = spec.colourTarget ? SupportedSamples(spec.samples) : 0;
    t->pixels.Reset(static_cast<size_t>(spec.width) * spec.height);
    m_textures.push_back(t);
    return t;
}

DepthBuffer* RecordingDevice::createDepthBuffer(int width, int height, DepthFormat format, int samples) {
    // No depth format means no buffer.
    if (width <= 0 || height <= 0 || format == DepthFormat::None) return nullptr;
    auto* d = new MemDepth;
    d->width = width;
    d->height = height;
    d->format = format;
    d->samples = SupportedSamples(samples);
    d->depth.assign(static_cast<size_t>(width) * height, 1.0f);
    d->stencil.assign(static_cast<size_t>(width) * height, 0);
    m_depths.push_back(d);
    return d;
}

void RecordingDevice::destroy(Texture* texture) {
    auto it = std::find(m_textures.begin(), m_textures.end(), texture);
    // Pointers the device did not create, including the back buffer, are ignored.
    if (it == m_textures.end()) return;
    // Texture-unit and colour-slot bindings are cleared first, so they never name a freed texture.
    for (Texture*& b : m_bound)
        if (b == texture) b = nullptr;
    for (Texture*& c : m_colour)
        if (c == texture) c = nullptr;
    delete *it;
    m_textures.erase(it);
}

void RecordingDevice::destroy(DepthBuffer* depth) {
    auto it = std::find(m_depths.begin(), m_depths.end(), depth);
    if (it == m_depths.end()) return;
    // A destroyed depth target is unbound so the next clear skips it.
    if (m_depth == depth) m_depth = nullptr;
    delete *it;
    m_depths.erase(it);
}

void RecordingDevice::setColourTarget(int slot, Texture* target) {
    // Slots outside 0 to 3 are dropped without being logged.
    if (slot < 0 || slot > 3) return;
    m_colour[slot] = target;
    // The log holds a code, not a pointer: -1 for the back buffer, 1 for another texture, 0 for
    // none.
    Record(Op::ColourTarget, slot, target == m_back ? -1 : target ? 1 : 0);
}

void RecordingDevice::setDepthTarget(DepthBuffer* depth) {
    m_depth = depth;
    Record(Op::DepthTarget, depth == m_backDepth ? -1 : depth ? 1 : 0);
}

Texture* RecordingDevice::colourTarget(int slot) const {
    return slot >= 0 && slot < 4 ? m_colour[slot] : nullptr;
}

// The two depth-range arguments are ignored; only the rectangle is kept, and clear uses it.
void RecordingDevice::setViewport(int x, int y, int width, int height, float, float) {
    m_vp[0] = x;
    m_vp[1] = y;
    m_vp[2] = width;
    m_vp[3] = height;
    Record(Op::Viewport, x, y, width, height);
}

void RecordingDevice::clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
    Record(Op::Clear, static_cast<int32_t>(flags), 0, 0, 0, argb);
    // The cleared area is the viewport cut to each target's own size, so targets of different
    // sizes can get different rectangles.
    auto clip = [&](int w, int h, int* x0, int* y0, int* x1, int* y1) {
        *x0 = std::max(0, m_vp[0]);
        *y0 = std::max(0, m_vp[1]);
        *x1 = std::min(w, m_vp[0] + m_vp[2]);
        *y1 = std::min(h, m_vp[1] + m_vp[3]);
    };
    // A clear of whole rows is one span; otherwise row by row. A frame's clears are the largest
    // writes a headless frame makes.
    auto each_span = [&](int w, int h, auto&& fill) {
        int x0, y0, x1, y1;
        clip(w, h, &x0, &y0, &x1, &y1);
        // A viewport wholly off the target clears nothing.
        if (x1 <= x0 || y1 <= y0) return;
        // With a 100-wide target and a full-width viewport over rows 10 to 29, one span of 2000
        // words starts at word 1000.
        if (x0 == 0 && x1 == w) {
            fill(static_cast<size_t>(y0) * w, static_cast<size_t>(y1 - y0) * w);
            return;
        }
        for (int y = y0; y < y1; ++y) fill(static_cast<size_t>(y) * w + x0, static_cast<size_t>(x1 - x0));
    };
    if (flags & ClearColour) {
        for (Texture* t : m_colour) {
            auto* mt = static_cast<MemTexture*>(t);
            if (!mt) continue;
            uint32_t* words = nullptr;
            // The word pointer is chosen on the first span. Only a single span covering the whole
            // texture skips the pending zeroing; a partial clear zeroes first, so texels it misses
            // read as 0.
            each_span(mt->width, mt->height, [&](size_t at, size_t n) {
                // A clear of every word needs no clearing first.
                if (!words) words = at == 0 && n == mt->pixels.size() ? mt->pixels.Overwrite() : mt->pixels.data();
                FillWords(words + at, n, argb);
            });
        }
    }
    auto* md = static_cast<MemDepth*>(m_depth);
    if (md && (flags & (ClearDepth | ClearStencil))) {
        each_span(md->width, md->height, [&](size_t at, size_t n) {
            // Depth uses the same doubling fill with float words; stencil takes the low byte of
            // the value.
            if (flags & ClearDepth) FillWords(md->depth.data() + at, n, depth);
            if (flags & ClearStencil) std::memset(md->stencil.data() + at, static_cast<uint8_t>(stencil), n);
        });
    }
}

void RecordingDevice::setRenderState(uint32_t state, uint32_t value) {
    ++m_stats.stateSends;
    // Only ids below 256 are kept for renderState; other ids are counted and logged.
    if (state < 256) m_states[state] = value;
    Record(Op::RenderState, static_cast<int32_t>(state), 0, 0, 0, value);
}

// Ids of 256 or more read as 0.
uint32_t RecordingDevice::renderState(uint32_t id) const { return id < 256 ? m_states[id] : 0; }

void RecordingDevice::setSamplerState(int unit, uint32_t state, uint32_t value) {
    ++m_stats.stateSends;
    Record(Op::SamplerState, unit, static_cast<int32_t>(state), 0, 0, value);
}

void RecordingDevice::setStageCombine(Combine combine) {
    Record(Op::StageCombine, static_cast<int32_t>(combine));
}

void RecordingDevice::setTransform(Transform which, const float matrix[16]) {
    std::memcpy(m_transforms[static_cast<int>(which)], matrix, sizeof(float) * 16);
    Record(Op::SetTransform, static_cast<int32_t>(which));
}

void RecordingDevice::bindTexture(int unit, Texture* texture) {
    // Every call is logged, but a switch is counted only for an in-range unit whose binding
    // changes.
    Record(Op::BindTexture, unit, texture ? 1 : 0);
    if (unit < 0 || unit >= kTextureUnits || m_bound[unit] == texture) return;
    m_bound[unit] = texture;
    ++m_stats.textureSwitches;
}

// Nothing happens to pixels; only whether a texture was given is logged.
void RecordingDevice::resolve(Texture* texture) { Record(Op::Resolve, texture ? 1 : 0); }

void* RecordingDevice::map(VertexStream* stream, size_t offset, size_t length, MapMode mode) {
    // Offset and length are logged cut to 32 bits; the mapping itself is done by DeviceBase.
    Record(Op::Map, static_cast<int32_t>(mode), static_cast<int32_t>(offset), static_cast<int32_t>(length),
           stream ? static_cast<int32_t>(stream->bytes) : 0);
    return DeviceBase::map(stream, offset, length, mode);
}

std::vector<uint8_t> RecordingDevice::drawVertices(size_t n) const {
    // m_drawStarts has one byte offset per logged draw, and draw n runs to the next start or to
    // the end of m_drawBytes. With starts {0, 48, 48} and 96 bytes, draw 0 is bytes 0 to 47, draw
    // 1 is empty, and draw 2 is bytes 48 to 95.
    if (n >= m_drawStarts.size()) return {};
    size_t end = n + 1 < m_drawStarts.size() ? m_drawStarts[n + 1] : m_drawBytes.size();
    return std::vector<uint8_t>(m_drawBytes.begin() + static_cast<std::ptrdiff_t>(m_drawStarts[n]),
                                m_drawBytes.begin() + static_cast<std::ptrdiff_t>(end));
}

bool RecordingDevice::upload(Texture* texture, int x, int y, int width, int height, const void* src, int rowBytes) {
    // Logged before validation, so rejected uploads are logged too.
    Record(Op::Upload, x, y, width, height);
    int bpp = texture ? BytesPerPixel(texture->format) : 4;
    // Each source row must hold width pixels at the format's size; any bytes beyond that are
    // skipped by stepping rowBytes.
    if (!Inside(texture, x, y, width, height) || rowBytes < width * bpp) return false;
    auto* t = static_cast<MemTexture*>(texture);
    const auto* s = static_cast<const uint8_t*>(src);
    // Words of the 32-bit formats read back as they are: whole rows copy at once.
    const bool asIs = t->format == PixelFormat::BGRA8 || t->format == PixelFormat::DXT5;
    const bool whole = x == 0 && y == 0 && width == t->width && height == t->height;
    // An upload of the whole texture writes every word, so the pending zeroing is skipped.
    uint32_t* words = whole ? t->pixels.Overwrite() : t->pixels.data();
    for (int r = 0; r < height; ++r) {
        uint32_t* row = words + static_cast<size_t>(y + r) * t->width + x;
        const uint8_t* from = s + static_cast<size_t>(r) * rowBytes;
        if (asIs) std::memcpy(row, from, static_cast<size_t>(width) * 4);
        else
            for (int c = 0; c < width; ++c) row[c] = ToArgb(t->format, from + static_cast<size_t>(c) * bpp);
    }
    // Counts the pixel bytes taken, not rowBytes, so row padding is not counted.
    m_stats.bytesUploaded += static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bpp);
    return true;
}

bool RecordingDevice::download(Texture* texture, int x, int y, int width, int height, uint32_t* dst) {
    Record(Op::Download, x, y, width, height);
    if (!Inside(texture, x, y, width, height)) return false;
    auto* t = static_cast<MemTexture*>(texture);
    // dst is packed: row r starts at word r times width.
    for (int r = 0; r < height; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * width, &t->pixels[static_cast<size_t>(y + r) * t->width + x],
                    static_cast<size_t>(width) * 4);
    return true;
}

bool RecordingDevice::copy(Texture* dst, int dx, int dy, Texture* src, int sx, int sy, int width, int height) {
    Record(Op::Copy, dx, dy, width, height);
    if (!Inside(dst, dx, dy, width, height) || !Inside(src, sx, sy, width, height)) return false;
    auto* d = static_cast<MemTexture*>(dst);
    auto* s = static_cast<MemTexture*>(src);
    // The region is staged in a temporary buffer, so a copy within one texture reads every source
    // word before any of them is overwritten.
    std::vector<uint32_t> rows(static_cast<size_t>(width) * height);
    for (int r = 0; r < height; ++r)
        std::memcpy(&rows[static_cast<size_t>(r) * width], &s->pixels[static_cast<size_t>(sy + r) * s->width + sx],
                    static_cast<size_t>(width) * 4);
    for (int r = 0; r < height; ++r)
        std::memcpy(&d->pixels[static_cast<size_t>(dy + r) * d->width + dx], &rows[static_cast<size_t>(r) * width],
                    static_cast<size_t>(width) * 4);
    return true;
}

void RecordingDevice::drawInline(Primitive kind, const VertexLayout* layout, const void* data, int stride, int count) {
    // A start is pushed for every logged draw even when bytes are not kept, so draw indices in
    // drawVertices stay aligned with the draws.
    if (m_keepCalls) m_drawStarts.push_back(m_drawBytes.size());
    if (m_keepCalls && m_keepBytes && data && stride > 0 && count > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_drawBytes.insert(m_drawBytes.end(), p, p + static_cast<size_t>(stride) * static_cast<size_t>(count));
    }
    ++m_stats.drawCalls;
    m_stats.verticesSubmitted += static_cast<uint32_t>(count);
    // Negative counts add no bytes.
    m_stats.bytesUploaded += static_cast<uint64_t>(stride) * static_cast<uint64_t>(count > 0 ? count : 0);
    Record(Op::Draw, static_cast<int32_t>(kind), count, stride, layout ? layout->stride : 0);
}

bool RecordingDevice::readWindow(int x, int y, int width, int height, uint32_t* dst) {
    // The bounds are those of the last presented image.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > m_windowW || y + height > m_windowH)
        return false;
    for (int r = 0; r < height; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * width, &m_window[static_cast<size_t>(y + r) * m_windowW + x],
                    static_cast<size_t>(width) * 4);
    return true;
}

}  // namespace gpu

namespace gpu {

namespace {

// The shape of a GLSL type name; false for types that are not uniforms of the interface.
bool ShapeOfType(const std::string& type, UniformInfo* u) {
    // For each type, columns is the number of components in one register and rows is the number of
    // registers per element: mat2x3 has rows 2 and columns 3.
    struct Shape {
        const char* type;
        UniformKind kind;
        int columns, rows;
    };
    static const Shape kShapes[] = {
        {"float", UniformKind::Float, 1, 1}, {"vec2", UniformKind::Float, 2, 1}, {"vec3", UniformKind::Float, 3, 1},
        {"vec4", UniformKind::Float, 4, 1},  {"int", UniformKind::Int, 1, 1},    {"ivec2", UniformKind::Int, 2, 1},
        {"ivec3", UniformKind::Int, 3, 1},   {"ivec4", UniformKind::Int, 4, 1},  {"bool", UniformKind::Bool, 1, 1},
        {"bvec2", UniformKind::Bool, 2, 1},  {"bvec3", UniformKind::Bool, 3, 1}, {"bvec4", UniformKind::Bool, 4, 1},
        {"mat2", UniformKind::Float, 2, 2},  {"mat3", UniformKind::Float, 3, 3}, {"mat4", UniformKind::Float, 4, 4},
        {"mat2x2", UniformKind::Float, 2, 2}, {"mat3x3", UniformKind::Float, 3, 3}, {"mat4x4", UniformKind::Float, 4, 4},
        {"mat2x3", UniformKind::Float, 3, 2}, {"mat2x4", UniformKind::Float, 4, 2}, {"mat3x2", UniformKind::Float, 2, 3},
        {"mat3x4", UniformKind::Float, 4, 3}, {"mat4x2", UniformKind::Float, 2, 4}, {"mat4x3", UniformKind::Float, 3, 4},
        {"sampler2D", UniformKind::Sampler, 1, 1}, {"samplerCube", UniformKind::Sampler, 1, 1},
        {"sampler3D", UniformKind::Sampler, 1, 1},
    };
    // The match must be exact; the name must not include a precision word or an array suffix.
    for (const Shape& s : kShapes)
        if (type == s.type) {
            u->kind = s.kind;
            u->columns = s.columns;
            u->rows = s.rows;
            return true;
        }
    return false;
}

void ListUniforms(const std::string& source, std::vector<UniformInfo>* out, int* nextUnit) {
    // Matches "uniform [precision] type name [N];". A declaration that lists several names or has
    // an initializer does not match and is not listed.
    static const std::regex kUniform(
        R"(\buniform\s+(?:(?:highp|mediump|lowp)\s+)?(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    for (std::sregex_iterator it(source.begin(), source.end(), kUniform), end; it != end; ++it) {
        UniformInfo u;
        u.name = (*it)[2].str();
        bool known = false;
        // A name already listed, from either stage, is skipped, so a uniform declared in both
        // stages keeps the first stage's shape and slot.
        for (const UniformInfo& o : *out) known |= o.name == u.name;
        // Unknown types are skipped without taking a slot.
        if (known || !ShapeOfType((*it)[1].str(), &u)) continue;
        // An array size that atoi reads as 0 becomes 1.
        u.elements = (*it)[3].matched ? std::max(1, std::atoi((*it)[3].str().c_str())) : 1;
        // mat4 u[3] takes 3 × 4 = 12 registers.
        u.registers = u.elements * u.rows;
        // A slot is the uniform's index in the list, so slots run 0, 1, 2 in order of first
        // appearance.
        u.slot = static_cast<int>(out->size());
        if (u.kind == UniformKind::Sampler) {
            // The base texture keeps its fixed unit. Other samplers take units in order from
            // nextUnit, and once past kLastSamplerUnit they get no unit here.
            if (u.name == shader::kBaseTexture) u.unit = shader::kBaseTextureUnit;
            else if (*nextUnit <= shader::kLastSamplerUnit) u.unit = (*nextUnit)++;
        }
        out->push_back(std::move(u));
    }
}

}  // namespace

Program* RecordingDevice::compileProgram(const ProgramSource& source, ProgramError* error) {
    static const std::regex kMain(R"(\bvoid\s+main\s*\()");
    if (!std::regex_search(source.vertex, kMain) || !std::regex_search(source.fragment, kMain)) {
        // Both sources must contain "void main(". The code is 1 when the vertex source has one, so
        // the fragment source lacks it, and 0 otherwise.
        if (error) *error = ProgramError{std::regex_search(source.vertex, kMain) ? 1 : 0, "no main function"};
        return nullptr;
    }
    auto* p = new RecordingProgram;
    p->serial = m_nextSerial++;
    p->source = source;
    // The sampler unit counter is shared by both stages and starts at 1.
    int nextUnit = 1;
    ListUniforms(source.vertex, &p->uniforms, &nextUnit);
    ListUniforms(source.fragment, &p->uniforms, &nextUnit);
    p->values.resize(p->uniforms.size());
    // Each uniform gets four zeroed floats per register.
    for (size_t i = 0; i < p->uniforms.size(); ++i) p->values[i].assign(static_cast<size_t>(p->uniforms[i].registers) * 4, 0.0f);
    m_programs.push_back(p);
    return p;
}

void RecordingDevice::destroy(Program* program) {
    auto it = std::find(m_programs.begin(), m_programs.end(), program);
    if (it == m_programs.end()) return;
    // Destroying the current program leaves no program in use.
    if (m_program == *it) m_program = nullptr;
    delete *it;
    m_programs.erase(it);
}

void RecordingDevice::useProgram(Program* program) {
    auto it = std::find(m_programs.begin(), m_programs.end(), program);
    // A pointer the device does not own is treated as no program.
    RecordingProgram* p = it == m_programs.end() ? nullptr : *it;
    // Selecting the current program again is neither counted nor logged.
    if (p == m_program) return;
    m_program = p;
    ++m_stats.programSwitches;
    Record(Op::UseProgram, p ? p->serial : 0);
}

// Copies min(count × 4, stored floats) values converted to float, so an oversized count is cut: a
// vec3[2] uniform holds 8 floats, and count 5 writes 8. Unknown programs, bad indices and
// non-positive counts are ignored and not logged.
template <class T>
void RecordingDevice::WriteUniform(Program* program, int uniform, const T* registers, int count, int kind) {
    auto it = std::find(m_programs.begin(), m_programs.end(), program);
    if (it == m_programs.end() || uniform < 0 || static_cast<size_t>(uniform) >= (*it)->uniforms.size() || count <= 0)
        return;
    RecordingProgram* p = *it;
    std::vector<float>& v = p->values[static_cast<size_t>(uniform)];
    const size_t n = std::min(v.size(), static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(registers[i]);
    Record(Op::Uniform, p->serial, uniform, count, kind);
}

// The last argument is the kind code written to the log: 0 for floats, 1 for ints, 2 for bools.
void RecordingDevice::setUniformFloats(Program* program, int uniform, const float* registers, int count) {
    WriteUniform(program, uniform, registers, count, 0);
}
void RecordingDevice::setUniformInts(Program* program, int uniform, const int32_t* registers, int count) {
    WriteUniform(program, uniform, registers, count, 1);
}
void RecordingDevice::setUniformBools(Program* program, int uniform, const int32_t* registers, int count) {
    WriteUniform(program, uniform, registers, count, 2);
}

}  // namespace gpu
