/*
 * Loads INI text from the save area or the bundled files, parses it into singly linked lists of
 * sections and keys held in memory-manager blocks, and turns those lists back into text. The
 * constructor or OpenFromText copies the text into m_text. Parse then walks it with Skip,
 * ReadSection and ReadKey, which share the cursor m_pos, and frees the text so only the lists
 * remain. Lookups, writes and deletes work on the lists and set m_changed, and ToText rebuilds the
 * text and saves it under the file name when changed. Free functions manage one global script INI
 * and copy option keys into global settings.
 */
#include "Support/Support_Ini.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Services/Options.h"

namespace {
// Always allocates n + 1 bytes and terminates them, so n of 0 gives an empty string rather than
// null; the copy is skipped for 0 bytes.
char* CopyRange(const char* from, size_t n) {
    auto* s = static_cast<char*>(MM_Alloc(n + 1));
    if (n) std::memcpy(s, from, n);
    s[n] = '\0';
    return s;
}

// Trimmed from the end of a key name, so "speed # =1" gives the name "speed".
bool IsNameTrail(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '#' || c == ';'; }
// An unquoted value stops at a comment mark or line end, so "x = 5 ; note" gives "5" once trailing
// blanks are trimmed.
bool IsValueEnd(char c) { return c == '#' || c == ';' || c == '\r' || c == '\n'; }

void FreeIniKeys(IniFile::Key* k) {
    while (k) {
        IniFile::Key* next = k->next;
        MM_Free(k->name);
        MM_Free(k->value);
        MM_Free(k);
        k = next;
    }
}
}  // namespace

int Ini_TextToInt(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        if (v > int64_t{INT_MAX} + 1) v = int64_t{INT_MAX} + 1;  // saturate, never overflow
    }
    if (negative) v = -v;
    // The magnitude is held at INT_MAX + 1, so "-99999999999" gives INT_MIN exactly, while
    // "3000000000" is brought down here to INT_MAX.
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

double Ini_TextToReal(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

IniFile::IniFile() = default;

IniFile::IniFile(const char* fileName, bool loadNow) {
    // The name is kept even when loading is skipped, so ToText can still write to it.
    if (fileName) m_fileName = CopyRange(fileName, std::strlen(fileName));
    if (!loadNow || !fileName) return;
    size_t size = 0;
    // A copy in the save area takes precedence over the bundled file.
    uint8_t* bytes = LoadSave_SaveFileExists(fileName) ? LoadSave_ReadSaveFile(fileName, &size)
                                                       : LoadSave_ReadBundleFile(fileName, &size);
    // An unread or oversized file leaves m_text null, so Parse returns false and the INI stays
    // empty.
    if (bytes && size <= kMaxFileSize) {
        m_text = CopyRange(reinterpret_cast<const char*>(bytes), size);
        m_textSize = static_cast<uint32_t>(size);
    }
    MM_Free(bytes);
    Parse();
}

IniFile::~IniFile() {
    FreeAll();
    MM_Free(m_fileName);
}

// Leaves m_fileName and m_changed untouched; only the lists and any unparsed text go.
void IniFile::FreeAll() {
    for (Section* s = m_sections; s;) {
        FreeIniKeys(s->keys);
        Section* next = s->next;
        MM_Free(s->name);
        MM_Free(s);
        s = next;
    }
    m_sections = nullptr;
    MM_Free(m_text);
    m_text = nullptr;
    m_textSize = 0;
}

bool IniFile::OpenFromText(const char* text) {
    FreeAll();
    if (text) {
        size_t n = std::strlen(text);
        // Keeps the length representable in m_textSize.
        if (n > UINT32_MAX - 1) return false;
        m_text = CopyRange(text, n);
        m_textSize = static_cast<uint32_t>(n);
    }
    return Parse();
}

// Skips blanks, line ends and comments ('#' or ';' to the end of the line). Answers whether a line
// end or a comment was passed.
bool IniFile::Skip() {
    // A '\r' counts as a passed line end but only '\n' advances m_line. The comment loop stops at
    // the '\n' so the outer loop counts that line.
    bool passed = false;
    while (m_pos < m_textSize) {
        char c = m_text[m_pos];
        if (c == '\n') {
            ++m_line;
            passed = true;
            ++m_pos;
        } else if (c == '\r') {
            passed = true;
            ++m_pos;
        } else if (c == '\t' || c == ' ') {
            ++m_pos;
        } else if (c == '#' || c == ';') {
            passed = true;
            while (m_pos < m_textSize && m_text[m_pos] != '\n') ++m_pos;
        } else {
            break;
        }
    }
    return passed;
}

// At a '[': the section's name runs to the next ']', as it stands. False when there is no ']'.
bool IniFile::ReadSection() {
    // The name may hold anything but ']', line ends included; each new section goes to the front
    // of the list.
    uint32_t close = m_pos + 1;
    while (close < m_textSize && m_text[close] != ']') ++close;
    if (close >= m_textSize) return false;
    auto* s = static_cast<Section*>(MM_Alloc(sizeof(Section)));
    s->name = CopyRange(m_text + m_pos + 1, close - m_pos - 1);
    s->keys = nullptr;
    s->next = m_sections;
    m_sections = s;
    // The rest of the line after ']' is not checked, so text there is read as the start of a key.
    m_pos = close + 1;
    return true;
}

// Reads "name = value". Gives null at a '[' or the end, and for a key with nothing after its '=' on
// its line; in every case but the '[' the position moves on.
IniFile::Key* IniFile::ReadKey() {
    Skip();
    if (m_pos >= m_textSize || m_text[m_pos] == '[') return nullptr;
    const uint32_t start = m_pos;
    uint32_t eq = start;
    while (eq < m_textSize && m_text[eq] != '=') ++eq;
    if (eq >= m_textSize) {
        // With no '=' left, the rest of the text is consumed, which ends Parse's loop.
        m_pos = m_textSize;
        return nullptr;
    }
    uint32_t nameEnd = eq;
    while (nameEnd > start && IsNameTrail(m_text[nameEnd - 1])) --nameEnd;
    m_pos = eq + 1;
    // A line end or comment right after '=' drops the key: in "a=\nb=2" only b is made, and the
    // cursor already sits at 'b'.
    if (Skip() || m_pos >= m_textSize) return nullptr;

    uint32_t vStart, vEnd;
    char q = m_text[m_pos];
    // A quoted value keeps blanks, '#' and ';' and runs to the matching quote or the line end.
    // Anything after the closing quote on that line is discarded.
    if (q == '"' || q == '\'') {
        vStart = ++m_pos;
        while (m_pos < m_textSize && m_text[m_pos] != q && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        vEnd = m_pos;
        if (m_pos < m_textSize && m_text[m_pos] == q)
            while (m_pos < m_textSize && m_text[m_pos] != '\n') ++m_pos;
    } else {
        vStart = m_pos;
        while (m_pos < m_textSize && !IsValueEnd(m_text[m_pos])) ++m_pos;
        vEnd = m_pos;
        while (vEnd > vStart && (m_text[vEnd - 1] == ' ' || m_text[vEnd - 1] == '\t')) --vEnd;
    }
    // The caller links the key into a section.
    auto* k = static_cast<Key*>(MM_Alloc(sizeof(Key)));
    k->next = nullptr;
    k->name = CopyRange(m_text + start, nameEnd - start);
    k->value = CopyRange(m_text + vStart, vEnd - vStart);
    return k;
}

bool IniFile::Parse() {
    if (!m_text) return false;
    m_pos = 0;
    m_line = 0;
    // A UTF-8 byte-order mark is stepped over.
    if (m_textSize > 2 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0) m_pos = 3;
    Skip();
    while (m_pos < m_textSize && m_text[m_pos] != '[') ++m_pos;
    if (m_pos < m_textSize && ReadSection()) {
        while (m_pos < m_textSize) {
            if (Key* k = ReadKey()) {
                // Keys go to the front of the newest section, so both lists end up newest first.
                k->next = m_sections->keys;
                m_sections->keys = k;
            } else if (m_pos < m_textSize && m_text[m_pos] == '[') {
                if (!ReadSection()) break;
            }
        }
    }
    // Only the lists outlive parsing; the result is true even when no section was found.
    MM_Free(m_text);
    m_text = nullptr;
    return true;
}

IniFile::Section* IniFile::FindSection(const char* name) const {
    if (!name) return nullptr;
    // The first match is the newest one, since sections are kept newest first.
    for (Section* s = m_sections; s; s = s->next)
        if (std::strcmp(s->name, name) == 0) return s;
    return nullptr;
}

IniFile::Key* IniFile::FindKey(const char* section, const char* key) const {
    Section* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (Key* k = s->keys; k; k = k->next)
        if (std::strcmp(k->name, key) == 0) return k;
    return nullptr;
}

int IniFile::ReadInt(const char* section, const char* key, int def) const {
    Key* k = FindKey(section, key);
    return k ? Ini_TextToInt(k->value) : def;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const {
    Key* k = FindKey(section, key);
    return k ? k->value : def;
}

bool IniFile::WriteString(const char* section, const char* key, const char* text) {
    // Set before the command check, so a flush writes whenever a file name exists, even without
    // earlier changes.
    m_changed = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && text && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(text, "NOW") == 0) MM_Free(ToText());
        // Commands never create a section and always succeed.
        return true;
    }
    if (!section || !key) return false;
    Section* s = FindSection(section);
    if (!s) {
        s = static_cast<Section*>(MM_Alloc(sizeof(Section)));
        s->name = CopyRange(section, std::strlen(section));
        s->keys = nullptr;
        s->next = m_sections;
        m_sections = s;
    }
    Key* k = FindKey(section, key);
    if (!k) {
        k = static_cast<Key*>(MM_Alloc(sizeof(Key)));
        k->name = CopyRange(key, std::strlen(key));
        k->value = nullptr;
        k->next = s->keys;
        s->keys = k;
    }
    // The old value is freed and replaced, so a repeated write leaves one copy.
    MM_Free(k->value);
    k->value = CopyRange(text ? text : "", text ? std::strlen(text) : 0);
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    Section* s = FindSection(section);
    if (!s || !key) return false;
    // Walking the link pointers unlinks the head and inner keys alike.
    for (Key** link = &s->keys; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, key) != 0) continue;
        Key* k = *link;
        *link = k->next;
        // Cleared so FreeIniKeys frees only this key, not the rest of the list.
        k->next = nullptr;
        FreeIniKeys(k);
        m_changed = true;
        return true;
    }
    return false;
}

bool IniFile::DeleteSection(const char* section) {
    if (!section) return false;
    for (Section** link = &m_sections; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, section) != 0) continue;
        Section* s = *link;
        *link = s->next;
        FreeIniKeys(s->keys);
        MM_Free(s->name);
        MM_Free(s);
        m_changed = true;
        return true;
    }
    return false;
}

namespace {
uint64_t FullTextSize(const IniFile::Section* sections) {
    uint64_t n = 0;
    for (const IniFile::Section* s = sections; s; s = s->next) {
        // Summed in 64 bits so TextSize can clamp instead of wrapping.
        n += std::strlen(s->name) + 4;   // [ ] CR LF
        for (const IniFile::Key* k = s->keys; k; k = k->next) n += std::strlen(k->name) + std::strlen(k->value) + 5;   // = " " CR LF
    }
    return n;
}
}  // namespace

uint32_t IniFile::TextSize() const {
    uint64_t n = FullTextSize(m_sections);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

char* IniFile::ToText() {
    // Sized exactly: a section "a" holding b="1" takes 5 + 7 = 12 bytes, plus the terminator.
    auto* text = static_cast<char*>(MM_Alloc(static_cast<size_t>(FullTextSize(m_sections)) + 1));
    char* p = text;
    auto put = [&p](const char* part) {
        size_t n = std::strlen(part);
        std::memcpy(p, part, n);
        p += n;
    };
    for (Section* s = m_sections; s; s = s->next) {
        put("[");
        put(s->name);
        put("]\r\n");
        for (Key* k = s->keys; k; k = k->next) {
            put(k->name);
            put("=\"");
            put(k->value);
            put("\"\r\n");
        }
    }
    *p = '\0';
    // Writing clears m_changed, so a second ToText does not write again.
    if (m_changed && m_fileName) {
        // A file that cannot be written keeps the changes only in memory.
        LoadSave_WriteSaveFile(m_fileName, text, static_cast<size_t>(p - text));
        m_changed = false;
    }
    return text;
}

namespace {
// Owned here; only the functions below create or delete it.
IniFile* g_ScriptIni = nullptr;
}

IniFile* Ini_Script() { return g_ScriptIni; }

char* Ini_ScriptClose() {
    // Callers can always MM_Free the result, even with no INI open.
    if (!g_ScriptIni) return CopyRange("", 0);
    char* text = g_ScriptIni->ToText();
    delete g_ScriptIni;
    g_ScriptIni = nullptr;
    return text;
}

void Ini_ScriptOpen(const char* fileName) {
    if (!fileName) return;
    // The previous INI is closed (written when changed), and its text is freed.
    MM_Free(Ini_ScriptClose());
    g_ScriptIni = new IniFile(fileName, true);
}

void Ini_ScriptOpenFromText(const char* text) {
    MM_Free(Ini_ScriptClose());
    g_ScriptIni = new IniFile();
    // Empty text parses to an INI with no sections.
    g_ScriptIni->OpenFromText(text ? text : "");
}

void Ini_ScriptRelease() {
    // Deleting without ToText means unsaved changes are lost.
    delete g_ScriptIni;
    g_ScriptIni = nullptr;
}

void Platform_ReadIniOptions(IniFile* ini) {
    if (!ini) return;
    if (IniFile::Key* k = ini->FindKey("Windows", "CreateTexturesOnDemand"))
        g_OptCreateTexturesOnDemand = Ini_TextToInt(k->value) != 0;
    // Each Locked flag makes the matching key be ignored.
    if (!g_OptVertexBufferLocked) {
        if (IniFile::Key* k = ini->FindKey("Windows", "VertexBufferMethod")) {
            switch (Ini_TextToInt(k->value)) {
                case 0: g_OptSingleVertexBuffer = true; g_OptNoVertexBuffers = false; break;
                case 1: g_OptSingleVertexBuffer = false; g_OptNoVertexBuffers = false; break;
                case 2: g_OptSingleVertexBuffer = false; g_OptNoVertexBuffers = true; break;
                // Values other than 0 to 2 leave both vertex-buffer flags as they were.
                default: break;
            }
        }
    }
    // This can only turn manual vsync on, never off.
    if (!g_OptManualVSyncLocked && ini->ReadInt("Windows", "AlternateSyncMethod", 0) != 0) g_OptManualVSync = true;
    if (!g_OptSleepMarginLocked) {
        if (IniFile::Key* k = ini->FindKey("Windows", "SleepMargin")) {
            int v = Ini_TextToInt(k->value);
            // Negative margins are clamped to 0.
            g_OptSleepMargin = v < 0 ? 0 : v;
        }
    }
}
