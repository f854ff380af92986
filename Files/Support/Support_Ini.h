#pragma once
// INI files: parsed into sections and keys when opened. Section and key names compare byte for byte,
// letter case counting. Sections, and the keys within each, are kept newest first, so when a name
// repeats, the one further down the file is found.
#include <cstdint>

class IniFile {
public:
    static constexpr uint32_t kMaxFileSize = 64u << 20;

    struct Key {
        Key* next;
        char* name;
        char* value;
    };
    struct Section {
        Section* next;
        Key* keys;
        char* name;
    };

    IniFile();
    // Reads and parses the named file, from the save area when it is there, else from the game
    // folder; a file that cannot be read, or one larger than kMaxFileSize, gives an empty INI.
    IniFile(const char* fileName, bool loadNow);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of the text (null counts as no text); the INI has no file name.
    bool OpenFromText(const char* text);
    // False when there is no text to parse.
    bool Parse();

    Section* FindSection(const char* name) const;
    Key* FindKey(const char* section, const char* key) const;
    // The value converted as C's atoi does, or the default when the key is absent.
    int ReadInt(const char* section, const char* key, int def) const;
    const char* ReadString(const char* section, const char* key, const char* def) const;

    // Sets the key's value (null counts as ""), making the section and key at the front of their
    // lists when missing; false for a missing section or key name. The section "SYSTEM_COMMAND" holds
    // commands instead: key "INI_FILE_FLUSH" with "NOW" writes a changed INI to its file at once.
    bool WriteString(const char* section, const char* key, const char* text);
    // Whether something was deleted (the first key of that name; the section with its keys).
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The INI as text ("[name]" and key="value" lines ending CR LF, in list order; values are not
    // escaped), in a new memory-manager block the caller frees. A changed INI with a file name is
    // written to that name in the save area first.
    char* ToText();
    // The length of ToText's text.
    uint32_t TextSize() const;
    bool Changed() const { return m_changed; }

    const char* FileName() const { return m_fileName; }
    Section* Sections() const { return m_sections; }

private:
    bool Skip();
    bool ReadSection();
    Key* ReadKey();
    void FreeAll();

    char* m_fileName = nullptr;
    uint32_t m_textSize = 0;
    Section* m_sections = nullptr;
    uint32_t m_pos = 0;
    uint32_t m_line = 0;
    char* m_text = nullptr;
    bool m_changed = false;
};

// The C library's text-to-int conversion (leading blanks, a sign, decimal digits), independent of
// the locale; values beyond the int range saturate. Null gives 0.
int Ini_TextToInt(const char* text);

// The one INI that scripts have open (null when none). Opening closes the previous one, writing it
// when changed; a name that exists nowhere gives an empty INI.
IniFile* Ini_Script();
void Ini_ScriptOpen(const char* fileName);
void Ini_ScriptOpenFromText(const char* text);
// The INI's text (written first when changed; "" with none open) in a new memory-manager block, and
// the INI closed.
char* Ini_ScriptClose();
// Frees the script INI without writing it.
void Ini_ScriptRelease();

// The C library's text-to-double conversion ("C" locale); text that is not a number gives 0.
double Ini_TextToReal(const char* text);

// The "Windows" section of "options.ini": "CreateTexturesOnDemand", "VertexBufferMethod",
// "AlternateSyncMethod" and "SleepMargin"; each key the command line set is left alone.
void Platform_ReadIniOptions(IniFile* ini);
