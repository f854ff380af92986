/*
 * Keeps a ten-place table of name and value pairs, best first, plus the display texts, all in
 * file-scope state. At start the bytes of the save file are parsed into the table; adds insert a
 * pair and set the changed flag; at shut-down the table is serialised and written only when that
 * flag is set. The texts must be made before clearing, since empty places take the nobody text,
 * and releasing the texts also releases every place name.
 */
#include "Run/Run_HighScore.h"

#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_Array.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"

// The start display settings; making the texts again restores these same values.
HighScoreDisplay g_HighScoreDisplay = {-1, true, 15793151, 255, 0, 12};

namespace {
constexpr int kPlaces = 10;
RefString* g_texts[HIGHSCORE_TEXT_COUNT] = {};
const char* const kStartTexts[HIGHSCORE_TEXT_COUNT] = {
    "Times New Roman", "Top Ten Players", "<nobody>", "press <Escape> to close"};

// Each place holds its own name record; SetName releases the old record before making the new one.
struct Place {
    RefString* name;
    int32_t value;
};
Place g_places[kPlaces] = {};
bool g_changed = false;
// One-based place of the last add, matching what the getters take.
int g_lastAdded = -1;
constexpr char kFileName[] = "hiscore.dat";
constexpr uint32_t kLongestName = 256;

// Little-endian: 0x01020304 is pushed as 04 03 02 01, the order GetU32 reads back.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void SetName(Place& p, const char* name) {
    RefString_SafeRelease(p.name);
    p.name = RefString_New(name);
}

// Empty when the texts are not made yet or were released.
const char* NobodyName() {
    const RefString* nobody = g_texts[HIGHSCORE_NOBODY];
    return nobody && nobody->m_Thing ? nobody->m_Thing : "";
}
}  // namespace

// The flag is cleared so that a table just read from the file is written back only after a later
// add.
void HighScore_LoadAtStart() {
    size_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kFileName, &size);
    if (bytes) HighScore_LoadBytes(bytes, size);
    MM_Free(bytes);
    g_changed = false;
}

void HighScore_Reset() { HighScore_Clear(); }

void HighScore_Free() { HighScore_SaveAtShutdown(); }

void HighScore_SaveAtShutdown() {
    if (!g_changed) return;
    const std::vector<uint8_t> bytes = HighScore_Bytes();
    // A failed write keeps the old file and the changed flag, so a later save can still succeed.
    if (LoadSave_WriteSaveFile(kFileName, bytes.data(), bytes.size()))
        g_changed = false;
    else
        dbg_csol->Output("Could not write %s\n", kFileName);
}

// The length field is written as zero here and patched once the size is known; ten empty names
// give 8 + 10 × 8 = 88 bytes.
std::vector<uint8_t> HighScore_Bytes() {
    std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
    PutU32(out, 0);
    for (const Place& p : g_places) {
        const char* name = p.name && p.name->m_Thing ? p.name->m_Thing : "";
        const uint32_t n = static_cast<uint32_t>(std::strlen(name));
        PutU32(out, n);
        out.insert(out.end(), name, name + n);
        // Filler up to a multiple of four: a 5-byte name gets 3 bytes of 0xF0.
        for (uint32_t k = n; k % 4 != 0; ++k) out.push_back(0xF0);
        // The real value even for a place without a name, so an added score is never lost.
        PutU32(out, static_cast<uint32_t>(p.value));
    }
    const uint32_t total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(total >> (8 * i));
    return out;
}

bool HighScore_LoadBytes(const uint8_t* bytes, size_t size) {
    // A recorded length larger than the bytes given means the file was cut short.
    if (size < 8 || std::memcmp(bytes, "HISC", 4) != 0 || GetU32(bytes + 4) > size) return false;
    // Everything is read aside first: a short or damaged file leaves the table as it was.
    struct Read {
        bool present;
        std::string name;
        int32_t value;
    };
    std::vector<Read> read;
    size_t at = 8;
    for (int i = 0; i < kPlaces; ++i) {
        // `at` never passes `size` because each step is checked first, so this subtraction cannot
        // wrap.
        if (size - at < 4) return false;
        const uint32_t n = GetU32(bytes + at);
        at += 4;
        // An overlong name ends the reading; this place loses its name, the later ones keep theirs.
        if (n > kLongestName) {
            read.push_back({false, std::string(), 0});
            break;
        }
        // The name length rounded up to four, as written: 5 becomes 8.
        const size_t padded = (static_cast<size_t>(n) + 3) & ~static_cast<size_t>(3);
        if (size - at < padded + 4) return false;
        std::string name(reinterpret_cast<const char*>(bytes + at), n);
        // A name with an inner zero byte is refused, since it would be cut short as a C string.
        if (name.find('\0') != std::string::npos) return false;
        at += padded;
        read.push_back({true, std::move(name), static_cast<int32_t>(GetU32(bytes + at))});
        at += 4;
    }
    // Only the places that were read are changed; at an overlong name the loop stops, so that
    // place gets an empty name and keeps its value, and the places below it stay as they were.
    for (size_t i = 0; i < read.size(); ++i) {
        Place& p = g_places[i];
        SetName(p, read[i].name.c_str());
        if (read[i].present) p.value = read[i].value;
    }
    return true;
}

bool HighScore_IsChanged() { return g_changed; }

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
    g_lastAdded = at + 1;
    // The last name drops off the table, so it is released; the shift copies the pointers
    // downward, and slot `at` is then overwritten.
    RefString_SafeRelease(g_places[kPlaces - 1].name);
    for (int k = kPlaces - 1; k > at; --k) g_places[k] = g_places[k - 1];
    g_places[at].name = RefString_New(name ? name : "");
    g_places[at].value = value;
    g_changed = true;
}

int HighScore_LastAdded() { return g_lastAdded; }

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
    // Clearing comes after the texts are made, so empty places take the new nobody text.
    g_HighScoreDisplay = {-1, true, 15793151, 255, 0, 12};
    HighScore_Clear();
}

void HighScore_ReleaseTexts() {
    for (RefString*& text : g_texts) text = RefString_SafeRelease(text);
    // Afterwards the places hold no names until they are cleared or the texts are made again.
    for (Place& p : g_places) p.name = RefString_SafeRelease(p.name);
}

const RefString* HighScore_Text(HighScoreText which) { return g_texts[which]; }

void HighScore_SetText(HighScoreText which, const char* text) {
    RefString_SafeRelease(g_texts[which]);
    // A null text is stored as an empty string.
    g_texts[which] = RefString_New(text ? text : "");
}
