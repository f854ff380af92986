// The surface built-ins: argument checks and result shaping over the surface table, target stack and
// surface drawing of Graphics_API/GR_Surface.
#include <cstdio>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Debug/Debug_Tags.h"
#include "Function/Function_Graphics.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Surface.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/ErrorReport.h"
#include "Services/RunSettings.h"
#include "Support/Support_Image.h"

namespace {

// Declares a built-in with the signature every table row needs; the two instance pointers are left
// unnamed because no surface built-in reads them.
#define F(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// Upper bound on a side, checked by surface_resize and by the saves; a side of 8192 passes, 8193
// does not.
constexpr int kLargestSurface = 8192;
constexpr char kNoSurface[] = "Trying to use non-existing surface.";

// The argument readers take argument i of argc; Colour keeps the bits of the signed value, so -1
// becomes 0xFFFFFFFF.
int Int(const RValue* args, int argc, int i) { return ZKGetInt32(argc, args, i); }
float Real(const RValue* args, int argc, int i) { return ZKGetFloat(argc, args, i); }
uint32_t Colour(const RValue* args, int argc, int i) { return static_cast<uint32_t>(ZKGetInt32(argc, args, i)); }

// The surface or the "non-existing surface" error.
bool Existing(int id) {
    // On a missing surface the error is reported and false returned; each caller then returns
    // without setting the result.
    if (GR_Surface_Exists(id)) return true;
    Error_Report(kNoSurface, false);
    return false;
}

// Surface id to texture page id to the device texture object that read-back, copy and draw work
// on.
DeviceTexture* TextureOf(int id) { return GR_Texture_GetObject(GR_Surface_GetTexture(id)); }

// The rectangle of the surface's texture as PNG bytes R, G, B, A written under the name; a failed
// read-back writes nothing. Sides beyond the largest surface are a read-back that fails.
void SaveRect(int id, const char* name, int x, int y, int w, int h) {
    // Both sides are checked before any read-back; the pixel count is then taken as a size_t
    // product, so 8192 by 8192 gives 67108864 pixels.
    if (w > kLargestSurface || h > kLargestSurface) return;
    uint32_t* px = GR_Surface_ReadPixels(TextureOf(id), x, y, w, h);
    if (px == nullptr) return;
    // The read-back pixels have red and blue the other way round from the order the PNG writer
    // takes; the count is in pixels, not bytes.
    Image_SwapRedBlue(px, static_cast<size_t>(w) * static_cast<size_t>(h));
    write_png_file(name, reinterpret_cast<const uint8_t*>(px), w, h);
    // The read-back buffer is the caller's to free, and it goes back to the memory manager only
    // after the write.
    MM_Free(px);
}

// One pixel as a script colour (red in the low byte) with alpha in the top byte; false when the
// read-back fails.
bool ReadPixel(int id, int x, int y, uint32_t* colour) {
    uint32_t* px = GR_Surface_ReadPixels(TextureOf(id), x, y, 1, 1);
    if (px == nullptr) return false;
    // The pixel is copied out before the buffer is freed; the red and blue bytes are then swapped
    // and the other two kept, so 0x80112233 becomes 0x80332211.
    const uint32_t argb = px[0];
    MM_Free(px);
    *colour = (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
    return true;
}

// A running room's size, or 0 with no room; the tiled draws use these as the area they cover.
float RoomWidth() { return g_RunRoom ? static_cast<float>(g_RunRoom->width) : 0.0f; }
float RoomHeight() { return g_RunRoom ? static_cast<float>(g_RunRoom->height) : 0.0f; }

int Create(const RValue* args, int argc, bool special) {
    const int w = Int(args, argc, 0), h = Int(args, argc, 1);
    // Only a zero side is rejected here; the -1 that follows is what surface_create and
    // surface_create_special give the script.
    if (w == 0 || h == 0) {
        ZKError("Can't create a surface with either a width or height of 0");
        return -1;
    }
    // The special form passes the script's third argument as the create call's last parameter.
    const int id = special ? GR_Surface_CreateSpecial(w, h, -1, Int(args, argc, 2)) : GR_Surface_Create(w, h, -1);
    // A tag is added only for a created surface (id 0 or above), and only when tags are wanted.
    if (id >= 0 && Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_SURFACE, "Create %ix%i surface (id %i)", w, h, id);
    return id;
}

// Copies a rectangle of the source into the destination with the destination as target and depth
// testing off; a copy is raw, so blending is off for anything the copy flushes.
void Copy(int dst, int x, int y, int src, int left, int top, int w, int h, bool whole) {
    // The short-circuit means that when both surfaces are missing, the error is reported once.
    if (!Existing(dst) || !Existing(src)) return;
    // A whole copy ignores the passed rectangle and takes the source from its top-left corner at
    // its full size.
    if (whole) {
        left = top = 0;
        w = GR_Surface_GetWidth(src);
        h = GR_Surface_GetHeight(src);
    }
    // A set that pushed a frame (even one the device refused) wants its reset.
    const int depth = GR_Surface_StackDepth();
    // Target index 0, as surface_set_target uses.
    GR_Surface_SetTarget(0, dst);
    const bool pushed = GR_Surface_StackDepth() > depth;
    // The render state is saved so that the depth and blend changes end at the pop, before the
    // target is reset.
    GR_State_Push();
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, 0);
    GR_State_SetRenderState(GR_RS_BLENDENABLE, 0);
    GR_Surface_CopyRect(TextureOf(dst), x, y, TextureOf(src), left, top, w, h);
    GR_State_Pop();
    // Resetting only after a push means a set that pushed nothing leaves the script's own target
    // stack as it was.
    if (pushed) GR_Surface_ResetTarget();
}

// The result is the new surface id, or -1.
F(surface_create) { Function_SetReal(result, Create(args, argc, false)); }

F(surface_create_ext) {
    // Always -1 after the error, whatever the arguments.
    Function_SetReal(result, -1);
    Error_Report("surface_create_ext() not supported", false);
}

F(surface_create_special) { Function_SetReal(result, Create(args, argc, true)); }

F(surface_resize) {
    const int id = Int(args, argc, 0), w = Int(args, argc, 1), h = Int(args, argc, 2);
    // Sides must lie in 1..8192; on failure the result is left unset.
    if (w < 1 || h < 1 || w > kLargestSurface || h > kLargestSurface) {
        Error_Report("Invalid surface dimensions", false);
        return;
    }
    // A negative id never takes this branch; for the app surface the size is only recorded and the
    // result is 1 at once.
    if (id == g_GRAppSurface.id && id >= 0) {
        // The frame render applies it at the start of the next frame.
        g_GRAppSurface.resizePending = true;
        g_GRAppSurface.pendingW = w;
        g_GRAppSurface.pendingH = h;
        Function_SetReal(result, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_Report("Surface does not exist", false);
        return;
    }
    // A failed resize leaves the result unset and adds no tag.
    if (!GR_Surface_Resize(id, w, h)) return;
    Function_SetReal(result, 1);
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_SURFACE, "Resize surface to %ix%i (id %i)", w, h, id);
}

F(surface_free) {
    const int id = Int(args, argc, 0);
    // The tag is added whether or not the id named a surface.
    GR_Surface_Free(id, false);
    if (Debug_TagsWanted()) Debug_AddTag(DEBUG_TAG_SURFACE, "Free surface (id %i)", id);
}

F(surface_exists) { Function_SetReal(result, GR_Surface_Exists(Int(args, argc, 0)) ? 1 : 0); }
F(surface_get_width) { Function_SetReal(result, GR_Surface_GetWidth(Int(args, argc, 0))); }
F(surface_get_height) { Function_SetReal(result, GR_Surface_GetHeight(Int(args, argc, 0))); }
// The page id as a number, like every other texture page id scripts see.
F(surface_get_texture) { Function_SetReal(result, GR_Surface_GetTexture(Int(args, argc, 0))); }

// Result 1 or 0 from the set, on target index 0.
F(surface_set_target) { Function_SetReal(result, GR_Surface_SetTarget(0, Int(args, argc, 0)) ? 1 : 0); }
F(surface_set_target_ext) {
    Function_SetReal(result, GR_Surface_SetTarget(Int(args, argc, 0), Int(args, argc, 1)) ? 1 : 0);
}
F(surface_reset_target) { Function_SetReal(result, GR_Surface_ResetTarget() ? 1 : 0); }

// The stored flag is the inverse of the argument, so passing true turns target depth off.
F(surface_depth_disable) { GR_Texture_SetTargetDepth(!ZKGetBool(argc, args, 0)); }
// Read back inverted, so the result matches what was last passed to surface_depth_disable.
F(surface_get_depth_disable) { Function_SetReal(result, GR_Texture_GetTargetDepth() ? 0 : 1); }

F(draw_surface) {
    const int id = Int(args, argc, 0);
    // Position only; the draw supplies everything else.
    if (Existing(id)) GR_Surface_Draw(id, Real(args, argc, 1), Real(args, argc, 2));
}

F(draw_surface_ext) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    GR_Surface_DrawExt(id, Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3), Real(args, argc, 4),
                       Real(args, argc, 5), Colour(args, argc, 6), Real(args, argc, 7));
}

F(draw_surface_stretched) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    // White and the current draw alpha fill the tint and alpha the short form lacks.
    GR_Surface_DrawStretched(id, Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3), Real(args, argc, 4),
                             0xFFFFFF, GR_Draw_GetAlpha());
}

F(draw_surface_stretched_ext) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    GR_Surface_DrawStretched(id, Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3), Real(args, argc, 4),
                             Colour(args, argc, 5), Real(args, argc, 6));
}

F(draw_surface_part) {
    // Scale 1, 1, white and the current draw alpha fill the parameters the short form lacks.
    GR_Surface_DrawPart(Int(args, argc, 0), Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3),
                        Real(args, argc, 4), Real(args, argc, 5), Real(args, argc, 6), 1, 1, 0xFFFFFF,
                        GR_Draw_GetAlpha());
}

F(draw_surface_part_ext) {
    GR_Surface_DrawPart(Int(args, argc, 0), Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3),
                        Real(args, argc, 4), Real(args, argc, 5), Real(args, argc, 6), Real(args, argc, 7),
                        Real(args, argc, 8), Colour(args, argc, 9), Real(args, argc, 10));
}

// Arguments 10 to 13 are four colours, each passed as its raw bits.
F(draw_surface_general) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    // The surface draw takes degrees.
    GR_Surface_DrawGeneral(id, Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3), Real(args, argc, 4),
                           Real(args, argc, 5), Real(args, argc, 6), Real(args, argc, 7), Real(args, argc, 8),
                           Real(args, argc, 9), Colour(args, argc, 10), Colour(args, argc, 11),
                           Colour(args, argc, 12), Colour(args, argc, 13), Real(args, argc, 14));
}

F(draw_surface_tiled) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    // Scale 1, 1, white and the current alpha over the area from 0,0 to the room's size; with no
    // room that area is 0 by 0.
    GR_Surface_DrawTiled(id, Real(args, argc, 1), Real(args, argc, 2), 1, 1, true, true, 0, 0, RoomWidth(),
                         RoomHeight(), 0xFFFFFF, GR_Draw_GetAlpha());
}

F(draw_surface_tiled_ext) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    GR_Surface_DrawTiled(id, Real(args, argc, 1), Real(args, argc, 2), Real(args, argc, 3), Real(args, argc, 4),
                         true, true, 0, 0, RoomWidth(), RoomHeight(), Colour(args, argc, 5), Real(args, argc, 6));
}

F(surface_save) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    // The name argument lives to the end of the built-in, so its c_str stays valid through the
    // save.
    ZKStringArg name = ZKGetString(argc, args, 1);
    // The whole surface, from its own width and height.
    SaveRect(id, name.c_str(), 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}

F(surface_save_part) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    ZKStringArg name = ZKGetString(argc, args, 1);
    // A side over 8192 writes no file and reports nothing.
    SaveRect(id, name.c_str(), Int(args, argc, 2), Int(args, argc, 3), Int(args, argc, 4), Int(args, argc, 5));
}

F(surface_getpixel) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    // The 0 is set before the read, so a failed read gives 0; a missing surface leaves the result
    // unset.
    Function_SetReal(result, 0);
    uint32_t colour;
    // The alpha byte is masked off, so 0x80332211 gives 0x332211.
    if (ReadPixel(id, Int(args, argc, 1), Int(args, argc, 2), &colour)) Function_SetReal(result, colour & 0xFFFFFFu);
}

F(surface_getpixel_ext) {
    const int id = Int(args, argc, 0);
    if (!Existing(id)) return;
    Function_SetReal(result, 0);
    uint32_t colour;
    // The ext form keeps alpha in the top byte, so 0x80332211 stays as it is.
    if (ReadPixel(id, Int(args, argc, 1), Int(args, argc, 2), &colour)) Function_SetReal(result, colour);
}

F(surface_copy) {
    // Copy takes the rectangle from the source's own size.
    Copy(Int(args, argc, 0), Int(args, argc, 1), Int(args, argc, 2), Int(args, argc, 3), 0, 0, 0, 0, true);
}

F(surface_copy_part) {
    Copy(Int(args, argc, 0), Int(args, argc, 1), Int(args, argc, 2), Int(args, argc, 3), Int(args, argc, 4),
         Int(args, argc, 5), Int(args, argc, 6), Int(args, argc, 7), false);
}

#undef F

// A row is the built-in's name as a string, its function and the argument count the row declares.
#define E(name, argc) {#name, F_##name, argc}
// Declared counts match what each function reads; draw_surface_general reads arguments 0 to 14, so
// its count is 15.
constexpr FunctionRow kEntries[] = {
    E(surface_create, 2),
    E(surface_create_ext, 3),
    E(surface_create_special, 3),
    E(surface_resize, 3),
    E(surface_free, 1),
    E(surface_exists, 1),
    E(surface_get_width, 1),
    E(surface_get_height, 1),
    E(surface_get_texture, 1),
    E(surface_set_target, 1),
    E(surface_set_target_ext, 2),
    E(surface_reset_target, 0),
    E(surface_depth_disable, 1),
    E(surface_get_depth_disable, 0),
    E(draw_surface, 3),
    E(draw_surface_ext, 8),
    E(draw_surface_stretched, 5),
    E(draw_surface_stretched_ext, 7),
    E(draw_surface_part, 7),
    E(draw_surface_part_ext, 11),
    E(draw_surface_general, 15),
    E(draw_surface_tiled, 3),
    E(draw_surface_tiled_ext, 7),
    E(surface_save, 2),
    E(surface_save_part, 6),
    E(surface_getpixel, 3),
    E(surface_getpixel_ext, 3),
    E(surface_copy, 4),
    E(surface_copy_part, 8),
};
#undef E

}  // namespace

void Function_Graphics_AddSurfaces() {
    // Registers the table's rows with the built-ins.
    Function_AddRows(kEntries, 1);
}
