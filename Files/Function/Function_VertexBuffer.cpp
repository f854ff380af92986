// The vertex buffer built-ins. The element writers, vertex_submit and vertex_freeze come in two
// families: the validating one checks every call, the release one only keeps calls inside live
// buffers; Function_VertexWrite_Init installs one or the other under the same names.
#include <cstring>
#include <string>

#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/ErrorReport.h"

namespace {

// What one writer takes and where its values go.
struct Writer {
    // The built-in's name; Function_VertexBuffer_Init and Function_VertexWrite_Init register and
    // swap each row under it.
    const char* name;
    int argc;        // the buffer and the values
    int usage;       // 0: any usage of the type
    // The element type GR_VertexBuffer_WriteChecked must find in the buffer's format, together
    // with usage.
    int type;
    uint32_t size;   // bytes of the values
    // Fills out from args[1] onward; args[0] is always the buffer number and is never packed.
    void (*pack)(const RValue* args, uint8_t* out);
};

// Writes arguments 1..N as 4-byte floats in host byte order, so N=3 fills offsets 0, 4 and 8 (12
// bytes), which matches the size column of the rows that use it.
template <int N>
void PackFloats(const RValue* args, uint8_t* out) {
    for (int i = 0; i < N; ++i) {
        const float f = ZKGetFloat(args, 1 + i);
        std::memcpy(out + 4 * i, &f, 4);
    }
}
// Merges the colour in argument 1 with the alpha in argument 2 into one 32-bit value through
// GR_Colour_ToARGB.
void PackColour(const RValue* args, uint8_t* out) {
    const uint32_t argb = GR_Colour_ToARGB(ZKGetUint32(args, 1), ZKGetFloat(args, 2));
    std::memcpy(out, &argb, 4);
}
// Argument 1 is taken as an already packed 32-bit colour and copied unchanged.
void PackArgb(const RValue* args, uint8_t* out) {
    const uint32_t argb = ZKGetUint32(args, 1);
    std::memcpy(out, &argb, 4);
}
// Each of arguments 1..4 keeps only its low 8 bits, so 300 is stored as 44 and 256 as 0.
void PackUbyte4(const RValue* args, uint8_t* out) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(ZKGetUint32(args, 1 + i));
}

// A row's position is the template index W in F_WriteChecked, F_WriteRelease and Forms, so rows
// must not be reordered without keeping that list in step. Each argc is one more than the number
// of packed values, and no size exceeds the 16-byte scratch arrays. vertex_colour and vertex_color
// are identical rows, so both names behave the same.
constexpr Writer kWriters[] = {
    {"vertex_position", 3, VF_USAGE_POSITION, VF_FLOAT2, 8, PackFloats<2>},
    {"vertex_position_3d", 4, VF_USAGE_POSITION, VF_FLOAT3, 12, PackFloats<3>},
    {"vertex_colour", 3, VF_USAGE_COLOUR, VF_COLOUR, 4, PackColour},
    {"vertex_color", 3, VF_USAGE_COLOUR, VF_COLOUR, 4, PackColour},
    {"vertex_argb", 2, VF_USAGE_COLOUR, VF_COLOUR, 4, PackArgb},
    {"vertex_texcoord", 3, VF_USAGE_TEXCOORD, VF_FLOAT2, 8, PackFloats<2>},
    {"vertex_normal", 4, VF_USAGE_NORMAL, VF_FLOAT3, 12, PackFloats<3>},
    {"vertex_float1", 2, 0, VF_FLOAT1, 4, PackFloats<1>},
    {"vertex_float2", 3, 0, VF_FLOAT2, 8, PackFloats<2>},
    {"vertex_float3", 4, 0, VF_FLOAT3, 12, PackFloats<3>},
    {"vertex_float4", 5, 0, VF_FLOAT4, 16, PackFloats<4>},
    {"vertex_ubyte4", 5, 0, VF_UBYTE4, 4, PackUbyte4},
};
constexpr int kWriterCount = static_cast<int>(sizeof kWriters / sizeof kWriters[0]);
// The largest argc in kWriters; F_WriteRelease pads to this many arguments, and no pack function
// reads an index above 4.
constexpr int kMaxWriterArgs = 5;

// Returns nullptr only for Ok, which lets callers use the result directly as the "report an error"
// condition.
const char* WriteError(VertexWriteResult r) {
    switch (r) {
    case VertexWriteResult::BadBuffer: return "VERTEX BUILDER: Illegal vertex buffer specified.";
    case VertexWriteResult::NotBegun: return "VERTEX BUILDER: Must use vertex_begin() before writing to buffer";
    case VertexWriteResult::FormatInvalid: return "VERTEX BUILDER: vertex format invalid\n\n";
    case VertexWriteResult::AlreadyWritten:
        return "VERTEX BUILDER: element already written, must write the whole vertex first\n\n";
    case VertexWriteResult::NoSuchType: return "VERTEX BUILDER: Vertex format does not contain selected type.\n\n";
    case VertexWriteResult::NoMemory: return "VERTEX BUILDER: could not grow the vertex buffer";
    case VertexWriteResult::Ok: break;
    }
    return nullptr;
}

template <int W>
void F_WriteChecked(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const Writer& w = kWriters[W];
    // The result is 0 on every path, success included.
    Function_SetReal(result, 0);
    // The count must match exactly; one argument too many or too few stops before anything is
    // read.
    if (argc != w.argc) {
        Error_Report("VERTEX BUILDER: Illegal argument count", true);
        return;
    }
    VertexBuffer* b = GR_VertexBuffer_Find(ZKGetInt32(args, 0));
    uint8_t bytes[16];
    // Packing runs before the buffer is checked, so the arguments are read even when the write is
    // then refused.
    w.pack(args, bytes);
    if (const char* error = WriteError(GR_VertexBuffer_WriteChecked(b, w.usage, w.type, bytes)))
        Error_Report(error, true);
}

// No count check and no result: it packs whatever was passed and hands the buffer number, the
// bytes and the row's size to GR_VertexBuffer_WriteRelease.
template <int W>
void F_WriteRelease(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    const Writer& w = kWriters[W];
    // A short call reads 0 for what it did not pass, never past its arguments.
    RValue padded[kMaxWriterArgs];
    // Arguments past the fifth are ignored. For example, vertex_float3(buf, 1) packs from [buf, 1,
    // 0, 0, 0] and writes 1.0, 0.0, 0.0.
    for (int i = 0; i < kMaxWriterArgs; ++i) padded[i] = i < argc ? args[i] : RValue_MakeReal(0);
    uint8_t bytes[16];
    w.pack(padded, bytes);
    GR_VertexBuffer_WriteRelease(ZKGetInt32(padded, 0), bytes, w.size);
}

// The pack expands into one validating and one release routine per writer index; the index list in
// Forms must cover every row of kWriters, which the static_assert checks by count.
template <int... W>
struct WriterForms {
    static constexpr TRoutine checked[] = {F_WriteChecked<W>...};
    static constexpr TRoutine release[] = {F_WriteRelease<W>...};
};
using Forms = WriterForms<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11>;
static_assert(sizeof Forms::checked / sizeof(TRoutine) == kWriterCount, "one form per writer");

// A missing argument reads as 0 rather than reading past args.
int ArgInt(int argc, RValue* args, int i) { return i < argc ? ZKGetInt32(args, i) : 0; }

// Draws the buffer: validating checks first when asked; the texture and the format check always.
void Submit(RValue& result, int argc, RValue* args, bool validate) {
    // Submit never changes this -1, whether or not the draw succeeds.
    Function_SetReal(result, -1);
    if (validate && argc != 3) {
        Error_Report("vertex_submit: Illegal argument count", true);
        return;
    }
    VertexBuffer* b = GR_VertexBuffer_Find(ArgInt(argc, args, 0));
    const int primType = ArgInt(argc, args, 1);
    if (validate) {
        if (!b) {
            Error_Report("vertex_submit: Illegal vertex buffer specified.", true);
            return;
        }
        if (b->contentFormat == -1) {
            Error_Report("vertex_submit: Must finish with vertex_end() before submitting.", true);
            return;
        }
        // Valid types run from 1 to 6, but a frozen buffer accepts only 1 to 5, so type 6 on a
        // frozen buffer is rejected.
        if (primType < 1 || primType > (b->frozen ? 5 : 6)) {
            Error_Report("vertex_submit: Primitive type error.", true);
            return;
        }
    }
    // Without validation an unknown buffer returns silently, and nothing else is checked before
    // drawing.
    if (!b) return;
    // Argument 2 is the texture when it is passed; otherwise -1 goes to GR_VertexBuffer_Texture.
    DeviceTexture* texture = GR_VertexBuffer_Texture(argc > 2 ? ZKGetNumberOrPtr(args, 2) : -1);
    // This format failure is reported in both the validating and the release form.
    if (!GR_VertexBuffer_Submit(b, primType, texture)) Error_Report("vertex_submit: vertex format invalid", true);
}
void F_VertexSubmit(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Submit(result, argc, args, true);
}
void F_VertexSubmitRelease(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Submit(result, argc, args, false);
}

// The buffer must exist, not already be frozen, and have no build in progress (buildingFormat of
// -1) before it is frozen.
void F_VertexFreeze(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, -1);
    if (argc != 1) {
        Error_Report("vertex_freeze: Illegal argument count", true);
        return;
    }
    VertexBuffer* b = GR_VertexBuffer_Find(ZKGetInt32(args, 0));
    if (!b || b->frozen) {
        Error_Report("vertex_freeze: Illegal vertex buffer specified.", true);
        return;
    }
    if (b->buildingFormat != -1) {
        Error_Report("vertex_freeze: must end the vertex builder first", true);
        return;
    }
    GR_VertexBuffer_Freeze(b);
}
// The release form checks only existence and the frozen flag; the build state and the argument
// count are not looked at.
void F_VertexFreezeRelease(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, -1);
    VertexBuffer* b = GR_VertexBuffer_Find(ArgInt(argc, args, 0));
    if (b && !b->frozen) GR_VertexBuffer_Freeze(b);
}

void F_VertexCreateBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    Function_SetReal(result, -1);
    if (argc != 0) {
        Error_Report("vertex_create_buffer: Illegal argument count", true);
        return;
    }
    // With no argument, a new buffer always starts with 32768 bytes of capacity.
    Function_SetReal(result, GR_VertexBuffer_Create(32768));
}

// No count check: a missing size reads 0, and any size below 256 is raised to 256, so 0 and 100
// both create 256 bytes.
void F_VertexCreateBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const uint32_t size = argc > 0 ? ZKGetUint32(args, 0) : 0;
    Function_SetReal(result, GR_VertexBuffer_Create(size < 256 ? 256 : size));
}

// Existence is checked first, so GR_VertexBuffer_Delete is only reached for a number that
// GR_VertexBuffer_Find resolves.
void F_VertexDeleteBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, -1);
    if (argc != 1) {
        Error_Report("vertex_delete_buffer: Illegal argument count", true);
        return;
    }
    const auto number = static_cast<int>(ZKGetUint32(args, 0));
    if (!GR_VertexBuffer_Find(number)) {
        Error_Report("vertex_delete_buffer: Invalid vertex buffer specified", true);
        return;
    }
    GR_VertexBuffer_Delete(number);
}

// Missing arguments read as 0. Failures go through ZKError, not Error_Report, and the result is
// never set.
void F_VertexBegin(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    switch (GR_VertexBuffer_Begin(GR_VertexBuffer_Find(ArgInt(argc, args, 0)), ArgInt(argc, args, 1))) {
    case VertexBeginResult::BadBuffer: ZKError("Illegal vertex buffer specified"); return;
    case VertexBeginResult::BadFormat: ZKError("Illegal vertex format specified"); return;
    case VertexBeginResult::Ok: return;
    }
}

void F_VertexEnd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    switch (GR_VertexBuffer_End(GR_VertexBuffer_Find(ArgInt(argc, args, 0)))) {
    case VertexEndResult::BadBuffer: ZKError("Illegal vertex buffer specified."); return;
    case VertexEndResult::HalfWritten: ZKError("Must finish writing vertex before end."); return;
    case VertexEndResult::Ok: return;
    }
}

// An error leaves the result at 0, the same value an empty buffer returns.
void F_VertexGetNumber(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Function_SetReal(result, 0);
    if (argc != 1) {
        Error_Report("vertex_get_number: Illegal argument count", true);
        return;
    }
    const VertexBuffer* b = GR_VertexBuffer_Find(ZKGetInt32(args, 0));
    if (!b) {
        Error_Report("vertex_get_number: specified vertex buffer doesn't exists", true);
        return;
    }
    Function_SetReal(result, b->vertexCount);
}

void F_VertexGetBufferSize(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const VertexBuffer* b = GR_VertexBuffer_Find(ArgInt(argc, args, 0));
    if (!b) {
        Function_SetReal(result, -1);
        ZKError("Vertex Buffer index is out of range");
        return;
    }
    // This is the allocated size in bytes, not the amount of vertex data written.
    Function_SetReal(result, b->capacity);
}

// The checks both byte-buffer forms share: the byte buffer and the format, or null after the error.
const VertexFormat* SourceAndFormat(const char* name, int argc, int want, RValue* args, IBuffer** source) {
    std::string prefix(name);
    if (argc != want) {
        Error_Report((prefix + ": Illegal argument count").c_str(), true);
        return nullptr;
    }
    *source = Buffer_Find(ZKGetInt32(args, 0));
    if (!*source) {
        Error_Report((prefix + ": specified buffer doesn't exists").c_str(), true);
        return nullptr;
    }
    const VertexFormat* f = GR_VertexFormat_Find(ZKGetInt32(args, 1));
    if (!f) Error_Report((prefix + ": specified vertex format doesn't exist").c_str(), true);
    return f;
}

// A negative number reports the failure and leaves the caller's preset result of -1.
void SetCreated(RValue& result, const char* name, int number) {
    if (number < 0) {
        Error_Report((std::string(name) + ": could not create vertex buffer").c_str(), true);
        return;
    }
    Function_SetReal(result, number);
}

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char kName[] = "vertex_create_buffer_from_buffer";
    Function_SetReal(result, -1);
    IBuffer* source = nullptr;
    const VertexFormat* f = SourceAndFormat(kName, argc, 2, args, &source);
    if (f) SetCreated(result, kName, GR_VertexBuffer_CreateFromBuffer(source, f));
}

void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char kName[] = "vertex_create_buffer_from_buffer_ext";
    Function_SetReal(result, -1);
    IBuffer* source = nullptr;
    const VertexFormat* f = SourceAndFormat(kName, argc, 4, args, &source);
    if (f)
        SetCreated(result, kName,
                   GR_VertexBuffer_CreateFromBufferExt(source, f, ZKGetInt32(args, 2), ZKGetInt32(args, 3)));
}

}  // namespace

// The writer names start out with their validating forms; Function_VertexWrite_Init can later swap
// them by name.
void Function_VertexBuffer_Init() {
    Function_Add("vertex_create_buffer", F_VertexCreateBuffer, 0, 0);
    Function_Add("vertex_create_buffer_ext", F_VertexCreateBufferExt, 1, 0);
    Function_Add("vertex_delete_buffer", F_VertexDeleteBuffer, 1, 0);
    Function_Add("vertex_begin", F_VertexBegin, 2, 0);
    Function_Add("vertex_end", F_VertexEnd, 1, 0);
    for (int i = 0; i < kWriterCount; ++i)
        Function_Add(kWriters[i].name, Forms::checked[i], kWriters[i].argc, 0);
    Function_Add("vertex_submit", F_VertexSubmit, 3, 0);
    Function_Add("vertex_freeze", F_VertexFreeze, 1, 0);
    Function_Add("vertex_get_number", F_VertexGetNumber, 1, 0);
    Function_Add("vertex_get_buffer_size", F_VertexGetBufferSize, 1, 0);
    Function_Add("vertex_create_buffer_from_buffer", F_VertexCreateBufferFromBuffer, 2, 0);
    Function_Add("vertex_create_buffer_from_buffer_ext", F_VertexCreateBufferFromBufferExt, 4, 0);
}

// Only the twelve writer names, vertex_submit and vertex_freeze are swapped. All the other
// built-ins keep their single form, whichever mode is chosen.
void Function_VertexWrite_Init(bool validate) {
    for (int i = 0; i < kWriterCount; ++i)
        Function_Replace(kWriters[i].name, validate ? Forms::checked[i] : Forms::release[i]);
    Function_Replace("vertex_submit", validate ? F_VertexSubmit : F_VertexSubmitRelease);
    Function_Replace("vertex_freeze", validate ? F_VertexFreeze : F_VertexFreezeRelease);
}
