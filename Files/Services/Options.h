#pragma once
// Option state of the runner, set by the command-line parse at the top of every pass and, for a few
// keys, by "options.ini" beside the game. Texts are copies owned by the memory manager; set them with
// Options_SetText so the old copy is freed.

extern bool g_OptHeadless;     // -headless: no dialogs, no splash, no standard output from consoles
extern bool g_OptNoErrors;     // -noerrors: errors are logged but never shown in the dialog
extern bool g_OptTrace;        // -trace, ini "Trace": each script call is logged
extern bool g_OptVMTrace;      // -vmtrace: new script objects record where they were made
extern char* g_OptOutputFile;       // -output: the main console also appends here
extern char* g_OptDebugOutputFile;  // -debugoutput: the debug console appends here

extern bool g_OptDebug;             // -debug, ini "Debug": debug mode; physics assertions become
                                    // non-fatal run-time errors
extern int g_OptDebugOverlayFlags;  // 2: overlay shown (-debug); -audiodebug adds 0x10 (audio line)
extern bool g_OptNoExternalCalls;   // -ext: external library calls return at once
extern bool g_OptOldExec;           // -oldexec: code objects return without running
// The code runner's switch: -oldexec turns it off and every code object returns at once.
extern bool g_NewExecution;
extern bool g_OptNoAudio;           // -noaudio
extern bool g_OptInAWindow;         // -inawindow: the full-screen flags are cleared
extern bool g_OptSteam;             // -steam: external calls are not registered
extern bool g_OptSoftwareVertexProcessing;  // -software
extern bool g_OptIntel;             // -intel: the adapter workarounds
extern bool g_OptNetworkDebug;      // -networkdebug: socket tracing
extern bool g_OptVanillaGFX;        // -vanillaGFX: plain graphics set-up
extern bool g_OptCompressTextures;  // -compresstextures
extern bool g_OptNoDirectInput;     // -nodirectinput: controllers are not read through that path
extern char* g_OptDir;              // -dir: kept, nothing reads it
extern char* g_OptExitGame;         // -exit: the game to run after this one ends

// Input recording: one file name shared by -record and -playback (the last named wins); playback,
// once asked for, turns recording off.
extern bool g_OptRecord;
extern bool g_OptPlayback;
extern char* g_OptInputFile;

extern char* g_OptProfileDumpFile;  // -profiledump file count
extern int g_OptProfileDumpCount;
extern char* g_OptLaunchArgs;       // the text after "qvplayer://" or "qvplayer:"

// Options that "options.ini" may also set; a command-line option locks its key.
extern int g_OptSleepMargin;             // milliseconds, 10 by default (-sleepmargin, "SleepMargin")
extern bool g_OptSleepMarginLocked;
extern bool g_OptSingleVertexBuffer;     // vertex batching through one growing buffer (default)
extern bool g_OptNoVertexBuffers;        // vertex batching from plain memory
extern bool g_OptVertexBufferLocked;     // -multivb or -novb given
extern bool g_OptManualVSync;            // -manualvsync, "AlternateSyncMethod"
extern bool g_OptManualVSyncLocked;
extern bool g_OptCreateTexturesOnDemand; // "CreateTexturesOnDemand"
// The usage report's endpoint and the two words around its validation digest ("UsageEndpoint",
// "UsageValidateBefore", "UsageValidateAfter"); null by default, and without an endpoint no report
// is sent.
extern char* g_OptUsageEndpoint;
extern char* g_OptUsageValidateBefore;
extern char* g_OptUsageValidateAfter;

// Process state of the restart loop.
extern bool g_Relaunched;      // this pass was started by another game's launch request
extern char* g_GameFilePath;   // "data.win" beside the program, -game, or the loader; kept across
                               // parses because it decides whether -debug takes effect

// Puts all options back to their start values (not the process state above).
void Options_Reset();
// Options_Reset, and frees the game file path.
void Options_Release();
// Replaces *slot by a copy of text (null stays null), freeing the old copy.
void Options_SetText(char** slot, const char* text);
// Debug mode as -debug and the ini's "Debug" key set it.
void Options_SetDebugMode();

class IniFile;
// The "DEFAULT" section of "options.ini": the "Windows" keys first, then "Debug" and "Trace".
void Options_ReadIni(IniFile* ini);
