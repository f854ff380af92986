/*
 * Defines the option globals with their start values and the helpers that reset, free and fill
 * them. Every text option goes through Options_SetText, which stores a memory-manager copy and
 * frees the old one, so clearing a text is just setting it to null. Options_Reset puts every
 * option back but leaves the process state (g_Relaunched, g_GameFilePath) alone, and
 * Options_Release adds freeing the game path. Options_ReadIni applies the platform's ini keys
 * first, then Debug, Trace and the three usage-report texts.
 */
#include "Services/Options.h"

#include <cstring>
#include <initializer_list>

#include "Platform/MemoryManager.h"
#include "Support/Support_Ini.h"

bool g_OptHeadless = false;
bool g_OptNoErrors = false;
bool g_OptTrace = false;
bool g_OptVMTrace = false;
char* g_OptOutputFile = nullptr;
char* g_OptDebugOutputFile = nullptr;

bool g_OptDebug = false;
int g_OptDebugOverlayFlags = 0;
bool g_OptNoExternalCalls = false;
bool g_OptOldExec = false;
bool g_NewExecution = true;
bool g_OptNoAudio = false;
bool g_OptInAWindow = false;
bool g_OptSteam = false;
bool g_OptSoftwareVertexProcessing = false;
bool g_OptIntel = false;
bool g_OptNetworkDebug = false;
bool g_OptVanillaGFX = false;
bool g_OptCompressTextures = false;
bool g_OptNoDirectInput = false;
char* g_OptDir = nullptr;
char* g_OptExitGame = nullptr;
bool g_OptRecord = false;
bool g_OptPlayback = false;
char* g_OptInputFile = nullptr;
char* g_OptProfileDumpFile = nullptr;
int g_OptProfileDumpCount = 0;
char* g_OptLaunchArgs = nullptr;

int g_OptSleepMargin = 10;
bool g_OptSleepMarginLocked = false;
bool g_OptSingleVertexBuffer = true;
bool g_OptNoVertexBuffers = false;
bool g_OptVertexBufferLocked = false;
bool g_OptManualVSync = false;
bool g_OptManualVSyncLocked = false;
bool g_OptCreateTexturesOnDemand = false;
char* g_OptUsageEndpoint = nullptr;
char* g_OptUsageValidateBefore = nullptr;
char* g_OptUsageValidateAfter = nullptr;

bool g_Relaunched = false;
char* g_GameFilePath = nullptr;

// The new copy is made before the old text is freed, so passing the slot's own text still copies
// live bytes. The length counts the terminator: "abc" takes 4 bytes.
void Options_SetText(char** slot, const char* text) {
    char* copy = nullptr;
    if (text) {
        size_t n = std::strlen(text) + 1;
        copy = static_cast<char*>(MM_Alloc(n));
        std::memcpy(copy, text, n);
    }
    MM_Free(*slot);
    *slot = copy;
}

void Options_Reset() {
    g_OptHeadless = g_OptNoErrors = g_OptTrace = g_OptVMTrace = false;
    g_OptDebug = false;
    g_OptDebugOverlayFlags = 0;
    g_OptNoExternalCalls = g_OptOldExec = g_OptNoAudio = g_OptInAWindow = g_OptSteam = false;
    g_OptSoftwareVertexProcessing = g_OptIntel = g_OptNetworkDebug = g_OptVanillaGFX = false;
    g_OptCompressTextures = g_OptNoDirectInput = false;
    g_OptRecord = g_OptPlayback = false;
    // Code runs unless this parse meets -oldexec.
    g_NewExecution = true;
    g_OptProfileDumpCount = 0;
    // Each text option is freed and left null; g_GameFilePath is not in the list, so the game path
    // survives a new parse.
    for (char** s : {&g_OptOutputFile, &g_OptDebugOutputFile, &g_OptDir, &g_OptExitGame, &g_OptInputFile,
                     &g_OptProfileDumpFile, &g_OptLaunchArgs, &g_OptUsageEndpoint, &g_OptUsageValidateBefore,
                     &g_OptUsageValidateAfter})
        Options_SetText(s, nullptr);

    g_OptSleepMargin = 10;
    g_OptSingleVertexBuffer = true;
    g_OptNoVertexBuffers = false;
    g_OptManualVSync = false;
    g_OptCreateTexturesOnDemand = false;
    // The lock flags are cleared together with their values, so each new parse starts with every
    // ini key unlocked.
    g_OptSleepMarginLocked = g_OptVertexBufferLocked = g_OptManualVSyncLocked = false;
}

void Options_Release() {
    Options_Reset();
    Options_SetText(&g_GameFilePath, nullptr);
}

// The overlay flags are assigned, not ORed, so an audio bit (0x10) set before this call is
// dropped.
void Options_SetDebugMode() {
    g_OptDebug = true;
    g_OptDebugOverlayFlags = 2;
}

void Options_ReadIni(IniFile* ini) {
    if (!ini) return;
    // The platform's keys are read first, so the Debug and Trace keys below act after them.
    Platform_ReadIniOptions(ini);
    // The four orientation keys ("OrientLandscape" and the like) mean nothing on this platform.
    if (ini->ReadInt("DEFAULT", "Debug", 0) != 0) Options_SetDebugMode();
    if (ini->ReadInt("DEFAULT", "Trace", 0) != 0) g_OptTrace = true;
    // The usage report's endpoint and validation words; without an endpoint it is never sent.
    Options_SetText(&g_OptUsageEndpoint, ini->ReadString("DEFAULT", "UsageEndpoint", nullptr));
    Options_SetText(&g_OptUsageValidateBefore, ini->ReadString("DEFAULT", "UsageValidateBefore", nullptr));
    Options_SetText(&g_OptUsageValidateAfter, ini->ReadString("DEFAULT", "UsageValidateAfter", nullptr));
}
