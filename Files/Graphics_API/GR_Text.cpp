#include "Graphics_API/GR_Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Debug/Debug_FontTable.h"
#include "Debug/Debug_Overlay.h"
#include "Font/Font_Class.h"
#include "Font/Font_Main.h"
#include "Graphics_API/GR_DeviceTexture.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/RunSettings.h"
#include "Support/Support_Text.h"

namespace {

constexpr int kNoLimit = 10000000;
constexpr uint32_t kTextMarkerColour = 0x00FFFF00u;

struct TextState {
    int font = -1;
    int halign = 0;
    int valign = 0;
    CFontQV* builtin = nullptr;
    int builtinPage = -1;
    TStringList lines;        // reused by every call, so steady drawing does not allocate
    std::vector<char> legacy; // the private copy a legacy '#' rewrite works on
    std::vector<uint16_t> line;  // the line being measured without a width limit
};
TextState g_text;

// Legacy data: '#' is a line break and "\#" a literal '#'. Works on a copy of the caller's text.
const char* LegacyRewrite(const char* text) {
    size_t n = std::strlen(text);
    g_text.legacy.assign(text, text + n + 1);
    char* out = g_text.legacy.data();
    for (const char* p = g_text.legacy.data(); *p; ++p) {
        if (*p == '#') {
            if (out > g_text.legacy.data() && out[-1] == '\\') out[-1] = '#';
            else *out++ = 13;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return g_text.legacy.data();
}

void SplitUnlimited(TStringList* list, int n) {
    uint16_t* b = list->buffer.data();
    for (int s = 0; s < n;) {
        int i = s;
        while (i < n && b[i] != 13 && b[i] != 10) ++i;
        int next = i + 1;
        if (i < n) {
            uint16_t c = b[i];
            b[i] = 0;
            if (next < n && ((c == 13 && b[next] == 10) || (c == 10 && b[next] == 13))) ++next;
        }
        list->starts.push_back(s);
        s = next;
    }
}

void SplitLimited(TStringList* list, int n, int limit, CFontQV* font) {
    uint16_t* b = list->buffer.data();
    for (int s = 0; s < n;) {
        int i = s;
        while (i < n && b[i] == ' ') ++i;
        int sum = 0;
        while (i < n && b[i] != 13 && sum < limit) sum += font->GetGlyphAdvance(b[i++]);
        if (sum > limit) --i;
        if (i < n && b[i] == 13) {
            b[i] = 0;
            list->starts.push_back(s);
            s = i + 1;
            continue;
        }
        if (i == s) return;  // not one character fits: the rest has no lines
        if (i < n && b[i] != ' ') {
            int j = i - 1;
            while (j > s && b[j] != ' ') --j;
            if (j > s) {
                i = j;
            } else {
                // A word wider than the limit stands on a line of its own.
                while (i < n && b[i] != ' ' && b[i] != 13) ++i;
            }
        }
        while (i > s && b[i - 1] == ' ') --i;
        if (i == s) {
            s = s + 1;
            continue;
        }
        if (i < n) b[i] = 0;
        list->starts.push_back(s);
        s = i + 1;
    }
}

int SplitWith(CFontQV* font, const char* text, int widthLimit, TStringList* list) {
    list->buffer.clear();
    list->starts.clear();
    if (!text) text = "";
    if (g_General.major < 2) text = LegacyRewrite(text);
    for (const char* p = text; *p;) list->buffer.push_back(UTF8_DecodeChar(p));
    const int n = static_cast<int>(list->buffer.size());
    list->buffer.push_back(0);
    if (widthLimit < 0) widthLimit = kNoLimit;
    if (widthLimit >= kNoLimit) SplitUnlimited(list, n);
    else SplitLimited(list, n, widthLimit, font);
    return list->count();
}

// The widest line of text read from `text`, each line decoded into the reused buffer and measured at
// its break: the lines and characters SplitWith and GetStringWidth give, without the line list. With
// `marks`, legacy '#' marks are read in place (a break, or the character after a backslash, which it
// replaces); that holds for plain ASCII only, so false, with nothing decided, at a byte above 127.
bool MeasureLines(CFontQV* font, const char* text, bool marks, int* result) {
    uint16_t* const first = g_text.line.data();
    uint16_t* out = first;
    int widest = 0;
    for (const char* p = text; *p;) {
        const auto byte = static_cast<unsigned char>(*p);
        uint16_t c = byte;
        if (byte < 0x80) {
            ++p;
            if (marks && c == '#') {
                if (out > first && out[-1] == '\\') {
                    out[-1] = '#';
                    continue;
                }
                c = 13;
            }
        } else {
            if (marks) return false;
            c = UTF8_DecodeChar(p);
        }
        if (c != 13 && c != 10) {
            *out++ = c;
            continue;
        }
        *out = 0;
        widest = std::max(widest, font->GetStringWidth(first));
        out = first;
        // CR LF and LF CR make one break; a mark right after a break is a CR.
        if (const auto after = static_cast<unsigned char>(*p)) {
            const char* q = p;
            uint16_t d = after;
            if (after < 0x80) {
                ++q;
                if (marks && d == '#') d = 13;
            } else {
                if (marks) return false;
                d = UTF8_DecodeChar(q);
            }
            if (d == (c == 13 ? 10 : 13)) p = q;
        }
    }
    *out = 0;
    *result = std::max(widest, font->GetStringWidth(first));
    return true;
}

// The widest line of a text without a width limit, measured as it is read (the wrap of a long message
// measures its open line for every word). Legacy text beyond ASCII is rewritten first: a byte above 127
// may take a mark along as part of its character.
int WidestLine(CFontQV* font, const char* text) {
    if (!text) text = "";
    const size_t need = std::strlen(text) + 1;  // a character takes at least one byte
    if (g_text.line.size() < need) g_text.line.resize(need);
    const bool legacy = g_General.major < 2;
    int widest = 0;
    if (!MeasureLines(font, text, legacy, &widest)) MeasureLines(font, LegacyRewrite(text), false, &widest);
    return widest;
}

int LineStep(CFontQV* font, int separation) { return separation < 0 ? font->GetLineHeight() : separation; }

int AlignX(CFontQV* font, const uint16_t* line) {
    int w = font->GetStringWidth(line);
    return g_text.halign == 1 ? w / -2 : g_text.halign == 2 ? -w : 0;
}

int AlignY(int step, int count) {
    return g_text.valign == 1 ? (step * count) / 2 : g_text.valign == 2 ? step * count : 0;
}

void DrawLines(float x, float y, const char* text, int separation, int widthLimit, const uint32_t* colours,
               float alpha) {
    CFontQV* font = GR_Text_PickFont();
    if (!font) return;
    int count = SplitWith(font, text, widthLimit, &g_text.lines);
    int step = LineStep(font, separation);
    y -= static_cast<float>(AlignY(step, count));
    const uint32_t colour = GR_Draw_GetColour();
    if (!colours) alpha = GR_Draw_GetAlpha();
    for (int i = 0; i < count; ++i) {
        const uint16_t* line = g_text.lines.line(i);
        if (*line) {
            float lx = x + static_cast<float>(AlignX(font, line));
            if (colours) font->DrawStringColour(lx, y, line, colours[0], colours[1], colours[2], colours[3], alpha);
            else font->DrawString(lx, y, line, colour, alpha);
        }
        y += static_cast<float>(step);
    }
}

void DrawLinesTransformed(float x, float y, const char* text, int separation, int widthLimit, float xs, float ys,
                          float angle, const uint32_t* colours, float alpha) {
    CFontQV* font = GR_Text_PickFont();
    if (!font) return;
    int count = SplitWith(font, text, widthLimit, &g_text.lines);
    const float step = static_cast<float>(LineStep(font, separation));
    const float theta = static_cast<float>(angle * 3.1415927 / 180.0);
    const float s = std::sin(theta), c = std::cos(theta);
    const float vx = s * ys * step, vy = c * ys * step;
    const float n = static_cast<float>(count);
    if (g_text.valign == 1) {
        x -= n * vx * 0.5f;
        y -= n * vy * 0.5f;
    } else if (g_text.valign == 2) {
        x -= n * vx;
        y -= n * vy;
    }
    const uint32_t colour = GR_Draw_GetColour();
    if (!colours) alpha = GR_Draw_GetAlpha();
    for (int i = 0; i < count; ++i) {
        const uint16_t* line = g_text.lines.line(i);
        if (*line) {
            const float w = static_cast<float>(font->GetStringWidth(line));
            const float b = g_text.halign == 1 ? -(w * xs * 0.5f) : g_text.halign == 2 ? -(w * xs) : 0.0f;
            if (colours)
                font->DrawStringExtColour(x + b * c, y - b * s, line, xs, ys, angle, colours[0], colours[1],
                                          colours[2], colours[3], alpha);
            else
                font->DrawStringExt(x + b * c, y - b * s, line, xs, ys, angle, colour, alpha);
        }
        x += vx;
        y += vy;
    }
}

}  // namespace

int GR_Text_WideLength(const uint16_t* text) {
    int n = 0;
    while (text && text[n]) ++n;
    return n;
}

void GR_Text_SetFont(int index) {
    if (Font_Exists(index)) {
        g_text.font = index;
    } else {
        GR_Text_CreateDefaultFont();
        g_text.font = -1;
    }
}
int GR_Text_GetFont() { return g_text.font; }

void GR_Text_SetHalign(int value) { g_text.halign = value == 1 || value == 2 ? value : 0; }
void GR_Text_SetValign(int value) { g_text.valign = value == 1 || value == 2 ? value : 0; }
int GR_Text_GetHalign() { return g_text.halign; }
int GR_Text_GetValign() { return g_text.valign; }

void GR_Text_Reset() {
    g_text.font = -1;
    g_text.halign = g_text.valign = 0;
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
}

void GR_Text_Shutdown() {
    delete g_text.builtin;
    g_text.builtin = nullptr;
    // The default font's page owns the debug font texture it shares with the overlay; without the page
    // the overlay's texture is freed here.
    if (GR_Texture_Exists(g_text.builtinPage)) GR_Texture_FreePage(g_text.builtinPage);
    else GR_Texture_Free(DebugOverlay_FontTexture());
    DebugOverlay_SetFontTexture(nullptr);
    g_text.builtinPage = -1;
    g_text.lines = TStringList{};
    g_text.legacy = std::vector<char>{};
    g_text.line = std::vector<uint16_t>{};
    GR_Text_Reset();
}

void GR_Text_CreateDefaultFont() {
    if (g_text.builtin) return;
    // One texture serves this font and the debug overlay: whichever is made first, the other takes it.
    DeviceTexture* t = DebugOverlay_FontTexture();
    if (!t) t = GR_Texture_CreateBuiltin(15);
    g_text.builtinPage = t ? GR_Texture_CreatePageFromTexture(t, kDebugFontPageWidth, kDebugFontPageHeight) : -1;
    if (g_text.builtinPage < 0 && t) {
        GR_Texture_Free(t);
        t = nullptr;
    }
    DebugOverlay_SetFontTexture(t);
    g_text.builtin = new CFontQV();
    g_text.builtin->CreateBuiltin(reinterpret_cast<const uint8_t*>(kDebugFontGlyphs.data()), kDebugFontFirst,
                                  kDebugFontLast, g_text.builtinPage);
}

CFontQV* GR_Text_PickFont() {
    if (CFontQV* f = Font_Find(g_text.font)) return f;
    GR_Text_CreateDefaultFont();
    return g_text.builtin;
}

int GR_Text_SplitLines(const char* text, int widthLimit, TStringList* list) {
    CFontQV* font = GR_Text_PickFont();
    return SplitWith(font, text, widthLimit, list);
}

int GR_Text_Width(const char* text, int, int widthLimit) {
    CFontQV* font = GR_Text_PickFont();
    if (widthLimit < 0 || widthLimit >= kNoLimit) return WidestLine(font, text);
    int count = SplitWith(font, text, widthLimit, &g_text.lines);
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        int w = font->GetStringWidth(g_text.lines.line(i));
        if (w > widest) widest = w;
    }
    return widest;
}

int GR_Text_Height(const char* text, int separation, int widthLimit) {
    CFontQV* font = GR_Text_PickFont();
    int count = SplitWith(font, text, widthLimit, &g_text.lines);
    if (count == 0) return 0;
    int step = separation < 0 ? font->GetLineHeight() : separation;
    return font->GetLineHeight() + step * (count - 1);
}

void GR_Text_Draw(float x, float y, const char* text, int separation, int widthLimit) {
    DebugOverlay_PushMarker(kTextMarkerColour, "Text");
    DrawLines(x, y, text, separation, widthLimit, nullptr, 1.0f);
    DebugOverlay_PopMarker();
}

void GR_Text_DrawColour(float x, float y, const char* text, int separation, int widthLimit, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha) {
    const uint32_t cs[4] = {c1, c2, c3, c4};
    DrawLines(x, y, text, separation, widthLimit, cs, alpha);
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int separation, int widthLimit, float xscale,
                             float yscale, float angle) {
    DebugOverlay_PushMarker(kTextMarkerColour, "Text");
    DrawLinesTransformed(x, y, text, separation, widthLimit, xscale, yscale, angle, nullptr, 1.0f);
    DebugOverlay_PopMarker();
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int separation, int widthLimit, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha) {
    const uint32_t cs[4] = {c1, c2, c3, c4};
    DrawLinesTransformed(x, y, text, separation, widthLimit, xscale, yscale, angle, cs, alpha);
}
