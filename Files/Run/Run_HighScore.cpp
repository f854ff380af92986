#include "Run/Run_HighScore.h"

#include "Code/Code_Array.h"

HighScoreDisplay g_HighScoreDisplay = {-1, true, 15793151, 255, 0, 12};

namespace {
constexpr int kPlaces = 10;
RefString* g_texts[HIGHSCORE_TEXT_COUNT] = {};
const char* const kStartTexts[HIGHSCORE_TEXT_COUNT] = {
    "Times New Roman", "Top Ten Players", "<nobody>", "press <Escape> to close"};

struct Place {
    RefString* name;
    int32_t value;
};
Place g_places[kPlaces] = {};

void SetName(Place& p, const char* name) {
    RefString_SafeRelease(p.name);
    p.name = RefString_New(name);
}

const char* NobodyName() {
    const RefString* nobody = g_texts[HIGHSCORE_NOBODY];
    return nobody && nobody->m_Thing ? nobody->m_Thing : "";
}
}  // namespace

void HighScore_LoadAtStart() {}

void HighScore_Reset() { HighScore_Clear(); }

void HighScore_Free() {}

void HighScore_Clear() {
    for (Place& p : g_places) {
        SetName(p, NobodyName());
        p.value = 0;
    }
}

void HighScore_Add(const char* name, int32_t value) {
    int at = 0;
    while (at < kPlaces && g_places[at].value >= value) ++at;
    if (at == kPlaces) return;
    RefString_SafeRelease(g_places[kPlaces - 1].name);
    for (int k = kPlaces - 1; k > at; --k) g_places[k] = g_places[k - 1];
    g_places[at].name = RefString_New(name ? name : "");
    g_places[at].value = value;
}

int32_t HighScore_GetValue(int place) { return place >= 1 && place <= kPlaces ? g_places[place - 1].value : 0; }

const char* HighScore_GetName(int place) {
    if (place < 1 || place > kPlaces) return "";
    const RefString* name = g_places[place - 1].name;
    return name && name->m_Thing ? name->m_Thing : "";
}

void HighScore_Show(int) {}

void HighScore_InitTexts() {
    HighScore_ReleaseTexts();
    for (int i = 0; i < HIGHSCORE_TEXT_COUNT; ++i) g_texts[i] = RefString_New(kStartTexts[i]);
    g_HighScoreDisplay = {-1, true, 15793151, 255, 0, 12};
    HighScore_Clear();
}

void HighScore_ReleaseTexts() {
    for (RefString*& text : g_texts) text = RefString_SafeRelease(text);
    for (Place& p : g_places) p.name = RefString_SafeRelease(p.name);
}

const RefString* HighScore_Text(HighScoreText which) { return g_texts[which]; }

void HighScore_SetText(HighScoreText which, const char* text) {
    RefString_SafeRelease(g_texts[which]);
    g_texts[which] = RefString_New(text ? text : "");
}
