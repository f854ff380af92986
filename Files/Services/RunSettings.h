#pragma once
// The game's general settings from the data file's general chunk ("GEN8"; "GEN7" and "GENL" have the
// same layout): window size and flags, caption, ids, versions and the newer-form game speed. The
// chunk is read twice: the pre-pass takes what the window and the built-in registration need, the
// chunk walk takes the rest.
#include <cstddef>
#include <cstdint>

constexpr char kDefaultCaption[] = "Made with Tessel Studio";

// Flag bits of the general chunk.
enum : uint32_t {
    GENERAL_FLAG_FULLSCREEN = 0x1,
    GENERAL_FLAG_KEEP_ASPECT = 0x10,
    GENERAL_FLAG_NO_EXTERNAL_CALLS = 0x1000,
    GENERAL_FLAG_APPDATA = 0x2000,
    GENERAL_FLAG_BORDERLESS = 0x4000,
    GENERAL_FLAG_SCRIPT_OBJECTS = 0x8000,
    GENERAL_FLAG_BUILTIN_SPLASH = 0x10000,
};

struct GeneralInfo {
    bool debuggerDisabled = false;      // byte 0 non-zero
    uint8_t version = 0;                // format version; every version test is against it
    const char* fileName = nullptr;     // inside the data block
    char* configName = nullptr;         // own copy
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    uint8_t identifiers[16] = {};       // the two 64-bit identifiers
    char* gameName = nullptr;           // own copy; names the save folder
    uint32_t major = 0, minor = 0, release = 0, build = 0;
    int32_t width = 800;                // version 8 and later
    int32_t height = 480;
    uint32_t flags = 2;
    uint32_t word72 = 0;
    uint8_t userDigest[16] = {};
    uint64_t word92 = 0;
    char* caption = nullptr;            // own copy of the display name; null: the default caption
    uint64_t word104 = 0;               // version 11 and later
    uint64_t featureMask = ~0ull;       // version 12 and later, else all bits
    uint32_t steamAppId = 0;            // version 13 and later
    uint32_t debuggerPort = 6502;       // version 14 and later

    // Newer form (version above 13 and major 2 or more): game speed and usage-report block.
    bool newerForm = false;
    float gameSpeed = 0.0f;
    bool usageReport = false;
    uint32_t usageSend = 0;
    uint8_t gameDigest[16] = {};

    // Derived switches.
    bool layerMode = false;             // layers in use, major >= 2: frame timer, cameras, layers, new texture entries
    bool scriptObjects = false;         // flag 0x8000
    bool externalCallsDisabled = false; // flag 0x1000, -steam or a relaunched pass
    bool newCodeFormat = false;         // version 15 and later
    int dataGeneration = 800;           // 700 for "GEN7" and "GENL" chunks met by the walk
};

extern GeneralInfo g_General;

// The data block of this pass (null before RunnerLoadGame found one) and its size: the loaded file
// whose bytes resources may point into.
extern uint8_t* g_pGameFile;
extern size_t g_GameFileSize;

// The caption the window starts with: the display name when the game has one, else the default.
const char* General_Caption();
