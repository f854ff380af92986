// The graphics built-in family: display, window and screen; drawing state, colours, shapes and
// free-form primitives; textures, text, sprite and background draws. Its table order fixes the
// built-ins' indices, which compiled code binds to; surface, tile and skeleton rows come from their
// own files at their place in that order.
#include "Function/Function_Graphics.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Animation/Animation_Vector.h"
#include "Background/Background_Class.h"
#include "Background/Background_Main.h"
#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Function/Function_Draw.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Frame.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_PNG.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/GR_Text.h"
#include "Graphics_API/GR_View.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Object/Instance.h"
#include "Path/Path_Class.h"
#include "Path/Path_Main.h"
#include "Platform/MemoryManager.h"
#include "Room/Room_Class.h"
#include "Room/Room_Main.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"
#include "Run/Run_Values.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Support_Image.h"

namespace {

// The family's own settings.
struct GraphicsSettings {
    // Function_Graphics_GetTimingByte reads this byte from outside the family.
    uint8_t timingByte;   // 1 for timing method 0, 0 for method 1
};
// The byte starts at zero, and Function_Graphics_ResetSettings puts it back to zero.
GraphicsSettings g_settings{0};

// This is the one signature every built-in here shares. The other-instance parameter is left
// unnamed because no built-in in this file reads it.
#define F(name) void name(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
// Arguments by position; one the call did not pass reads as the reader's fallback.
#define A_I(n) ZKGetInt32(argc, args, n)
#define A_U(n) ZKGetUint32(argc, args, n)
#define A_F(n) ZKGetFloat(argc, args, n)
#define A_R(n) ZKGetReal(argc, args, n)
#define A_B(n) ZKGetBool(argc, args, n)
// Texture values are read as intptr_t, because a script texture may hold a page id or an entry
// pointer.
#define A_P(n) ZKGetNumberOrPtr(argc, args, n)
#define A_S(n) ZKGetString(argc, args, n)

void SetNumber(RValue& result, double v) { Function_SetReal(result, v); }
// A null text becomes the empty string.
void SetText(RValue& result, const char* text) { RValue_SetString(&result, text ? text : ""); }
// Whatever result held before is freed first, then replaced by a pointer value.
void SetPointer(RValue& result, void* p) {
    RValue_Free(&result);
    result = RValue_MakePtr(p);
}

// A null string argument becomes "", so the callees never receive null.
const char* TextOf(const ZKStringArg& s) { return s.c_str() ? s.c_str() : ""; }

float CurrentAlpha() { return GR_Draw_GetAlpha(); }
// Without a current room, the width is 0. The tiled draws use it as the right edge of the tiled
// area.
float RoomWidth() { return g_RunRoom ? static_cast<float>(g_RunRoom->width) : 0.0f; }
// Without a current room, the height is 0. It is the bottom edge of the tiled area.
float RoomHeight() { return g_RunRoom ? static_cast<float>(g_RunRoom->height) : 0.0f; }

// ---------------------------------------------------------------- texture values

// A live texture page entry behind a script texture value, else null. Only registered entries are
// read through: any other number is never taken for an address.
TexturePageEntry* EntryOf(intptr_t value) {
    // Any value of 16384 or less is rejected before any lookup.
    if (value <= 16384) return nullptr;
    auto* e = reinterpret_cast<TexturePageEntry*>(static_cast<uintptr_t>(value));
    // The value is returned only when the registry knows this exact address.
    return GR_TPE_IsRegistered(e) ? e : nullptr;
}

bool IsPageId(intptr_t value) {
    // The value must fit in int so that the cast to a page id loses nothing. The page must also
    // exist.
    return value >= 0 && value <= INT32_MAX && GR_Texture_Exists(static_cast<int>(value));
}

// The eight reals of an entry's texture coordinates; the default array without one.
void EntryUVs(const TexturePageEntry* e, double out[8]) {
    // Layout: [0..3] are the left, top, right and bottom on the page, scaled to 0..1. [4..5] are
    // target_x and target_y. [6..7] are width over bounding width and height over bounding height.
    const double def[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    std::memcpy(out, def, sizeof def);
    if (!e) return;
    // The entry's page number is narrowed to 16 bits for the lookup.
    const DeviceTexture* t = GR_Texture_GetObject(static_cast<uint16_t>(e->texture_page));
    // If there is no page or its size is zero, the defaults stay, which also avoids dividing by
    // zero.
    if (!t || t->width <= 0 || t->height <= 0) return;
    const float rw = 1.0f / static_cast<float>(t->width);
    const float rh = 1.0f / static_cast<float>(t->height);
    // For example, on a page 1024 wide, x = 256 and target_width = 128 give out[0] = 0.25 and
    // out[2] = 0.375.
    out[0] = static_cast<float>(e->x) * rw;
    out[1] = static_cast<float>(e->y) * rh;
    out[2] = static_cast<float>(e->x + e->target_width) * rw;
    out[3] = static_cast<float>(e->y + e->target_height) * rh;
    out[4] = e->target_x;
    out[5] = e->target_y;
    // A zero bounding size gives a ratio of 1.0 instead of a division by zero.
    out[6] = e->bounding_width != 0 ? static_cast<double>(e->width) / e->bounding_width : 1.0;
    out[7] = e->bounding_height != 0 ? static_cast<double>(e->height) / e->bounding_height : 1.0;
}

// ---------------------------------------------------------------- sprites

constexpr const char* kNoSprite = "Trying to draw non-existing sprite.";

// The frame of a sprite built-in: a negative one stands for the instance's image_index rounded down.
int FrameOf(int frame, const CInstance* self) {
    // A non-negative frame, or a negative frame with no instance, passes through unchanged. For
    // example, -1 with image_index 2.7 gives 2, and -1 with image_index -1.5 gives -2.
    if (frame >= 0 || !self) return frame;
    return static_cast<int>(std::floor(self->image_index));
}

CSprite* DrawableSprite(int index) {
    CSprite* s = Sprite_Find(index);
    // The report is non-fatal and the null is still returned, so every caller must check it.
    if (!s) Error_Report(kNoSprite, false);
    return s;
}

// Vector and skeleton sprites have no frame rectangles: the part, general and corner draws refuse
// them with their own texts.
bool RefusesKind(const CSprite* s, const char* builtin) {
    if (s->kind != SPRITE_KIND_VECTOR && s->kind != SPRITE_KIND_SKELETON) return false;
    // snprintf cuts the message at 127 characters, so a long name cannot overrun the buffer.
    char text[128];
    // For example, RefusesKind(s, "draw_sprite_part") on a vector sprite reports
    // "draw_sprite_part: not supported for vector sprites".
    std::snprintf(text, sizeof text, "%s: not supported for %s", builtin,
                  s->kind == SPRITE_KIND_VECTOR ? "vector sprites" : "skeleton based sprites");
    Error_Report(text, false);
    return true;
}

// ---------------------------------------------------------------- display

F(F_DisplayGetWidth) { SetNumber(result, GR_Display_ScreenWidth()); }
F(F_DisplayGetHeight) { SetNumber(result, GR_Display_ScreenHeight()); }
F(F_DisplayGetColourDepth) { SetNumber(result, GR_Display_GetColourDepth()); }
F(F_DisplayGetFrequency) { SetNumber(result, GR_Display_GetFrequency()); }
// Orientation is always reported as 0.
F(F_DisplayGetOrientation) { SetNumber(result, 0); }

// A mode change resets the device at once, whether or not the system took it.
void ModeResult(RValue& result, bool accepted) {
    // Device recovery runs before the result is set, even when the mode was refused.
    GR_D3D_RecoverDevice();
    SetNumber(result, accepted ? 1 : 0);
}
F(F_DisplaySetSize) { ModeResult(result, GR_Display_SetSize(A_I(0), A_I(1))); }
F(F_DisplaySetColourDepth) { ModeResult(result, GR_Display_SetColourDepth(A_I(0))); }
F(F_DisplaySetFrequency) { ModeResult(result, GR_Display_SetFrequency(A_I(0))); }
F(F_DisplaySetAll) { ModeResult(result, GR_Display_SetMode(A_I(0), A_I(1), A_I(2), A_I(3))); }
// Testing a mode does not touch the device, so it skips ModeResult.
F(F_DisplayTestAll) { SetNumber(result, GR_Display_TestMode(A_I(0), A_I(1), A_I(2), A_I(3)) ? 1 : 0); }

F(F_DisplayReset) {
    // Only the low byte counts, and only 2, 4, 8 or 16 are kept. For example, 0x104 gives 4, while
    // 3 or 0 turns multisampling off.
    const int samples = A_I(0) & 0xFF;
    GR_D3D_SetMultisample(samples == 2 || samples == 4 || samples == 8 || samples == 16 ? samples : 0);
    GR_D3D_SetVsync(A_B(1));
    // This only arms the window's reset countdown. The reset itself happens wherever that
    // countdown is consumed.
    g_GRWindow.resetCountdown = 1;
}

F(F_DisplayMouseGetX) { SetNumber(result, GR_Display_CursorScreenX()); }
F(F_DisplayMouseGetY) { SetNumber(result, GR_Display_CursorScreenY()); }
F(F_DisplayMouseSet) { GR_Display_SetCursorScreenPos(A_I(0), A_I(1)); }
// This flag decides whether Draw events run.
F(F_DrawEnableDrawEvent) { g_RunValues.drawEvents = A_B(0); }

F(F_DisplayGetVertexBufferMethod) { SetNumber(result, GR_Draw_GetMethod()); }
F(F_DisplayGetAlternateSync) { SetNumber(result, g_D3D.alternateSync ? 1 : 0); }
F(F_DisplaySetVertexBufferMethod) {
    const int method = A_I(0);
    // A method outside 0..2 leaves the current method as it is and only flushes the batch.
    if (method >= 0 && method <= 2)
        GR_Draw_SetMethod(method);
    else
        GR_Draw_Flush();
    SetNumber(result, 0);
}
F(F_DisplaySetAlternateSync) {
    const bool on = A_B(0);
    // When plain D3D9 is detected, the request to switch on is only logged and the setting is left
    // unchanged. Switching off always goes through.
    if (on && g_D3D.plainD3D9) {
        dbg_csol->Output("Alternate Vsync not supported on Windows XP\n");
    } else {
        g_D3D.alternateSync = on;
        // Like display_reset, this arms the window's reset countdown.
        g_GRWindow.resetCountdown = 1;
    }
    SetNumber(result, 0);
}
F(F_DisplaySetUIVisibility) { SetNumber(result, 0); }
F(F_DisplaySetTimingMethod) {
    const int method = A_I(0);
    // Methods other than 0 and 1 leave the byte unchanged.
    if (method == 0) g_settings.timingByte = 1;
    if (method == 1) g_settings.timingByte = 0;
}
// The stored byte is returned as is, not the method number passed in.
F(F_DisplayGetTimingMethod) { SetNumber(result, g_settings.timingByte); }
F(F_DisplaySetSleepMargin) { g_OptSleepMargin = A_I(0); }
// The margin is read back as an unsigned 32-bit value.
F(F_DisplayGetSleepMargin) { SetNumber(result, static_cast<uint32_t>(g_OptSleepMargin)); }

// ---------------------------------------------------------------- window

F(F_Nothing) {}
// F_Zero and F_Nothing back the table rows whose setters take their arguments and ignore them.
// F_Zero makes the matching getters return 0.
F(F_Zero) { SetNumber(result, 0); }
F(F_WindowGetVisible) { SetNumber(result, g_GRWindow.visible ? 1 : 0); }
F(F_WindowSetFullscreen) { GR_Window_SetFullscreen(A_B(0)); }
F(F_WindowGetFullscreen) { SetNumber(result, GR_Window_GetFullscreen() ? 1 : 0); }
F(F_WindowSetCaption) { GR_Window_SetCaption(TextOf(A_S(0))); }
F(F_WindowGetCaption) { SetText(result, GR_Window_GetCaption()); }
F(F_WindowSetCursor) { GR_Window_SetCursor(A_I(0)); }
F(F_WindowGetCursor) { SetNumber(result, GR_Window_GetCursor()); }
F(F_WindowSetColour) { GR_Window_SetColour(A_U(0)); }
// Only the low 24 bits are returned, so any top byte is dropped.
F(F_WindowGetColour) { SetNumber(result, GR_Window_GetColour() & 0xFFFFFFu); }
F(F_WindowSetMinWidth) { GR_Window_SetMinWidth(A_I(0)); }
F(F_WindowSetMaxWidth) { GR_Window_SetMaxWidth(A_I(0)); }
F(F_WindowSetMinHeight) { GR_Window_SetMinHeight(A_I(0)); }
F(F_WindowSetMaxHeight) { GR_Window_SetMaxHeight(A_I(0)); }
F(F_WindowSetPosition) { GR_Window_SetPosition(A_I(0), A_I(1)); }
F(F_WindowSetSize) { GR_Window_SetSize(A_I(0), A_I(1)); }
F(F_WindowSetRectangle) { GR_Window_SetRectangle(A_I(0), A_I(1), A_I(2), A_I(3)); }
F(F_WindowCenter) { GR_Window_Centre(); }
F(F_WindowGetX) { SetNumber(result, GR_Window_GetX()); }
F(F_WindowGetY) { SetNumber(result, GR_Window_GetY()); }
F(F_WindowGetWidth) { SetNumber(result, GR_Window_GetClientWidth()); }
F(F_WindowGetHeight) { SetNumber(result, GR_Window_GetClientHeight()); }
F(F_WindowGetVisibleRects) {
    double* block = nullptr;
    // The callee allocates the block and reports how many rectangles it holds. Each rectangle
    // takes eight reals.
    const int count = GR_Window_GetVisibleRects(A_R(0), A_R(1), A_R(2), A_R(3), &block);
    // A null block gives an empty array, whatever the count is.
    F_ReturnRealArray(result, block ? count * 8 : 0, block);
    // The block is freed here, once the array result has been built from it.
    MM_Free(block);
}
F(F_WindowMouseGetX) { SetNumber(result, GR_Window_MouseX()); }
F(F_WindowMouseGetY) { SetNumber(result, GR_Window_MouseY()); }
F(F_WindowMouseSet) { GR_Window_SetMousePos(A_I(0), A_I(1)); }
F(F_WindowViewMouseGetX) { SetNumber(result, GR_Window_ViewMouseX(A_I(0))); }
F(F_WindowViewMouseGetY) { SetNumber(result, GR_Window_ViewMouseY(A_I(0))); }
// Both views-mouse getters map through view 0.
F(F_WindowViewsMouseGetX) { SetNumber(result, GR_Window_MouseToRoomX(0)); }
F(F_WindowViewsMouseGetY) { SetNumber(result, GR_Window_MouseToRoomY(0)); }

// ---------------------------------------------------------------- screen

// Reads the rectangle of the current render target and writes it as an opaque PNG (the writer keeps
// the name inside the save area). A failed read writes nothing.
void SaveScreenRect(const char* name, int x, int y, int width, int height) {
    // w and h go in as the requested size and come back as the size that was actually read.
    int w = width, h = height;
    uint32_t* block = GR_Screen_ReadPixels(GR_Window_GetClientWidth(), GR_Window_GetClientHeight(), x, y, &w, &h);
    // A failed read returns before any file is written.
    if (!block) return;
    if (w > 0 && h > 0) {
        // For example, 640 x 480 gives 307200 pixels to convert.
        const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
        // Red and blue are swapped, and then every alpha byte is made opaque before the PNG is
        // written.
        Image_SwapRedBlue(block, count);
        Image_SetOpaque(block, count);
        write_png_file(name, reinterpret_cast<const uint8_t*>(block), w, h);
    }
    MM_Free(block);
}

F(F_ScreenSave) {
    int left = 0, top = 0, right = 0, bottom = 0;
    // The whole application surface rectangle is saved. Its width is right - left and its height
    // is bottom - top.
    GR_Window_GetAppSurfaceRect(&left, &top, &right, &bottom);
    SaveScreenRect(TextOf(A_S(0)), left, top, right - left, bottom - top);
}
F(F_ScreenSavePart) {
    ZKStringArg name = A_S(0);
    int x = A_I(1), y = A_I(2), w = A_I(3), h = A_I(4);
    // A negative origin is moved to 0 and the size shrinks by the same amount. For example, x =
    // -10 and w = 100 give x = 0 and w = 90.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // The part is clipped to the client area. For example, with a client width of 640, x = 600 and
    // w = 100 give w = 40.
    if (w > GR_Window_GetClientWidth() - x) w = GR_Window_GetClientWidth() - x;
    if (h > GR_Window_GetClientHeight() - y) h = GR_Window_GetClientHeight() - y;
    // A part that is empty after clipping writes nothing.
    if (w <= 0 || h <= 0) return;
    SaveScreenRect(TextOf(name), x, y, w, h);
}

uint32_t PixelUnder(float x, float y) {
    int wx = 0, wy = 0;
    // Room coordinates are mapped to window pixels through the view currently being drawn.
    GR_View_RoomToWindow(g_GRFrame.currentView, x, y, &wx, &wy);
    return GR_Screen_GetPixel(wx, wy);   // already a script colour with its alpha byte
}
// Only the 24 colour bits are returned, while the _ext form keeps the alpha byte.
F(F_DrawGetPixel) { SetNumber(result, PixelUnder(A_F(0), A_F(1)) & 0xFFFFFFu); }
F(F_DrawGetPixelExt) { SetNumber(result, PixelUnder(A_F(0), A_F(1))); }

// ---------------------------------------------------------------- drawing state and colours

F(F_DrawSetColour) { GR_Draw_SetColour(A_U(0)); }
F(F_DrawSetAlpha) { GR_Draw_SetAlpha(A_F(0)); }
F(F_DrawGetColour) { SetNumber(result, GR_Draw_GetColour() & 0xFFFFFFu); }
F(F_DrawGetAlpha) { SetNumber(result, GR_Draw_GetAlpha()); }
F(F_MakeColourRGB) {
    // The components are not clamped, so they add with unsigned 32-bit wraparound. For example,
    // (255, 128, 0) gives 255 + 32768 = 33023, and a red of 256 carries into green.
    const uint32_t c = static_cast<uint32_t>(A_I(0)) + static_cast<uint32_t>(A_I(1)) * 256u +
                       static_cast<uint32_t>(A_I(2)) * 65536u;
    SetNumber(result, static_cast<int32_t>(c));
}
F(F_MakeColourHSV) {
    // Each component is cut to 8 bits, so 300 becomes 44.
    const GR_ColourTriple hsv = GR_Colour_MakeTriple(static_cast<uint8_t>(A_I(0)), static_cast<uint8_t>(A_I(1)),
                                                     static_cast<uint8_t>(A_I(2)));
    SetNumber(result, GR_Colour_FromHSV(hsv));
}
// These use integer division and C++ remainder. For example, 33023 gives red 255, green 128 and
// blue 0. A negative colour gives negative parts.
F(F_ColourGetRed) { SetNumber(result, A_I(0) % 256); }
F(F_ColourGetGreen) { SetNumber(result, (A_I(0) / 256) % 256); }
F(F_ColourGetBlue) { SetNumber(result, (A_I(0) / 65536) % 256); }
// Hue, saturation and value are the a, b and c members of the triple.
F(F_ColourGetHue) { SetNumber(result, GR_Colour_ToHSV(static_cast<uint32_t>(A_I(0))).a); }
F(F_ColourGetSaturation) { SetNumber(result, GR_Colour_ToHSV(static_cast<uint32_t>(A_I(0))).b); }
F(F_ColourGetValue) { SetNumber(result, GR_Colour_ToHSV(static_cast<uint32_t>(A_I(0))).c); }
// The merged colour loses its top byte.
F(F_MergeColour) { SetNumber(result, GR_Colour_Merge(A_U(0), A_U(1), A_F(2)) & 0xFFFFFFu); }
F(F_DrawSetBlendMode) { GR_Draw_SetBlendMode(A_I(0)); }
F(F_DrawSetBlendModeExt) { GR_Draw_SetBlendFactors(A_U(0), A_U(1)); }
F(F_DrawSetColourWriteEnable) { GR_Draw_SetColourWrite(A_B(0), A_B(1), A_B(2), A_B(3)); }
F(F_DrawSetAlphaTest) { GR_Draw_SetAlphaTest(A_B(0)); }
F(F_DrawSetAlphaTestRef) { GR_Draw_SetAlphaTestRef(A_U(0)); }
F(F_DrawGetAlphaTest) { SetNumber(result, GR_Draw_GetAlphaTest() ? 1 : 0); }
F(F_DrawGetAlphaTestRef) { SetNumber(result, GR_Draw_GetAlphaTestRef()); }
F(F_DrawClear) { GR_Draw_Clear(A_U(0)); }
F(F_DrawClearAlpha) { GR_Draw_ClearAlpha(A_U(0), A_F(1)); }

// ---------------------------------------------------------------- shapes

bool Above0(int argc, RValue* args, int n) { return A_R(n) > 0; }

F(F_DrawPoint) { GR_Draw_Point(A_F(0), A_F(1)); }
F(F_DrawLine) { GR_Draw_Line(A_F(0), A_F(1), A_F(2), A_F(3)); }
F(F_DrawLineWidth) { GR_Draw_LineWidth(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4)); }
F(F_DrawRectangle) { GR_Draw_Rectangle(A_F(0), A_F(1), A_F(2), A_F(3), A_B(4)); }
// The plain round rectangle always uses a corner radius of 10 by 10.
F(F_DrawRoundRect) { GR_Draw_RoundRect(A_F(0), A_F(1), A_F(2), A_F(3), 10, 10, A_B(4)); }
F(F_DrawRoundRectExt) {
    // The outline flag here is argument 6 read as a real greater than 0, not through A_B.
    GR_Draw_RoundRect(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), Above0(argc, args, 6));
}
F(F_DrawTriangle) { GR_Draw_Triangle(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), Above0(argc, args, 6)); }
F(F_DrawCircle) { GR_Draw_Circle(A_F(0), A_F(1), A_F(2), A_B(3)); }
F(F_DrawEllipse) { GR_Draw_Ellipse(A_F(0), A_F(1), A_F(2), A_F(3), A_B(4)); }
F(F_DrawArrow) { GR_Draw_Arrow(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4)); }
F(F_DrawButton) { GR_Draw_Button(A_F(0), A_F(1), A_F(2), A_F(3), A_B(4)); }
F(F_DrawHealthbar) {
    const uint32_t minColour = A_U(6), maxColour = A_U(7);
    // The middle colour is the halfway merge of the minimum and maximum colours.
    GR_Draw_Healthbar(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_U(5), minColour,
                      GR_Colour_Merge(minColour, maxColour, 0.5f), maxColour, A_I(8), A_B(9), A_B(10));
}
F(F_DrawPath) {
    const CPath* path = Path_Find(A_I(0));
    if (!path) {
        Error_Report("Trying to drawn non-existing path.", false);
        return;
    }
    // With absolute set, the x and y arguments are not read and 0 is passed instead.
    const bool absolute = A_B(3);
    Path_Draw(path, absolute ? 0.0f : A_F(1), absolute ? 0.0f : A_F(2), absolute);
}
F(F_DrawPointColour) { GR_Draw_PointColour(A_F(0), A_F(1), A_U(2)); }
F(F_DrawLineColour) { GR_Draw_LineColour(A_F(0), A_F(1), A_F(2), A_F(3), A_U(4), A_U(5)); }
F(F_DrawLineWidthColour) { GR_Draw_LineWidthColour(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_U(5), A_U(6)); }
F(F_DrawRectangleColour) {
    GR_Draw_RectangleColour(A_F(0), A_F(1), A_F(2), A_F(3), A_U(4), A_U(5), A_U(6), A_U(7), A_B(8));
}
F(F_DrawRoundRectColour) { GR_Draw_RoundRectColour(A_F(0), A_F(1), A_F(2), A_F(3), 10, 10, A_U(4), A_U(5), A_B(6)); }
F(F_DrawRoundRectColourExt) {
    GR_Draw_RoundRectColour(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_U(6), A_U(7), A_B(8));
}
F(F_DrawTriangleColour) {
    GR_Draw_TriangleColour(A_F(0), A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_U(6), A_U(7), A_U(8), A_B(9));
}
F(F_DrawCircleColour) { GR_Draw_CircleColour(A_F(0), A_F(1), A_F(2), A_U(3), A_U(4), A_B(5)); }
F(F_DrawEllipseColour) { GR_Draw_EllipseColour(A_F(0), A_F(1), A_F(2), A_F(3), A_U(4), A_U(5), A_B(6)); }
F(F_DrawSetCirclePrecision) { GR_Draw_SetCirclePrecision(A_I(0)); }

// ---------------------------------------------------------------- free-form primitives

F(F_DrawPrimitiveBegin) { GR_Prim_Begin(A_I(0), -1); }
// The texture is read as a number or pointer. The untextured begin passes -1 instead.
F(F_DrawPrimitiveBeginTexture) { GR_Prim_Begin(A_I(0), A_P(1)); }
F(F_DrawPrimitiveEnd) { GR_Prim_End(); }
F(F_DrawVertex) { GR_Prim_Vertex(A_F(0), A_F(1)); }
F(F_DrawVertexColour) { GR_Prim_VertexColour(A_F(0), A_F(1), A_U(2), A_F(3)); }
F(F_DrawVertexTexture) { GR_Prim_VertexTexture(A_F(0), A_F(1), A_F(2), A_F(3)); }
F(F_DrawVertexTextureColour) { GR_Prim_VertexTextureColour(A_F(0), A_F(1), A_F(2), A_F(3), A_U(4), A_F(5)); }

// ---------------------------------------------------------------- textures

constexpr const char* kNoTextureSprite = "Trying to get texture from non-existing sprite.";
constexpr const char* kNoTextureBackground = "Trying to get texture from non-existing background.";
constexpr const char* kNoTextureFont = "trying to get texture from non-existing font";

// count picks how many of the eight values the array gets. The font rows ask for only the first
// four.
void ReturnUVs(RValue& result, const TexturePageEntry* e, int count) {
    double uv[8];
    EntryUVs(e, uv);
    F_ReturnRealArray(result, count, uv);
}

F(F_SpriteGetUVs) {
    // The frame is read before the sprite is looked up.
    const int frame = A_I(1);
    CSprite* s = Sprite_Find(A_I(0));
    if (!s) return Error_Report(kNoTextureSprite, false);
    // Only bitmap sprites are accepted, and every other kind gets this message. A frame with no
    // entry still returns the default array.
    if (s->kind != SPRITE_KIND_BITMAP) return Error_Report("sprite_get_uvs: not supported for vector sprites", false);
    ReturnUVs(result, s->FrameEntry(frame), 8);
}
F(F_BackgroundGetUVs) {
    CBackground* b = Background_Find(A_I(0));
    if (!b) return Error_Report(kNoTextureBackground, false);
    ReturnUVs(result, b->GetEntry(), 8);
}
F(F_FontGetUVs) {
    CFontQV* f = Font_Find(A_I(0));
    if (!f) return Error_Report(kNoTextureFont, false);
    // The font's texture value is checked through EntryOf, so an unregistered value gives the
    // default array.
    ReturnUVs(result, EntryOf(f->GetTexture()), 4);
}
F(F_SpriteGetTexture) {
    const int frame = A_I(1);
    CSprite* s = Sprite_Find(A_I(0));
    if (!s) return Error_Report(kNoTextureSprite, false);
    if (s->kind == SPRITE_KIND_VECTOR || s->kind == SPRITE_KIND_SKELETON) {
        // -1 is set before the report, so the refused kinds also return -1.
        SetNumber(result, -1);
        return Error_Report(s->kind == SPRITE_KIND_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                         : "sprite_get_texture: not supported for skeleton based sprites",
                            false);
    }
    TexturePageEntry* e = s->FrameEntry(frame);
    // The entry's address goes back to the script. When the value comes back later, EntryOf checks
    // it against the registry before use.
    if (e)
        SetPointer(result, e);
    else
        SetNumber(result, -1);
}
F(F_BackgroundGetTexture) {
    CBackground* b = Background_Find(A_I(0));
    if (!b) return Error_Report(kNoTextureBackground, false);
    if (TexturePageEntry* e = b->GetEntry())
        SetPointer(result, e);
    else
        SetNumber(result, -1);
}
F(F_FontGetTexture) {
    CFontQV* f = Font_Find(A_I(0));
    if (!f) return Error_Report(kNoTextureFont, false);
    if (TexturePageEntry* e = EntryOf(f->GetTexture()))
        SetPointer(result, e);
    else
        SetNumber(result, -1);
}
// Only page ids count, so an entry pointer from sprite_get_texture reports 0 here.
F(F_TextureExists) { SetNumber(result, IsPageId(A_P(0)) ? 1 : 0); }
F(F_TextureSetInterpolation) { GR_Texture_SetInterpolation(A_B(0)); }
F(F_TextureSetInterpolationExt) { GR_Texture_SetInterpolationExt(A_I(0), A_B(1)); }
F(F_TextureSetBlending) { GR_Texture_SetBlending(A_B(0)); }
F(F_TextureSetRepeat) { GR_Texture_SetRepeat(A_B(0)); }
F(F_TextureSetRepeatExt) { GR_Texture_SetRepeatExt(A_I(0), A_B(1)); }
F(F_TextureGetWidth) {
    const intptr_t t = A_P(0);
    // Anything that is not a page id reports 1.0.
    SetNumber(result, IsPageId(t) ? GR_Texture_GetUVWidth(static_cast<int>(t)) : 1.0f);
}
F(F_TextureGetHeight) {
    const intptr_t t = A_P(0);
    SetNumber(result, IsPageId(t) ? GR_Texture_GetUVHeight(static_cast<int>(t)) : 1.0f);
}
F(F_TexturePreload) {
    const intptr_t t = A_P(0);
    // Values that are not page ids are ignored without an error.
    if (IsPageId(t)) GR_Texture_PreloadPage(static_cast<int>(t));
}
// The priority arguments are accepted and ignored.
F(F_TextureSetPriority) {}
F(F_TextureGlobalScale) {
    const int scale = A_I(0);
    // scale & (scale - 1) is 0 only for powers of two. For example, 8 & 7 = 0 is accepted, while 6
    // & 5 = 4 is rejected. Zero and negatives fail the first test.
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        ZKError("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    GR_PNG_SetGlobalScale(scale);
}
// Any value that is not a registered entry, including a page id, gives the default array.
F(F_TextureGetUVs) { ReturnUVs(result, EntryOf(A_P(0)), 8); }

// ---------------------------------------------------------------- text

F(F_DrawSetFontBuiltin) { GR_Text_SetFont(A_I(0)); }
F(F_DrawSetHalignBuiltin) { GR_Text_SetHalign(A_I(0)); }
F(F_DrawSetValign) { GR_Text_SetValign(A_I(0)); }
// A separation and width of -1 are passed when the caller gives none.
F(F_StringWidth) { SetNumber(result, GR_Text_Width(TextOf(A_S(0)), -1, -1)); }
F(F_StringHeight) { SetNumber(result, GR_Text_Height(TextOf(A_S(0)), -1, -1)); }
F(F_StringWidthExt) { SetNumber(result, GR_Text_Width(TextOf(A_S(0)), A_I(1), A_I(2))); }
F(F_StringHeightExt) { SetNumber(result, GR_Text_Height(TextOf(A_S(0)), A_I(1), A_I(2))); }

// The display text of the value argument, freed with the holder.
class DrawnText {
public:
    // Any value, not only a string, is turned into text, with 1024 passed to RValue_ToText. A
    // missing argument is converted as undefined.
    DrawnText(int argc, RValue* args, int index) {
        const RValue undefined = RValue_MakeUndefined();
        RValue_ToText(index < argc ? &args[index] : &undefined, 1024, &m_text);
    }
    // The text is freed when the holder dies. Each draw builds a temporary that lives until the
    // end of the call's full expression, so c_str stays valid while the draw runs.
    ~DrawnText() { MM_Free(m_text); }
    // Copying is deleted, so the same buffer can never be freed twice.
    DrawnText(const DrawnText&) = delete;
    DrawnText& operator=(const DrawnText&) = delete;
    const char* c_str() const { return m_text; }

private:
    char* m_text = nullptr;
};

// draw_text passes -1 for the separation and width, while the _ext forms read them from arguments
// 3 and 4.
F(F_DrawText) { GR_Text_Draw(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), -1, -1); }
F(F_DrawTextExt) { GR_Text_Draw(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), A_I(3), A_I(4)); }
F(F_DrawTextTransformed) {
    GR_Text_DrawTransformed(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), -1, -1, A_F(3), A_F(4), A_F(5));
}
F(F_DrawTextExtTransformed) {
    GR_Text_DrawTransformed(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), A_I(3), A_I(4), A_F(5), A_F(6), A_F(7));
}
F(F_DrawTextColour) {
    // The four corner colours are followed by the alpha.
    GR_Text_DrawColour(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), -1, -1, A_U(3), A_U(4), A_U(5), A_U(6),
                       A_F(7));
}
F(F_DrawTextTransformedColour) {
    GR_Text_DrawTransformedColour(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), -1, -1, A_F(3), A_F(4), A_F(5),
                                  A_U(6), A_U(7), A_U(8), A_U(9), A_F(10));
}
F(F_DrawTextExtColour) {
    GR_Text_DrawColour(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), A_I(3), A_I(4), A_U(5), A_U(6), A_U(7),
                       A_U(8), A_F(9));
}
F(F_DrawTextExtTransformedColour) {
    GR_Text_DrawTransformedColour(A_F(0), A_F(1), DrawnText(argc, args, 2).c_str(), A_I(3), A_I(4), A_F(5), A_F(6),
                                  A_F(7), A_U(8), A_U(9), A_U(10), A_U(11), A_F(12));
}

// ---------------------------------------------------------------- vector shapes

// The shape built-ins read their arguments and hand them to the sprite.
F(F_CollisionShape) {
    CSprite* s = DrawableSprite(A_I(0));
    if (!s) return;
    // Arguments: sprite, id, x, y, xscale, yscale, angle, px, py.
    const bool hit = s->ShapeCollision(A_I(1), A_F(2), A_F(3), A_F(6), A_F(4), A_F(5), A_F(7), A_F(8));
    // The old result is freed before a boolean is stored, because this is the only built-in here
    // that returns a bool.
    RValue_Free(&result);
    result = RValue_MakeBool(hit);
}
F(F_DrawShape) {
    if (CSprite* s = DrawableSprite(A_I(0)))
        s->DrawShape(A_I(1), A_I(2), A_I(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_U(9), A_U(10), A_F(11));
}
F(F_DrawShapeString) {
    // Only the sprite argument is read, even though the row declares 11.
    if (CSprite* s = DrawableSprite(A_I(0))) s->DrawShapeString();
}
F(F_DrawEnableSwfAA) { Vector_SetAntiAlias(A_B(0)); }
F(F_DrawSetSwfAALevel) { Vector_SetAntiAliasLevel(A_F(0)); }
// The level read here is the one kept by the vector module, not by this file.
F(F_DrawGetSwfAALevel) { SetNumber(result, Vector_GetAntiAliasLevel()); }

// ---------------------------------------------------------------- sprites

F(F_DrawSelf) {
    // Without a calling instance, draw_self does nothing.
    if (!self) return;
    CSprite* s = DrawableSprite(self->sprite_index);
    if (!s) return;
    // Skeleton sprites take their pose from the drawn instance; the Draw event that calls this goes on
    // drawing for the instance it was drawing for.
    CInstance* drawing = g_GRFrame.drawnInstance;
    g_GRFrame.drawnInstance = self;
    // The frame is image_index rounded down. The drawing uses the instance's own position, scale,
    // angle, blend and alpha.
    s->DrawExt(static_cast<int>(std::floor(self->image_index)), self->x, self->y, self->image_xscale,
               self->image_yscale, self->image_angle, self->image_blend, self->image_alpha);
    // The previous drawn instance is restored, so the caller's Draw event keeps its own instance.
    g_GRFrame.drawnInstance = drawing;
}

// The frame is read before the sprite, as the order of checks makes visible.
#define SPRITE_ARGS                              \
    const int frame = FrameOf(A_I(1), self);     \
    CSprite* s = DrawableSprite(A_I(0));         \
    if (!s) return

F(F_DrawSprite_) {
    SPRITE_ARGS;
    // A negative frame has already been replaced by the floor of image_index.
    s->Draw(frame, A_F(2), A_F(3));
}
F(F_DrawSpriteExt_) {
    SPRITE_ARGS;
    s->DrawExt(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_U(7), A_F(8));
}
F(F_DrawSpritePos) {
    // Here the frame is passed as given, without FrameOf.
    const int frame = A_I(1);
    CSprite* s = DrawableSprite(A_I(0));
    if (!s || RefusesKind(s, "draw_sprite_pos")) return;
    // The four corner points are followed by a fixed all-ones colour and the alpha from argument
    // 10.
    s->DrawPos(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_F(9), 0xFFFFFFFFu, A_F(10));
}
F(F_DrawSpriteStretched) {
    SPRITE_ARGS;
    // The non-ext draws use white and the current draw alpha.
    s->DrawStretched(frame, A_F(2), A_F(3), A_F(4), A_F(5), 0xFFFFFF, CurrentAlpha());
}
F(F_DrawSpriteStretchedExt) {
    SPRITE_ARGS;
    s->DrawStretched(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_U(6), A_F(7));
}
F(F_DrawSpritePart) {
    SPRITE_ARGS;
    if (RefusesKind(s, "draw_sprite_part")) return;
    // The scales are fixed at 1, and the tint and alpha come from the drawing state.
    s->DrawPart(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), 1, 1, 0xFFFFFF, CurrentAlpha());
}
F(F_DrawSpritePartExt) {
    SPRITE_ARGS;
    if (RefusesKind(s, "draw_sprite_part_ext")) return;
    s->DrawPart(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_F(9), A_U(10), A_F(11));
}
F(F_DrawSpriteGeneral) {
    SPRITE_ARGS;
    if (RefusesKind(s, "draw_sprite_general")) return;
    // The four corner colours come from arguments 11 to 14, and the alpha from argument 15.
    s->DrawGeneral(frame, A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_F(9), A_F(10), A_U(11), A_U(12),
                   A_U(13), A_U(14), A_F(15));
}
F(F_DrawSpriteTiled) {
    SPRITE_ARGS;
    // The sprite is tiled in both directions over the area from 0,0 to the room's size. Without a
    // room, that area is empty.
    s->DrawTiled(frame, A_F(2), A_F(3), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), 0xFFFFFF, CurrentAlpha());
}
F(F_DrawSpriteTiledExt) {
    SPRITE_ARGS;
    s->DrawTiled(frame, A_F(2), A_F(3), A_F(4), A_F(5), true, true, 0, 0, RoomWidth(), RoomHeight(), A_U(6), A_F(7));
}

// ---------------------------------------------------------------- backgrounds

// With data of major version 2 or more a background argument names a sprite, drawn at frame 0.
struct BackgroundTarget {
    // Exactly one of the two fields is set after a successful lookup.
    CBackground* background = nullptr;
    CSprite* sprite = nullptr;
};
bool FindBackground(int index, BackgroundTarget* t) {
    // From major version 2 on, only the sprite list is searched, so a background id with that
    // number is never looked up.
    if (g_GROptions.dataMajorVersion >= 2)
        t->sprite = Sprite_Find(index);
    else
        t->background = Background_Find(index);
    if (t->sprite || t->background) return true;
    // Both paths share one error text.
    Error_Report("Trying to draw non-existing background.", false);
    return false;
}
#define BACKGROUND_ARGS    \
    BackgroundTarget t;    \
    if (!FindBackground(A_I(0), &t)) return

F(F_DrawBackground) {
    BACKGROUND_ARGS;
    // When the argument named a sprite, frame 0 is drawn at the same position.
    if (t.sprite) return t.sprite->Draw(0, A_F(1), A_F(2));
    t.background->Draw(A_F(1), A_F(2));
}
F(F_DrawBackgroundExt) {
    BACKGROUND_ARGS;
    if (t.sprite) return t.sprite->DrawExt(0, A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_U(6), A_F(7));
    t.background->DrawExt(A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_U(6), A_F(7));
}
F(F_DrawBackgroundStretched) {
    BACKGROUND_ARGS;
    // The sprite path keeps the same white tint and current alpha as the background path.
    if (t.sprite) return t.sprite->DrawStretched(0, A_F(1), A_F(2), A_F(3), A_F(4), 0xFFFFFF, CurrentAlpha());
    t.background->DrawStretched(A_F(1), A_F(2), A_F(3), A_F(4), 0xFFFFFF, CurrentAlpha());
}
F(F_DrawBackgroundStretchedExt) {
    BACKGROUND_ARGS;
    if (t.sprite) return t.sprite->DrawStretched(0, A_F(1), A_F(2), A_F(3), A_F(4), A_U(5), A_F(6));
    t.background->DrawStretched(A_F(1), A_F(2), A_F(3), A_F(4), A_U(5), A_F(6));
}
F(F_DrawBackgroundPart) {
    BACKGROUND_ARGS;
    if (t.sprite)
        return t.sprite->DrawPart(0, A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), 1, 1, 0xFFFFFF, CurrentAlpha());
    t.background->DrawPart(A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), 1, 1, 0xFFFFFF, CurrentAlpha());
}
F(F_DrawBackgroundPartExt) {
    BACKGROUND_ARGS;
    if (t.sprite)
        return t.sprite->DrawPart(0, A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_U(9), A_F(10));
    t.background->DrawPart(A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_U(9), A_F(10));
}
F(F_DrawBackgroundGeneral) {
    BACKGROUND_ARGS;
    if (t.sprite)
        return t.sprite->DrawGeneral(0, A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_F(9),
                                     A_U(10), A_U(11), A_U(12), A_U(13), A_F(14));
    t.background->DrawGeneral(A_F(1), A_F(2), A_F(3), A_F(4), A_F(5), A_F(6), A_F(7), A_F(8), A_F(9), A_U(10),
                              A_U(11), A_U(12), A_U(13), A_F(14));
}
F(F_DrawBackgroundTiled) {
    BACKGROUND_ARGS;
    if (t.sprite)
        return t.sprite->DrawTiled(0, A_F(1), A_F(2), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), 0xFFFFFF,
                                   CurrentAlpha());
    t.background->DrawTiled(A_F(1), A_F(2), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(), 0xFFFFFF,
                            CurrentAlpha());
}
F(F_DrawBackgroundTiledExt) {
    BACKGROUND_ARGS;
    if (t.sprite)
        return t.sprite->DrawTiled(0, A_F(1), A_F(2), A_F(3), A_F(4), true, true, 0, 0, RoomWidth(), RoomHeight(),
                                   A_U(5), A_F(6));
    t.background->DrawTiled(A_F(1), A_F(2), A_F(3), A_F(4), true, true, 0, 0, RoomWidth(), RoomHeight(), A_U(5),
                            A_F(6));
}

// The flag is read as a boolean and passed to the texture state.
F(F_ShaderEnableCornerId) { GR_Texture_SetCornerIds(A_B(0)); }

// ---------------------------------------------------------------- the table

struct Row {
    // This is the name scripts call the built-in by.
    const char* name;
    TRoutine fn;
    // This is the argument count registered with the name.
    int argc;
};

// Up to draw_getpixel_ext, then the drawing state, colour and shape rows.
const Row kDisplayAndShapes[] = {
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 1},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"display_get_windows_vertex_buffer_method", F_DisplayGetVertexBufferMethod, 0},
    {"display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0},
    {"display_set_windows_vertex_buffer_method", F_DisplaySetVertexBufferMethod, 1},
    {"display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1},
    {"display_set_ui_visibility", F_DisplaySetUIVisibility, 1},
    {"display_set_timing_method", F_DisplaySetTimingMethod, 1},
    {"display_get_timing_method", F_DisplayGetTimingMethod, 0},
    {"display_set_sleep_margin", F_DisplaySetSleepMargin, 1},
    {"display_get_sleep_margin", F_DisplayGetSleepMargin, 0},
    {"window_set_visible", F_Nothing, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullscreen, 1},
    {"window_get_fullscreen", F_WindowGetFullscreen, 0},
    {"window_set_showborder", F_Nothing, 1},
    {"window_get_showborder", F_Zero, 0},
    {"window_set_showicons", F_Nothing, 1},
    {"window_get_showicons", F_Zero, 0},
    {"window_set_stayontop", F_Nothing, 1},
    {"window_get_stayontop", F_Zero, 0},
    {"window_set_sizeable", F_Nothing, 1},
    {"window_get_sizeable", F_Zero, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_Nothing, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_Nothing, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_Nothing, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    // Drawing state and colours.
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColourRGB, 3},
    {"make_colour", F_MakeColourRGB, 3},
    {"make_color_rgb", F_MakeColourRGB, 3},
    {"make_colour_rgb", F_MakeColourRGB, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRef, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRef, 0},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    // Shapes.
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 5},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 7},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 7},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    // Free-form primitives.
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
};

// Textures, text, sprites and backgrounds, up to shader_enable_corner_id.
const Row kTexturesAndDraws[] = {
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 2},
    {"font_get_uvs", F_FontGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"draw_set_font", F_DrawSetFontBuiltin, 1},
    {"draw_set_halign", F_DrawSetHalignBuiltin, 1},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    {"collision_shape", F_CollisionShape, 9},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite_, 4},
    {"draw_shape", F_DrawShape, 12},
    {"draw_shape_string", F_DrawShapeString, 11},
    {"draw_sprite_ext", F_DrawSpriteExt_, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

// These rows are registered last, after the tile, surface and skeleton rows.
const Row kSwf[] = {
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0},
};

template <size_t N>
void AddRows(const Row (&rows)[N]) {
    // The rows are added in array order, each with 1 as the fourth argument, where the gamepad and
    // gesture families pass 0.
    for (const Row& r : rows) Function_Add(r.name, r.fn, r.argc, 1);
}

}  // namespace

// ---------------------------------------------------------------- direct calls of compiled code

namespace {
// The compiled code's frame rule: a negative frame takes image_index truncated toward zero.
int DirectFrame(int frame, const CInstance* self) {
    // This truncates instead of flooring. For example, -1 with image_index -1.5 gives -1 here but
    // -2 in FrameOf, and 2.7 gives 2 in both.
    return frame >= 0 || !self ? frame : static_cast<int>(self->image_index);
}
}  // namespace

void F_DrawSprite(CInstance* self, int sprite, int frame, float x, float y) {
    // The frame is settled before the sprite lookup, as in the built-in form.
    frame = DirectFrame(frame, self);
    // A missing sprite is reported and nothing is drawn.
    if (CSprite* s = DrawableSprite(sprite)) s->Draw(frame, x, y);
}

void F_DrawSpriteExt(CInstance* self, int sprite, int frame, float x, float y, float xscale, float yscale,
                     float angle, uint32_t colour, float alpha) {
    frame = DirectFrame(frame, self);
    // All draw arguments come straight from the compiled call, with nothing read from the instance
    // except the frame.
    if (CSprite* s = DrawableSprite(sprite)) s->DrawExt(frame, x, y, xscale, yscale, angle, colour, alpha);
}

// This goes straight to the text state, as the draw_set_font row does.
void F_DrawSetFont(int font) { GR_Text_SetFont(font); }
void F_DrawSetHalign(int alignment) { GR_Text_SetHalign(alignment); }

void Function_Graphics_ResetSettings() {
    // The timing byte goes back to 0, and the vector anti-alias settings are reset with it.
    g_settings = GraphicsSettings{0};
    Vector_ResetSettings();
}
// This returns the stored byte, not the timing method number.
uint8_t Function_Graphics_GetTimingByte() { return g_settings.timingByte; }
// The flag kept by the vector module is returned.
bool Function_Graphics_GetSwfAA() { return Vector_GetAntiAlias(); }
float Function_Graphics_GetSwfAALevel() { return Vector_GetAntiAliasLevel(); }

void Function_Graphics_Init() {
    // Settings are reset before registration, so each Init starts from the defaults.
    Function_Graphics_ResetSettings();
    // The registration order sets the built-ins' indices: the display and shape rows first, then
    // textures and draws, then tiles, surfaces, skeletons, and finally the vector anti-alias rows.
    // Reordering these calls changes the indices that compiled code binds to.
    AddRows(kDisplayAndShapes);
    AddRows(kTexturesAndDraws);
    Function_Graphics_AddTiles();
    Function_Graphics_AddSurfaces();
    Function_Graphics_AddSkeletons();
    AddRows(kSwf);
}
