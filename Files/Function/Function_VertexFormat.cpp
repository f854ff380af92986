// The vertex_format_* built-ins: a script builds a format element by element, then finishes it
// under a new id.
#include <string>

#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Services/ErrorReport.h"

namespace {

// Adds the element, or reports why not under the adder's name.
void AddElement(const char* name, int type, int usage) {
    // Every failure is reported as non-fatal, and nothing is returned to the script.
    switch (GR_VertexFormat_Add(type, usage)) {
    case VertexFormatAdd::Added: return;
    case VertexFormatAdd::NoFormat:
        // NoFormat means no vertex_format_begin() is open.
        Error_Report((std::string(name) + "(): haven't started a new format.").c_str(), false);
        return;
    case VertexFormatAdd::Full: Error_Report((std::string(name) + "(): Too many elements").c_str(), false); return;
    }
}

void F_VertexFormatBegin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
    // The result stays -1 even when the format starts; only vertex_format_end returns an id.
    Function_SetReal(result, -1);
    if (argc != 0) {
        Error_Report("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (!GR_VertexFormat_Begin())
        Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.", false);
}

void F_VertexFormatDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // A call with no argument does nothing and reports nothing.
    if (argc < 1) return;
    GR_VertexFormat_Delete(ZKGetUint32(args, 0));
}

void F_VertexFormatEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    const int32_t id = GR_VertexFormat_End();
    // -1 means no format was open; the result is then left unset.
    if (id == -1) {
        Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    Function_SetReal(result, id);
}

void F_VertexFormatAddPosition(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddElement("vertex_format_add_position", VF_FLOAT2, VF_USAGE_POSITION);
}
void F_VertexFormatAddPosition3d(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddElement("vertex_format_add_position_3d", VF_FLOAT3, VF_USAGE_POSITION);
}
void F_VertexFormatAddColour(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddElement("vertex_format_add_colour", VF_COLOUR, VF_USAGE_COLOUR);
}
void F_VertexFormatAddNormal(RValue&, CInstance*, CInstance*, int, RValue*) {
    AddElement("vertex_format_add_normal", VF_FLOAT3, VF_USAGE_NORMAL);
}
void F_VertexFormatAddTexcoord(RValue&, CInstance*, CInstance*, int, RValue*) {
    // The messages use the name as it stands here, even when the script called the
    // vertex_format_add_texcoord alias.
    AddElement("vertex_format_add_textcoord", VF_FLOAT2, VF_USAGE_TEXCOORD);
}

void F_VertexFormatAddCustom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // Arguments the call did not pass read as 0, which no check accepts.
    const int type = argc > 0 ? ZKGetInt32(args, 0) : 0;
    const int usage = argc > 1 ? ZKGetInt32(args, 1) : 0;
    // Both ranges rely on the type and usage constants being contiguous between the bounds named
    // here.
    if (type < VF_FLOAT1 || type > VF_UBYTE4) {
        Error_Report("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < VF_USAGE_POSITION || usage > VF_USAGE_SAMPLE) {
        Error_Report("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    AddElement("vertex_format_add_custom", type, usage);
}

}  // namespace

// The colour/color and textcoord/texcoord pairs each share one routine, so either spelling behaves
// the same.
void Function_VertexFormat_Init() {
    Function_Add("vertex_format_begin", F_VertexFormatBegin, 0, 0);
    Function_Add("vertex_format_delete", F_VertexFormatDelete, 1, 0);
    Function_Add("vertex_format_end", F_VertexFormatEnd, 0, 0);
    Function_Add("vertex_format_add_position", F_VertexFormatAddPosition, 0, 0);
    Function_Add("vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0, 0);
    Function_Add("vertex_format_add_colour", F_VertexFormatAddColour, 0, 0);
    Function_Add("vertex_format_add_color", F_VertexFormatAddColour, 0, 0);
    Function_Add("vertex_format_add_normal", F_VertexFormatAddNormal, 0, 0);
    Function_Add("vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0, 0);
    Function_Add("vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0, 0);
    Function_Add("vertex_format_add_custom", F_VertexFormatAddCustom, 2, 0);
}
