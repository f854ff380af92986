#pragma once
// Vertex formats and vertex buffers. Scripts build a format element by element; each finished format
// lives in a table under an id of 0x1000000 + n (never reused) with the device layout made from it.
// Vertex buffers hold vertices written in a format's layout, and draw through the batcher or, once
// frozen, from a device stream of their own.
#include <cstdint>

#include "Host/Gpu/Gpu.h"
#include "Support/Support_Platform.h"   // Vertex_NeedsByteSwap

class IBuffer;
struct DeviceTexture;
struct VertexBufferNode;

// Element types 1..6 and usages 1..14 as scripts name them.
enum : int { VF_FLOAT1 = 1, VF_FLOAT2, VF_FLOAT3, VF_FLOAT4, VF_COLOUR, VF_UBYTE4 };
enum : int {
    VF_USAGE_POSITION = 1, VF_USAGE_COLOUR, VF_USAGE_NORMAL, VF_USAGE_TEXCOORD, VF_USAGE_BLENDWEIGHT,
    VF_USAGE_BLENDINDICES, VF_USAGE_PSIZE, VF_USAGE_TANGENT, VF_USAGE_BINORMAL, VF_USAGE_TESSFACTOR,
    VF_USAGE_POSITIONT, VF_USAGE_FOG, VF_USAGE_DEPTH, VF_USAGE_SAMPLE
};
constexpr int32_t kVertexFormatIdBase = 0x1000000;
constexpr int kVertexFormatMaxElements = 32;

struct VertexElement {
    int32_t offset;
    int32_t type;
    int32_t usage;
    uint32_t bit;
};

struct VertexFormat {
    int32_t id;
    int32_t elementCount;
    VertexElement* elements;
    const gpu::VertexLayout* declaration;
    uint32_t elementMask;
    uint32_t stride;
    uint32_t usageMask;
    const gpu::Device* declarationDevice;   // the device the declaration belongs to
};

// Bytes of an element type (0 for types outside 1..6).
int GR_VertexFormat_TypeSize(int type);

// The finished format with the id, or null; the last hit is cached.
VertexFormat* GR_VertexFormat_Find(int32_t id);
// Appends an element and answers the new stride.
uint32_t GR_VertexFormat_AddElement(VertexFormat* format, int type, int usage, uint32_t bit);
// Makes the format's device layout (usage indices counted per usage); on failure the console says so
// and the format keeps none.
void GR_VertexFormat_CreateDeclaration(VertexFormat* format);
void GR_VertexFormat_ReleaseDeclaration(VertexFormat* format);
// Every format lets go of its layout before the device goes; a later device makes them again.
void GR_VertexFormat_ReleaseDeclarations();
// Flushes the batch and destroys every format (shut-down). The id counter goes on.
void GR_VertexFormat_FreeAll();
// Reverses the byte order of every component of `count` vertices from `start` in place. Without wrap
// a negative region size means no limit; with wrap the data continues at the region's start.
void GR_VertexFormat_ByteSwap(const VertexFormat* format, uint8_t* data, int count, int start, int regionSize,
                              bool wrap);

// The builder behind vertex_format_*.
enum class VertexFormatAdd { Added, NoFormat, Full };
bool GR_VertexFormat_Begin();                     // false while another format is under construction
VertexFormatAdd GR_VertexFormat_Add(int type, int usage);
int32_t GR_VertexFormat_End();                    // the new id, or -1 with no format under construction
// Flushes the batch, then destroys the format with the id; an unknown id does nothing.
void GR_VertexFormat_Delete(uint32_t id);
// Starts a run: no formats, no builder, ids from 0x1000000 again.
void GR_VertexFormat_Init();

// ---------------------------------------------------------------------------------------------
// Vertex buffers

struct VertexBuffer {
    uint8_t* data;
    uint32_t capacity;
    uint32_t used;
    int32_t elementsInVertex;
    int32_t elementCount;
    uint32_t writtenMask;
    int32_t vertexCount;
    uint8_t frozen;
    int32_t buildingFormat;
    int32_t contentFormat;
    VertexFormat* buildingRecord;
    VertexBufferNode* deviceBuffer;
};

// The record of a buffer number, or null outside the list or for an empty slot.
VertexBuffer* GR_VertexBuffer_Find(int number);
// A new zero-filled buffer of `size` bytes in the lowest empty slot: its number, or -1 when the
// memory cannot be had.
int GR_VertexBuffer_Create(int64_t size);
void GR_VertexBuffer_Delete(int number);
// Releases every buffer's device stream (shut-down).
void GR_VertexBuffer_ReleaseDeviceBuffers();
// Releases everything the buffers hold and the list itself.
void GR_VertexBuffer_FreeAll();

enum class VertexBeginResult { Ok, BadBuffer, BadFormat };
VertexBeginResult GR_VertexBuffer_Begin(VertexBuffer* b, int32_t format);
enum class VertexEndResult { Ok, BadBuffer, HalfWritten };
VertexEndResult GR_VertexBuffer_End(VertexBuffer* b);

// Validating write of one element: `usage` 0 matches any usage of the type.
enum class VertexWriteResult { Ok, BadBuffer, NotBegun, FormatInvalid, AlreadyWritten, NoSuchType, NoMemory };
VertexWriteResult GR_VertexBuffer_WriteChecked(VertexBuffer* b, int usage, int type, const void* bytes);
// Release write: the bytes go at the used mark in call order. A number that names no buffer, a frozen
// buffer or one outside vertex_begin..vertex_end takes nothing.
void GR_VertexBuffer_WriteRelease(int number, const void* bytes, uint32_t size);

// The device texture of a script texture value: a loaded page id, a live entry handle, or none (-1
// and every other value).
DeviceTexture* GR_VertexBuffer_Texture(int64_t value);
// Draws the content (primitive type 1..6 already checked by the caller); false when the content
// format is gone.
bool GR_VertexBuffer_Submit(VertexBuffer* b, int primType, DeviceTexture* texture);
// Moves the content into a device stream; false (buffer unchanged) when that cannot be made.
bool GR_VertexBuffer_Freeze(VertexBuffer* b);
// A buffer holding a copy of a byte buffer's used bytes (at least 256 bytes of room) as finished
// vertices of the format: its number, or -1.
int GR_VertexBuffer_CreateFromBuffer(const IBuffer* source, const VertexFormat* format);
// A buffer of exactly stride × count bytes copied from the byte buffer at the offset (clamped, or
// wrapped for a wrap buffer): its number, or -1 for a negative count or a size memory cannot hold.
int GR_VertexBuffer_CreateFromBufferExt(const IBuffer* source, const VertexFormat* format, int offset, int count);

