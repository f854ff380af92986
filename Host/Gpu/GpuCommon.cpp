/*
 * Builds vertex layouts from fixed-function flag words or from element lists, keeps CPU-side
 * vertex streams, and holds a per-point countdown of injected failures. layoutFromFlags caches one
 * layout per flag word, and createLayout and createStream keep everything they make in vectors of
 * unique_ptr, so a returned pointer stays valid while the device lives, or for a stream until
 * destroy removes it. drawStream checks a byte range against a stream and hands that memory to
 * drawInline. Creation paths call TakeFault, FailNext arms a point and ClearFaults disarms all of
 * them.
 */
#include "Host/Gpu/GpuCommon.h"

#include <cstring>

namespace gpu {

namespace {
// Failures still to inject, one counter per fault point, indexed by the enum value; being at
// namespace scope, the counters are shared by every device and driver in the process.
int g_faults[static_cast<int>(FaultPoint::Count)] = {};

// Byte size of one element of a vertex type; 0 marks a type this code cannot size, which
// createLayout rejects.
int TypeSize(uint8_t type) {
    switch (type) {
    case VT_FLOAT1: return 4;
    case VT_FLOAT2: return 8;
    case VT_FLOAT3: return 12;
    case VT_FLOAT4: return 16;
    case VT_COLOUR: return 4;
    case VT_UBYTE4: return 4;
    default: return 0;
    }
}

// Appends an element at the current end of the layout and grows the stride by its size, so
// elements pack tightly in call order: a float3 position then a colour gives offsets 0 and 12 and
// a stride of 16.
void Add(VertexLayout* l, uint8_t type, uint8_t usage, uint8_t index) {
    VertexElement& e = l->elements[l->count++];
    e.offset = static_cast<uint16_t>(l->stride);
    e.type = type;
    e.usage = usage;
    e.usageIndex = index;
    l->stride += TypeSize(type);
}
}  // namespace

// Arms a fault point so that the next count TakeFault calls for it return true; a later call
// replaces the count rather than adding to it.
void FailNext(FaultPoint point, int count) { g_faults[static_cast<int>(point)] = count; }

void ClearFaults() {
    for (int& f : g_faults) f = 0;
}

// Uses up one armed failure: FailNext(p, 2) makes exactly the next two checks of p fail, and every
// check after that passes.
bool TakeFault(FaultPoint point) {
    int& f = g_faults[static_cast<int>(point)];
    if (f <= 0) return false;
    --f;
    return true;
}

// Decodes a flag word into position, normal, point size, diffuse, specular, then texture sets, in
// that order. For example 0x142 gives a float3 position at 0, a colour at 12 and one float2 set at
// 16, with a stride of 24. Returns false for a position encoding it does not handle or for more
// than 8 texture sets.
bool LayoutFromFlags(uint32_t fvf, VertexLayout* out) {
    *out = VertexLayout{};
    enum : uint32_t {
        POSITION_MASK = 0x400E, XYZ = 0x002, XYZRHW = 0x004, XYZW = 0x4002, NORMAL = 0x010,
        PSIZE = 0x020, DIFFUSE = 0x040, SPECULAR = 0x080, TEXCOUNT_MASK = 0xF00, TEXCOUNT_SHIFT = 8,
    };
    // The mask keeps both the 0x4000 bit and the low position bits, so XYZW is told apart from
    // plain XYZ; any other combination is refused.
    switch (fvf & POSITION_MASK) {
    case XYZ: Add(out, VT_FLOAT3, VU_POSITION, 0); break;
    case XYZRHW:
        Add(out, VT_FLOAT4, VU_POSITIONT, 0);
        out->pretransformed = true;
        break;
    case XYZW: Add(out, VT_FLOAT4, VU_POSITION, 0); break;
    case 0: break;
    default: return false;   // blend weights are not used by this runner
    }
    if (fvf & NORMAL) Add(out, VT_FLOAT3, VU_NORMAL, 0);
    if (fvf & PSIZE) Add(out, VT_FLOAT1, VU_PSIZE, 0);
    if (fvf & DIFFUSE) Add(out, VT_COLOUR, VU_COLOUR, 0);
    if (fvf & SPECULAR) Add(out, VT_COLOUR, VU_COLOUR, 1);
    // Bits 8 to 11 hold the count of texture coordinate sets.
    uint32_t tex = (fvf & TEXCOUNT_MASK) >> TEXCOUNT_SHIFT;
    if (tex > 8) return false;
    for (uint32_t i = 0; i < tex; ++i) {
        // Set i has a 2-bit size code at bit 16 + 2*i. Code 0 means two floats, so a word that
        // leaves those bits clear gets 2D coordinates, while code 1 in bits 18-19 makes set 1 a
        // float3.
        static const uint8_t kSize[4] = {VT_FLOAT2, VT_FLOAT3, VT_FLOAT4, VT_FLOAT1};
        Add(out, kSize[(fvf >> (16 + 2 * i)) & 3], VU_TEXCOORD, static_cast<uint8_t>(i));
    }
    return true;
}

// Returns the cached layout for the word, decoding and storing it on first use. A word that fails
// to decode is not cached, so it is decoded again on every call. The unique_ptr keeps each
// layout's address fixed as the vector grows.
const VertexLayout* DeviceBase::layoutFromFlags(uint32_t fvf) {
    for (const FlagLayout& f : m_flagLayouts)
        if (f.fvf == fvf) return f.layout.get();
    auto layout = std::make_unique<VertexLayout>();
    if (!LayoutFromFlags(fvf, layout.get())) return nullptr;
    m_flagLayouts.push_back(FlagLayout{fvf, std::move(layout)});
    return m_flagLayouts.back().layout.get();
}

// Copies the caller's elements as given, so offsets may overlap or leave gaps. The stride becomes
// the furthest end of any element: a float3 at 0 and a colour at 16 give 20. A bad count, an
// unsized type or a usage past VU_SAMPLE returns null and stores nothing. Each call makes a new
// layout, even for input it has seen before.
const VertexLayout* DeviceBase::createLayout(const VertexElement* elements, int count) {
    if (count < 0 || count > VertexLayout::MaxElements) return nullptr;
    auto layout = std::make_unique<VertexLayout>();
    for (int i = 0; i < count; ++i) {
        const VertexElement& e = elements[i];
        int size = TypeSize(e.type);
        if (size == 0 || e.usage > VU_SAMPLE) return nullptr;
        layout->elements[i] = e;
        if (e.usage == VU_POSITIONT) layout->pretransformed = true;
        if (e.offset + size > layout->stride) layout->stride = e.offset + size;
    }
    layout->count = count;
    m_layouts.push_back(std::move(layout));
    return m_layouts.back().get();
}

// Zero bytes or an armed CreateStream fault returns null. Otherwise the stream's memory is
// zero-filled and owned by the device until destroy.
VertexStream* DeviceBase::createStream(size_t bytes, bool dynamic) {
    if (bytes == 0 || TakeFault(FaultPoint::CreateStream)) return nullptr;
    auto s = std::make_unique<VertexStream>();
    s->bytes = bytes;
    s->dynamic = dynamic;
    s->memory.assign(bytes, 0);
    m_streams.push_back(std::move(s));
    return m_streams.back().get();
}

// Looks the stream up by address, so an unknown or null pointer is ignored. Erasing frees the
// stream, and any pointer map returned into it can no longer be used.
void DeviceBase::destroy(VertexStream* stream) {
    for (size_t i = 0; i < m_streams.size(); ++i)
        if (m_streams[i].get() == stream) {
            m_streams.erase(m_streams.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Returns a pointer straight into the stream's memory and ignores the mode. Writing the check as
// length > bytes - offset keeps offset + length from overflowing: with 100 bytes, offset 90 and
// length 20 fail.
void* DeviceBase::map(VertexStream* stream, size_t offset, size_t length, MapMode) {
    if (!stream || offset > stream->bytes || length > stream->bytes - offset) return nullptr;
    stream->mapped = true;
    return stream->memory.data() + offset;
}

void DeviceBase::unmap(VertexStream* stream) {
    if (stream) stream->mapped = false;
}

// Checks that stride * count bytes from offset lie inside the stream and then draws from its
// memory; any failed check returns without drawing. The layout is not checked here, because
// drawInline rejects null.
void DeviceBase::drawStream(Primitive kind, const VertexLayout* layout, VertexStream* stream, size_t offset,
                            int stride, int count) {
    if (!stream || stride <= 0 || count <= 0 || offset > stream->bytes) return;
    // Both factors are positive here and are widened before multiplying, so the product cannot
    // overflow int.
    size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(count);
    if (bytes > stream->bytes - offset) return;
    drawInline(kind, layout, stream->memory.data() + offset, stride, count);
}

int DeviceBase::SupportedSamples(int samples) const {
    // The mask holds one bit per count, so only 2, 4, 8 and 16 can be looked up in it.
    if (samples != 2 && samples != 4 && samples != 8 && samples != 16) return 0;
    // Returns the count itself when its bit is set. A mask of 6 offers 2 and 4, so a request for 8
    // gives 0.
    return (m_caps.sampleCountMask & static_cast<uint32_t>(samples)) ? samples : 0;
}

}  // namespace gpu
