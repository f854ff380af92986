#include "Graphics_API/Graphics_Load.h"

#include "Code/Code_DataView.h"
#include "Graphics_API/GR_Shader.h"
#include "Room/Room_Camera.h"
#include "Services/Console.h"

namespace {

// Reads one SHDR entry at `at`; false when a word, the attribute list or a text lies outside the block.
bool ReadShaderEntry(const DataView& v, size_t at, Shader* s) {
    uint32_t w[11];
    for (size_t i = 0; i < 11; ++i)
        if (!v.U32(at + 4 * i, &w[i])) return false;
    const char* text = nullptr;
    if (!v.StringRef(w[0], &text)) return false;
    s->name = text ? text : "";
    s->type = static_cast<int>(w[1] & 0x7FFFFFFFu);
    for (int k = 0; k < SHADER_SOURCES; ++k) {
        if (!v.StringRef(w[2 + k], &text)) return false;
        s->sources[k] = text ? text : "";
    }
    const uint32_t n = w[10];
    size_t pos = at + 44;
    if (!v.Has(pos, static_cast<size_t>(n) * 4)) return false;
    for (uint32_t i = 0; i < n; ++i, pos += 4) {
        uint32_t ref = 0;
        if (!v.U32(pos, &ref) || !v.StringRef(ref, &text)) return false;
        s->attributes.emplace_back(text ? text : "");
    }
    if (w[1] & 0x80000000u) {
        uint32_t version = 0;
        if (!v.U32(pos, &version)) return false;
        pos += 4;
        const int pairs = version >= 2 ? 6 : version >= 1 ? 4 : 0;
        for (int i = 0; i < pairs; ++i, pos += 8)
            if (!v.U32(pos, &s->blobOffset[i]) || !v.U32(pos + 4, &s->blobSize[i])) return false;
    }
    return true;
}

}  // namespace

bool Shader_Load(const DataView& v, size_t offset, size_t length) {
    Shader_FreeAll();
    uint32_t count = 0;
    if (!v.List(offset, offset + length, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0;
        v.U32(offset + 4 + 4 * static_cast<size_t>(i), &at);
        Shader fields;
        // An absent entry keeps its slot, so later shaders keep their ids.
        if (at == 0) {
            Shader_AddEmpty();
            continue;
        }
        const bool readable = ReadShaderEntry(v, at, &fields);
        Shader* s = Shader_Add(std::move(fields));
        if (readable && Shader_Compile(s)) continue;
        // Neither a desktop nor an ES pair (or an entry that does not fit the file): kept, unusable.
        dbg_csol->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n", s->name.c_str());
        s->hasError = true;
        s->errorText = "Invalid shader";
        s->errorStage = 0;
    }
    return true;
}

void GR_Camera_CreateDefault() { g_DefaultCameraId = Camera_Create()->id; }
