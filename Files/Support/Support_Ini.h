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
    // Reads and parses the file at this path; a file that cannot be read, or one larger than
    // kMaxFileSize, gives an empty INI.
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
};

// The C library's text-to-int conversion (leading blanks, a sign, decimal digits), independent of
// the locale; values beyond the int range saturate. Null gives 0.
int Ini_TextToInt(const char* text);

// The "Windows" section of "options.ini": "CreateTexturesOnDemand", "VertexBufferMethod",
// "AlternateSyncMethod" and "SleepMargin"; each key the command line set is left alone.
void Platform_ReadIniOptions(IniFile* ini);
