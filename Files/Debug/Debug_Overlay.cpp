/*
 * Draws the debug overlay on top of each frame: timing bars, an fps line, an info panel with its
 * toggles, and the audio views. BeginFrame opens a "Total" marker, and PushMarker and PopMarker
 * nest timed markers through a stack of indices into the marker array. EndFrame closes Total,
 * works out the rates, updates lowest, highest and average once the settling frames have passed,
 * handles a tap, then draws between BeginDraw and EndDraw, which save and restore the matrices,
 * render state and bound texture. Taps on a 10 × 10 grid of the window step through fixed
 * sequences that open the panel and then its menu. Bits in g_OptDebugOverlayFlags choose what is
 * drawn, and while recording is on every print and fill is also appended to a call list.
 */
#include "Debug/Debug_Overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Debug/Debug_FontTable.h"
#include "Graphics_API/GR_Batch.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Matrix.h"
#include "Graphics_API/GR_State.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "IO/IO_Main.h"
#include "Object/Object_Main.h"
#include "Services/DebugPause.h"
#include "Services/RunLoop.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Services/RunSettings.h"
#include "Sound/Audio_Debug.h"
#include "Support/Support_Timer.h"

namespace {

// Bits of g_OptDebugOverlayFlags: kPanel shows the panel, kFpsLine the rate text and bars, kMenu
// the FPS and AUDIO toggles inside the panel, and the audio bits the audio debug views.
enum : int { kPanel = 1, kFpsLine = 2, kMenu = 8, kAudio = 0x10, kAudioSync = 0x20 };
// Pushes past this many markers in a frame are dropped. Each push raises both markerCount and
// depth, so depth never exceeds this and the stack of the same size cannot overflow.
constexpr int kMaxMarkers = 1024;
// Colour of the "Total" marker that BeginFrame opens as marker 0; its span gives the frame's rate.
constexpr uint32_t kTotalColour = 0xFF000080u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Start value of average, which Statistics also reports for lowest and highest until they are
// first set.
constexpr int kStartAverage = 30;
// Statistics count from this frame on: the first frames load and settle.
constexpr int64_t kSettleFrames = 100;

// The taps that open the panel and then the menu: cells of a 10 × 10 grid of the window, packed as
// column | row << 8 | tolerance << 16.
constexpr uint32_t Step(uint32_t column, uint32_t row) { return column | row << 8 | 1u << 16; }
// Top-left, top-right, bottom-right, bottom-left, top-left, bottom-right, bottom-left. A tolerance
// of 1 also accepts a neighbouring cell.
constexpr uint32_t kPanelTaps[] = {Step(0, 0), Step(9, 0), Step(9, 9), Step(0, 9), Step(0, 0), Step(9, 9), Step(0, 9)};
// Centre, then left edge, right edge, top and bottom, with a return to the centre before each.
constexpr uint32_t kMenuTaps[] = {Step(5, 5), Step(0, 5), Step(5, 5), Step(9, 5),
                                  Step(5, 5), Step(5, 0), Step(5, 5), Step(5, 9)};

// Holds all overlay state for the run. markers are kept in push order, and stack holds the indices
// of the markers still open.
struct Overlay {
    DebugOverlayMarker markers[kMaxMarkers];
    int markerCount = 0;
    int stack[kMaxMarkers];
    int depth = 0;
    uint64_t frameStart = 0;
    bool frameBegun = false;
    // Microseconds after frameStart that reach the right edge of the window in DrawBars.
    float barScale = 66666.664f;
    // Replaced by Init with the '@' glyph's height plus 2.
    float lineHeight = static_cast<float>(kDebugFontGlyphHeight + 2);
    DeviceTexture* font = nullptr;
    int64_t frame = 0;
    int rate = 0;
    // Integer extremes that Statistics tests for to tell that no frame has been counted yet.
    int lowest = 2147483647;
    int highest = -2147483647 - 1;
    int average = kStartAverage;
    float fpsReal = 0.0f;
    // This frame's texture switches and draw calls, copied in EndFrame before the overlay draws.
    int textureBinds = 0;
    int drawCalls = 0;
    // Index of the next expected tap. Both sequences share it, so a tap missing the current step
    // starts over.
    int gestureStep = 0;
    // What BeginDraw saved.
    float view[16], projection[16], world[16];
    DeviceTexture* bound = nullptr;
};
// The only instance. Reset replaces it wholesale.
Overlay g_overlay;

bool g_recording = false;
// Calls made while recording: 'T' for text with its colours, 'R' for a filled rectangle.
std::vector<DebugOverlayCall> g_calls;

// The batch's vertex colour for a marker colour 0xAARRGGBB: red and blue exchanged.
uint32_t BatchColour(uint32_t argb) {
    // Example: 0xFF112233 becomes 0xFF332211, with alpha and green kept.
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// The texture the bars, ticks, panel band and filled rectangles are drawn with.
DeviceTexture* Plain() { return GR_Texture_GetObject(g_D3D.whiteTexturePage); }

// Room in the batch, or null without a device: then nothing is drawn (text still measures).
BatchVertex* Alloc(int primType, DeviceTexture* texture, int count) {
    return g_D3D.device ? GR_Draw_AllocBatch(primType, texture, count) : nullptr;
}

// Two triangles, (x0,y0)(x1,y0)(x0,y1) and (x1,y0)(x1,y1)(x0,y1), with texture coordinates at
// zero.
void Quad(BatchVertex* v, float x0, float y0, float x1, float y1, float z, uint32_t colour) {
    const float xs[6] = {x0, x1, x0, x1, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    for (int i = 0; i < 6; ++i) v[i] = {xs[i], ys[i], z, colour, 0.0f, 0.0f};
}

// Characters outside the font's range give null; callers skip them and add no width.
const DebugFontGlyph* Glyph(unsigned char c) {
    if (c < kDebugFontFirst || c > kDebugFontLast) return nullptr;
    return &kDebugFontGlyphs[static_cast<size_t>(c - kDebugFontFirst)];
}

void DrawBars() {
    const Overlay& o = g_overlay;
    const float width = static_cast<float>(GR_Window_GetWidth());
    if (o.markerCount > 0) {
        // Example: a marker from 2000 to 4000 µs after frameStart in an 800-wide window spans x ≈
        // 24 to 48, in the band y 10 to 20.
        BatchVertex* v = Alloc(GR_PRIM_TRIANGLELIST, Plain(), o.markerCount * 6);
        for (int i = 0; v && i < o.markerCount; ++i) {
            const DebugOverlayMarker& m = o.markers[i];
            const float x0 = static_cast<float>(static_cast<double>(m.start - o.frameStart) / o.barScale) * width;
            const float x1 = static_cast<float>(static_cast<double>(m.end - o.frameStart) / o.barScale) * width;
            Quad(v + i * 6, x0, 10.0f, x1, 20.0f, 0.5f, BatchColour(m.colour));
        }
    }
    // Five ticks at quarters of the width. The width is divided as an integer, so at width 802 q
    // is 200 and the last tick sits at 800.
    const int q = GR_Window_GetWidth() / 4;
    BatchVertex* t = Alloc(GR_PRIM_LINELIST, Plain(), 10);
    for (int k = 0; t && k < 5; ++k) {
        const float x = static_cast<float>(k * q);
        t[k * 2] = {x, 8.0f, 0.4f, kWhite, 0.0f, 0.0f};
        t[k * 2 + 1] = {x, 20.0f, 0.4f, kWhite, 0.0f, 0.0f};
    }
}

void DrawPanel() {
    const float width = static_cast<float>(GR_Window_GetWidth());
    // A dark band 100 pixels high across the top of the window, under the panel's text.
    if (BatchVertex* v = Alloc(GR_PRIM_TRIANGLESTRIP, Plain(), 4)) {
        const uint32_t band = BatchColour(0xC0000000u);
        v[0] = {0.0f, 0.0f, 0.0f, band, 0.0f, 0.0f};
        v[1] = {width, 0.0f, 0.0f, band, 0.0f, 0.0f};
        v[2] = {0.0f, 100.0f, 0.0f, band, 0.0f, 0.0f};
        v[3] = {width, 100.0f, 0.0f, band, 0.0f, 0.0f};
    }
    // The trailing '*' shows when Object_DataMarked is true.
    DebugOverlay_PrintCentred(40.0f, width, kWhite, "Zeko Games Runner v%d.%d(%d)[%s]%c", 1, 0, 999, "r32908",
                              Object_DataMarked() ? '*' : ' ');
    if (g_General.gameName)
        DebugOverlay_PrintCentred(54.0f, width, kWhite, "Game : %s v%d.%d", g_General.gameName,
                                  static_cast<int>(g_General.major), static_cast<int>(g_General.minor));
    // Drawn over the box that HandleInput tests for CLOSE: x between width−80 and width−16, y 81
    // to 95.
    DebugOverlay_Print(width - 80.0f, 80.0f, kWhite, "CLOSE");
    if (g_OptDebugOverlayFlags & kMenu) {
        // Placed at the boxes HandleInput tests for the two toggles.
        DebugOverlay_Print(10.0f, 10.0f, kWhite, "%s", g_OptDebugOverlayFlags & kFpsLine ? "FPS : ON" : "FPS : OFF");
        DebugOverlay_Print(10.0f, 30.0f, kWhite, "%s", g_OptDebugOverlayFlags & kAudio ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

// Advances the shared step counter when the tap's cell is the next step's (within its tolerance);
// true when that completes the sequence. A tap outside the window's grid changes nothing.
bool MatchGesture(const uint32_t* steps, int count, float tapX, float tapY) {
    const float w = static_cast<float>(GR_Window_GetWidth()), h = static_cast<float>(GR_Window_GetHeight());
    const float cx = tapX * 10.0f / w, cy = tapY * 10.0f / h;
    // Compared as floats first: a cell far outside the grid must not be cast.
    if (!(cx >= 0.0f && cx < 10.0f && cy >= 0.0f && cy < 10.0f)) return false;
    const int column = static_cast<int>(cx), row = static_cast<int>(cy);
    int& step = g_overlay.gestureStep;
    // A step left past the end is restarted. Example: CLOSE tapped with the menu sequence at step
    // 7 leaves 7, which is not below the panel sequence's 7 steps.
    if (step >= count) step = 0;
    const uint32_t s = steps[step];
    const int wantColumn = static_cast<int>(s & 0xFF), wantRow = static_cast<int>(s >> 8 & 0xFF);
    const int tolerance = static_cast<int>(s >> 16 & 0xFF);
    // Example: a tap in column 1, row 0 matches Step(0, 0), whose tolerance is 1.
    if (std::abs(column - wantColumn) <= tolerance && std::abs(row - wantRow) <= tolerance) {
        if (++step == count) {
            step = 0;
            return true;
        }
        return false;
    }
    // A miss resets to 0 without testing the tap against the first step, so the wrong tap never
    // counts as a new start.
    step = 0;
    return false;
}

void HandleInput() {
    if (!IO_ButtonReleased(1, 0)) return;
    const int areaW = g_GRWindow.clientW, areaH = g_GRWindow.clientH;
    const int windowW = GR_Window_GetWidth(), windowH = GR_Window_GetHeight();
    // A minimised or headless window has no size to map a tap through.
    if (areaW <= 0 || areaH <= 0 || windowW <= 0 || windowH <= 0) return;
    // The tap is taken in the window's units, the units the grid, the panel and its boxes are laid out
    // in. Scaling by the room or view port instead left part of the grid and CLOSE out of reach whenever
    // the port was smaller than the window (the game: a 384 × 216 port in a 768 × 432 window).
    const float x = static_cast<float>(IO_GetDeviceMouseX(0)) * static_cast<float>(windowW) / static_cast<float>(areaW);
    // Example: device x 384 in a 768-wide client area with a 1536-wide window maps to 768.
    const float y = static_cast<float>(IO_GetDeviceMouseY(0)) * static_cast<float>(windowH) / static_cast<float>(areaH);
    int& flags = g_OptDebugOverlayFlags;
    if (flags & kPanel) {
        const float w = static_cast<float>(windowW);
        if (x > w - 80.0f && x < w - 16.0f && y >= 81.0f && y <= 95.0f) {
            // CLOSE clears both the panel and the menu, and the return keeps the tap from also
            // feeding a sequence.
            flags &= ~(kPanel | kMenu);
            return;
        }
        if (flags & kMenu) {
            if (x >= 11.0f && x <= 73.0f && y >= 11.0f && y <= 25.0f)
                flags ^= kFpsLine;
            else if (x > 10.0f && x < 74.0f && y > 30.0f && y < 46.0f)
                flags ^= kAudio;
            // While the menu is open, taps only toggle; no gesture is matched.
            return;
        }
        // With the panel open and the menu closed, taps feed the menu sequence.
        if (MatchGesture(kMenuTaps, static_cast<int>(std::size(kMenuTaps)), x, y)) flags |= kMenu;
        return;
    }
    if (MatchGesture(kPanelTaps, static_cast<int>(std::size(kPanelTaps)), x, y)) flags |= kPanel;
}

float VPrint(float x, float y, uint32_t colour, const char* fmt, va_list ap) {
    char text[2048];
    std::vsnprintf(text, sizeof text, fmt, ap);
    // Text is cut to 2047 characters by the buffer before it is recorded and drawn.
    if (g_recording) g_calls.push_back({'T', x, y, 0.0f, 0.0f, 0u, colour, text});
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text);
}

}  // namespace

int64_t DebugOverlay_FrameNumber() { return g_overlay.frame; }

void DebugOverlay_Reset() {
    // Run-wide set-up follows the release of every texture: the font texture went with them.
    g_overlay = Overlay{};
}

void DebugOverlay_Init() {
    Overlay& o = g_overlay;
    o.barScale = 66666.664f;
    o.depth = 0;
    // Created once. Reset nulls the pointer, so the next Init makes the font texture again.
    if (!o.font) o.font = GR_Texture_CreateBuiltin(15);
    o.frameBegun = false;
    o.lineHeight = static_cast<float>(Glyph('@')->height + 2);
}

void DebugOverlay_BeginFrame() {
    Overlay& o = g_overlay;
    o.depth = 0;
    o.frameBegun = true;
    o.frameStart = Timer_GetMicros();
    o.markerCount = 0;
    // Zeroed here so that EndFrame reads only this frame's counts.
    g_GRTextureSwitches = 0;
    g_GRBatchStats.drawCalls = 0;
    DebugOverlay_PushMarker(kTotalColour, "Total");
}

void DebugOverlay_PushMarker(uint32_t colour, const char* name) {
    Overlay& o = g_overlay;
    // A push before any BeginFrame starts the frame first, so Total is always marker 0.
    if (!o.frameBegun) DebugOverlay_BeginFrame();
    if (o.markerCount >= kMaxMarkers) return;
    const uint64_t now = Timer_GetMicros();
    const int n = o.markerCount++;
    o.markers[n] = {now, now, colour, name};
    o.stack[o.depth++] = n;
}

void DebugOverlay_PopMarker() {
    Overlay& o = g_overlay;
    // Pops with no open marker do nothing.
    if (o.depth == 0) return;
    o.markers[o.stack[--o.depth]].end = Timer_GetMicros();
}

void DebugOverlay_EndFrame() {
    Overlay& o = g_overlay;
    if (!o.frameBegun) DebugOverlay_BeginFrame();
    // The counts of this frame's work, before the overlay's own drawing adds to them.
    o.textureBinds = g_GRTextureSwitches;
    o.drawCalls = g_GRBatchStats.drawCalls;
    // Closes the innermost open marker, which is Total when pushes and pops have balanced.
    DebugOverlay_PopMarker();
    o.depth = 0;
    // A frame measured at under a microsecond counts as one: the rate stays finite.
    const uint64_t total = std::max<uint64_t>(1, o.markers[0].end - o.markers[0].start);
    const int64_t present = std::max<int64_t>(0, g_D3D.lastFrameDuration);
    // Example: a frame of 16000 µs plus 667 µs of present gives rate 1e6/16667 = 59, and fpsReal
    // 62.5 excludes the present time.
    o.rate = static_cast<int>(1000000.0 / static_cast<double>(total + static_cast<uint64_t>(present)));
    o.fpsReal = 1000000.0f / static_cast<float>(total);
    g_RunLoop.fpsReal = o.fpsReal;
    if (o.frame > kSettleFrames) {
        o.lowest = std::min(o.lowest, o.rate);
        o.highest = std::max(o.highest, o.rate);
        // Halves towards each rate in integers: rate 60 with average 30 gives 45.
        o.average = (o.rate + o.average) / 2;
    }
    ++o.frame;
    // Handled before drawing, so a toggle shows in this same frame.
    HandleInput();

    const int flags = g_OptDebugOverlayFlags;
    DebugOverlay_BeginDraw();
    if (flags & kFpsLine) {
        // The bars are left out while paused; the rate text is still drawn.
        if (!Debug_Paused()) DrawBars();
        DebugOverlay_PrintOutlined(0.0f, 0.0f, 0xFF000000u, kWhite, "%dfps\t\t(%d)(%d)", o.rate, o.textureBinds,
                                   o.drawCalls);
    }
    if (flags & kPanel) DrawPanel();
    if (flags & kAudio) Audio_DrawSourceDebug();
    if (flags & kAudioSync) Audio_DrawSyncGroupDebug();
    DebugOverlay_EndDraw();
    o.frameBegun = false;
}

float DebugOverlay_FpsReal() { return g_overlay.fpsReal; }
int DebugOverlay_Rate() { return g_overlay.rate; }

void DebugOverlay_Statistics(int* lowest, int* highest, int* average) {
    const Overlay& o = g_overlay;
    // Until statistics are kept the bounds are at their start values: the average stands for them.
    *lowest = o.lowest == 2147483647 ? o.average : o.lowest;
    *highest = o.highest == -2147483647 - 1 ? o.average : o.highest;
    *average = o.average;
}

void DebugOverlay_PrintFpsSummary() {
    if (!dbg_output_csol) return;
    int lowest, highest, average;
    DebugOverlay_Statistics(&lowest, &highest, &average);
    const char* dashes = "---------------------------------------------------------------\n";
    dbg_output_csol->Output("%s", dashes);
    dbg_output_csol->Output("minFPS, maxFPS, avgFPS\n");
    dbg_output_csol->Output("%d, %d, %d\n", lowest, highest, average);
    dbg_output_csol->Output("%s", dashes);
}

int DebugOverlay_MarkerCount() { return g_overlay.markerCount; }
const DebugOverlayMarker* DebugOverlay_Marker(int n) {
    return n >= 0 && n < g_overlay.markerCount ? &g_overlay.markers[n] : nullptr;
}

DeviceTexture* DebugOverlay_FontTexture() { return g_overlay.font; }
void DebugOverlay_SetFontTexture(DeviceTexture* texture) { g_overlay.font = texture; }

float DebugOverlay_TextWidth(const char* text, int limit) {
    if (!text) return 0.0f;
    float width = 0.0f;
    for (int i = 0; text[i] && i < limit; ++i)
        if (const DebugFontGlyph* g = Glyph(static_cast<unsigned char>(text[i]))) width += g->width;
    return width;
}

float DebugOverlay_LineHeight() { return g_overlay.lineHeight; }

float DebugOverlay_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int limit) {
    if (!text) return 0.0f;
    // One batch holds the text: at most 65,536 / 6 characters.
    const size_t most = std::min<size_t>(static_cast<size_t>(std::max(limit, 0)), GR_Draw_MaxBatchVerts / 6);
    const int length = static_cast<int>(std::min(std::strlen(text), most));
    if (length == 0) return 0.0f;
    BatchVertex* v = Alloc(GR_PRIM_TRIANGLELIST, g_overlay.font, length * 6);
    const uint32_t c = BatchColour(colour);
    const float startX = std::trunc(x), penY = std::trunc(y);
    float pen = startX;
    int used = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\t') {
            // Moves the pen to the next multiple of 64: 70 goes to 128, and 128 stays at 128.
            pen = std::ceil(pen / 64.0f) * 64.0f;
            continue;
        }
        const DebugFontGlyph* g = Glyph(ch);
        if (!g) continue;
        const float w = g->width * sx, h = g->height * sy;
        // Spaces and skipped characters advance without a quad, so their vertices go unused and
        // are given back below.
        if (ch != ' ' && v) {
            // The glyph's pixel rectangle is scaled into the 256 × 128 font texture.
            const float u0 = g->x / 256.0f, v0 = g->y / 128.0f;
            const float u1 = (g->x + g->width) / 256.0f, v1 = (g->y + g->height) / 128.0f;
            BatchVertex* q = v + used * 6;
            q[0] = {pen, penY, 0.7f, c, u0, v0};
            q[1] = {pen + w, penY, 0.7f, c, u1, v0};
            q[2] = {pen, penY + h, 0.7f, c, u0, v1};
            q[3] = {pen + w, penY, 0.7f, c, u1, v0};
            q[4] = {pen + w, penY + h, 0.7f, c, u1, v1};
            q[5] = {pen, penY + h, 0.7f, c, u0, v1};
            ++used;
        }
        pen += w;
    }
    if (v && used < length) GR_Draw_GiveBackVerts((length - used) * 6);
    // The advance measured from the truncated start, in pixels scaled by sx.
    return pen - startX;
}

float DebugOverlay_Print(float x, float y, uint32_t colour, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const float w = VPrint(x, y, colour, fmt, ap);
    va_end(ap);
    return w;
}

float DebugOverlay_PrintOutlined(float x, float y, unsigned outline, unsigned colour, const char* fmt, ...) {
    if (!fmt) return 0.0f;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (g_recording) g_calls.push_back({'T', x, y, 0.0f, 0.0f, outline, colour, text});
    static constexpr float kOffsets[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // Four diagonal copies one pixel out form the outline. The width returned adds 2 for it.
    for (const auto& d : kOffsets) DebugOverlay_DrawText(x + d[0], y + d[1], 1.0f, 1.0f, outline, text);
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text) + 2.0f;
}

float DebugOverlay_PrintCentred(float y, float width, uint32_t colour, const char* fmt, ...) {
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    // Example: a width of 800 and text 120 wide give x = 340.5, which DrawText truncates to 340.
    const float x = (width + 1.0f - DebugOverlay_TextWidth(text)) / 2.0f;
    if (g_recording) g_calls.push_back({'T', x, y, 0.0f, 0.0f, 0u, colour, text});
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text);
}

void DebugOverlay_FillRect(float x, float y, float w, float h, unsigned colour) {
    // Coordinates may be infinite or not a number (a marker on an empty buffer); they stay floats.
    if (g_recording) g_calls.push_back({'R', x, y, w, h, 0u, colour, std::string()});
    BatchVertex* v = Alloc(GR_PRIM_TRIANGLESTRIP, Plain(), 4);
    if (!v) return;
    const uint32_t c = BatchColour(colour);
    v[0] = {x, y, 0.0f, c, 0.0f, 0.0f};
    v[1] = {x + w, y, 0.0f, c, 0.0f, 0.0f};
    v[2] = {x, y + h, 0.0f, c, 0.0f, 0.0f};
    v[3] = {x + w, y + h, 0.0f, c, 0.0f, 0.0f};
}

void DebugOverlay_Record(bool on) {
    g_recording = on;
    // Turning recording on or off drops what was recorded.
    g_calls.clear();
}

const std::vector<DebugOverlayCall>& DebugOverlay_Recorded() { return g_calls; }

void DebugOverlay_BeginDraw() {
    Overlay& o = g_overlay;
    // Flushed first, so that vertices already queued draw with the game's matrices and texture.
    GR_Draw_Flush();
    GR_Matrix_Get(GR_MATRIX_VIEW, o.view);
    GR_Matrix_Get(GR_MATRIX_PROJECTION, o.projection);
    GR_Matrix_Get(GR_MATRIX_WORLD, o.world);
    o.bound = GR_Texture_Bound(g_D3D.baseTextureStage);
    GR_State_Push();
    GR_State_SetRenderState(GR_RS_ZTESTENABLE, 0);
    GR_State_SetRenderState(GR_RS_ZWRITEENABLE, 0);
    GR_State_SetRenderState(GR_RS_FOGENABLE, 0);
    GR_State_SetRenderState(GR_RS_ALPHATESTENABLE, 0);
    GR_State_SetRenderState(GR_RS_BLENDENABLE, 1);
    GR_3D_SetCulling(false);
    // The drawing area's pixels, (0, 0) at the top left; the eye 16,000 in front so z 0 to 1 lies well
    // inside the depth range 1 to 32,000.
    const float zNear = 1.0f, zFar = 32000.0f;
    float view[16], projection[16], world[16];
    GR_Matrix_Identity(view);
    GR_Matrix_Identity(projection);
    GR_Matrix_Identity(world);
    view[14] = 16000.0f;
    const float w = static_cast<float>(g_GRWindow.clientW), h = static_cast<float>(g_GRWindow.clientH);
    if (w > 0 && h > 0) {
        // Maps pixels to clip space: x 0 to w goes to −1 to 1, and y 0 to h goes to 1 to −1. With
        // w = 800, x 400 lands at 0.
        projection[0] = 2 / w;
        projection[5] = -2 / h;
        projection[12] = -1;
        projection[13] = 1;
    }
    // Orthographic depth: z after the view shift becomes (z′ − 1) / 31999, so the overlay's z of 0
    // to 0.7 lands near 0.5.
    projection[10] = 1 / (zFar - zNear);
    projection[14] = zNear / (zNear - zFar);
    GR_Matrix_Set(GR_MATRIX_WORLD, world);
    GR_Matrix_Set(GR_MATRIX_VIEW, view);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, projection);
    GR_Texture_Bind(g_D3D.baseTextureStage, o.font);
}

void DebugOverlay_EndDraw() {
    Overlay& o = g_overlay;
    // The overlay's own batch is drawn before the saved state and matrices return.
    GR_Draw_Flush();
    GR_State_Pop();
    GR_Matrix_Set(GR_MATRIX_WORLD, o.world);
    GR_Matrix_Set(GR_MATRIX_VIEW, o.view);
    // The saved projection already holds the half-pixel shift: it goes back as it was, not shifted again.
    const bool halfPixel = GR_Matrix_HalfPixel();
    GR_Matrix_SetHalfPixel(false);
    GR_Matrix_Set(GR_MATRIX_PROJECTION, o.projection);
    GR_Matrix_SetHalfPixel(halfPixel);
    GR_Texture_Bind(g_D3D.baseTextureStage, o.bound);
}

// Screen-space drawing takes the same setup and restore as the overlay.
void Overlay_BeginScreenDraw() { DebugOverlay_BeginDraw(); }
void Overlay_EndScreenDraw() { DebugOverlay_EndDraw(); }
