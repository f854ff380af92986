#include "Runner/Runner_Main.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "Code/Code_CallStack.h"
#include "Code/Code_Variable.h"
#include "Debug/Debug_Link.h"
#include "Function/Zeko_Achievements.h"
#include "Function/Zeko_Functions.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Host/Host_Events.h"
#include "Services/LoadSave.h"
#include "IO/IO_Main.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Runner/Runner_Globals.h"
#include "Runner/Runner_Load.h"
#include "Runner/Runner_MoveAtFiles.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Runner/Runner_StartUp.h"
#include "Platform/Thread.h"

namespace {
constexpr size_t kPathSize = 2048;        // the longest path a pass is handed, terminator included
constexpr size_t kCommandLineSize = 4096; // the relaunch line as text, terminator included
constexpr size_t kSaveFolderSize = 256;   // one path component and its terminator

bool g_restart = false;   // another pass follows this one
bool g_firstRun = true;   // cleared at the end of every pass
int g_frameLimit = 0;

// The arguments the current pass parses: the process's own, replaced by a relaunch.
char** g_args = nullptr;
int g_argCount = 0;

struct LaunchRequest {
    bool pending = false;
    char* game = nullptr;        // the game to run next
    char* returnGame = nullptr;  // the game to come back to (null: none)
    char* saveFolder = nullptr;  // the launched game's save-folder name
};
LaunchRequest g_launch;

bool LaunchPending() { return g_launch.pending; }

void FreeArgs() {
    for (int i = 0; i < g_argCount; ++i) MM_Free(g_args[i]);
    MM_Free(g_args);
    g_args = nullptr;
    g_argCount = 0;
}

void SetArgs(int count, const char* const* args) {
    char** copy = count > 0 ? static_cast<char**>(MM_Alloc(sizeof(char*) * static_cast<size_t>(count))) : nullptr;
    for (int i = 0; i < count; ++i) {
        copy[i] = nullptr;
        Options_SetText(&copy[i], args[i] ? args[i] : "");
    }
    FreeArgs();
    g_args = copy;
    g_argCount = count;
}

void ClearLaunch() {
    Options_SetText(&g_launch.game, nullptr);
    Options_SetText(&g_launch.returnGame, nullptr);
    Options_SetText(&g_launch.saveFolder, nullptr);
    g_launch.pending = false;
}

// The relaunch line as the runner has always written it, for standard output; empty when it does
// not fit its 4,096 bytes.
std::string RelaunchText(const char* game, const char* returnGame) {
    std::string text = std::string("-game \"") + game + "\"";
    if (returnGame) text += std::string(" -exit \"") + returnGame + "\"";
    return text.size() < kCommandLineSize ? text : std::string();
}

// "data.win" beside the program becomes the game file when it can be read.
void FindDataBesideProgram() {
    std::string path = Platform_GetExecutablePath();
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return;
    path = path.substr(0, slash + 1) + "data.win";
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        Options_SetText(&g_GameFilePath, path.c_str());
    }
}

// The game file path as a full path: the file's real path, or, for a file that is not there, the
// path joined to the working folder.
void MakeGamePathFull() {
    if (g_GameFilePath == nullptr || g_GameFilePath[0] == '\0') return;
    if (char* real = realpath(g_GameFilePath, nullptr)) {
        Options_SetText(&g_GameFilePath, real);
        std::free(real);
        return;
    }
    char full[kPathSize];
    if (LoadSave_FullPath(g_GameFilePath, full, sizeof full)) Options_SetText(&g_GameFilePath, full);
}

void DiscardQuit() {
    Runner_ClearQuit();
    Host_DiscardQuit();
}

int RunPass(CompiledModuleDescribeFn describe) {
    g_restart = false;
    Runner_InitPass();
    FindDataBesideProgram();
    Runner_ParseArguments(g_argCount, g_args);
    Console_ApplyOptions();
    if (g_OptHeadless) {
        Runner_InstallCrashHooks();
        Host_UseDummyDevices();
    }
    MakeGamePathFull();

    Runner_InitSubsystems();
    Runner_StartUp(describe);
    // The window has the keyboard focus from its creation on.
    int frames = 0;
    while (g_RunState == 1) {
        IO_CopyPointerRecords();
        RunFrame();
        Platform_ProcessMessages();
        if (g_frameLimit > 0 && ++frames >= g_frameLimit) g_RunState = 0;
    }
    const int rc = Runner_StartedGame() ? 0 : 1;

    Run_GameEnd();
    Runner_Finish();
    Runner_PostQuit();
    Runner_Shutdown();
    // The quit just posted ends this pass only.
    DiscardQuit();
    Runner_PrepareRelaunch();
    Runner_ReleaseGlobals();
    g_firstRun = false;
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Crash handlers: only async-signal-safe calls from here on.

void WriteText(const char* text) {
    size_t n = std::strlen(text);
    while (n > 0) {
        ssize_t w = write(STDERR_FILENO, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<size_t>(w);
    }
}

// Writes v in hex (lowercase) with at least `digits` digits into out (24 bytes are enough).
void FormatHex(char* out, uint64_t v, int digits) {
    char tmp[17];
    int n = 0;
    do {
        tmp[n++] = "0123456789abcdef"[v & 0xF];
        v >>= 4;
    } while (v != 0);
    while (n < digits && n < 16) tmp[n++] = '0';
    int o = 0;
    while (n > 0) out[o++] = tmp[--n];
    out[o] = '\0';
}

void FormatInt(char* out, int v) {
    char tmp[12];
    int n = 0;
    // Through the magnitude as unsigned, so INT_MIN has one.
    unsigned int m = v < 0 ? 0u - static_cast<unsigned int>(v) : static_cast<unsigned int>(v);
    do {
        tmp[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    int o = 0;
    if (v < 0) out[o++] = '-';
    while (n > 0) out[o++] = tmp[--n];
    out[o] = '\0';
}

void OnCrashSignal(int signal, siginfo_t* info, void*) {
    Runner_ExceptionFilter(static_cast<uint32_t>(signal), info ? info->si_addr : nullptr);
}

void OnAbortSignal(int) { Runner_RuntimeReportHook(2, "", 0, "abort"); }
}  // namespace

// ---------------------------------------------------------------------------------------------

int Runner_Main(int argc, const char* const* argv, CompiledModuleDescribeFn describe) {
    RunWide_Init();
    Runner_RecordMainThread();
    SetArgs(argc, argv);
    g_firstRun = true;
    // A quit posted before the runner started (by an earlier run in this process) is not this run's.
    DiscardQuit();
    Runner_MoveAtFiles();
    int rc = 0;
    do rc = RunPass(describe);
    while (g_restart);
    RunWide_Release();
    return rc;
}

void Runner_SetFrameLimit(int frames) { g_frameLimit = frames > 0 ? frames : 0; }

bool Runner_PlayerRun(const char* game, const char* saveFolder) {
    if (game == nullptr || game[0] == '\0') return false;
    if (saveFolder != nullptr && std::strlen(saveFolder) >= kSaveFolderSize) return false;
    char resolved[kPathSize];
    std::string inFolder = game[0] == '/' ? std::string(game) : std::string(Platform_GetGameDirectory()) + game;
    // The save area first: the game folder only when the save area has no such file.
    const bool fromFolder = !LoadSave_SaveFileExists(game) && File_Exists(inFolder.c_str());
    const bool found = fromFolder ? LoadSave_FullPath(inFolder.c_str(), resolved, sizeof resolved)
                                  : LoadSave_ResolveSavePath(resolved, sizeof resolved, game);
    if (!found || resolved[0] == '\0') return false;
    const char* back = Runner_FirstGamePath();
    if (back != nullptr && std::strlen(back) >= kPathSize) return false;
    if (RelaunchText(resolved, back).empty()) return false;
    ClearLaunch();
    Options_SetText(&g_launch.game, resolved);
    Options_SetText(&g_launch.returnGame, back);
    Options_SetText(&g_launch.saveFolder, saveFolder);
    g_launch.pending = true;
    dbg_csol->Output("Launching game from zkg_player_run..\n");
    return true;
}

int Runner_PlayerRestarted() { return g_firstRun ? 0 : 1; }

void Runner_PrepareRelaunch() {
    if (g_launch.pending) {
        const char* next[4] = {"-game", g_launch.game, "-exit", g_launch.returnGame};
        std::string text = RelaunchText(g_launch.game, g_launch.returnGame);
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
        SetArgs(g_launch.returnGame ? 4 : 2, next);
        g_Relaunched = true;
        g_restart = true;
        // The launched game saves under the name its request carried, and may write into the
        // launching game's save area.
        LoadSave_SetParentSaveFolder(Platform_GetSavePrePend());
        Runner_SetSavePrePend(nullptr);
        Runner_SetSaveFolderName(g_launch.saveFolder);
        if (Runner_GetSaveFolderName()[0] != '\0') Platform_GetSavePrePend();
        ClearLaunch();
    } else if (g_OptExitGame != nullptr && g_OptExitGame[0] != '\0') {
        // A path that does not fit is refused, not cut: the process then ends here.
        if (std::strlen(g_OptExitGame) < kPathSize && !RelaunchText(g_OptExitGame, nullptr).empty()) {
            g_ErrorAborting = false;
            const char* next[2] = {"-game", g_OptExitGame};
            SetArgs(2, next);
            g_Relaunched = false;
            g_restart = true;
        }
        Options_SetText(&g_OptExitGame, nullptr);
        LoadSave_SetParentSaveFolder(nullptr);
        Runner_SetSavePrePend(nullptr);
        Runner_SetSaveFolderName(nullptr);
    }
}

bool Runner_RestartRequested() { return g_restart; }

int Runner_CommandLineCount() { return g_argCount; }

const char* Runner_CommandLineArgument(int n) { return n >= 0 && n < g_argCount ? g_args[n] : ""; }

void Runner_InstallCrashHooks() {
    struct sigaction crash {};
    crash.sa_sigaction = OnCrashSignal;
    crash.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&crash.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &crash, nullptr);
    struct sigaction abortion {};
    abortion.sa_handler = OnAbortSignal;
    abortion.sa_flags = SA_RESETHAND;
    sigemptyset(&abortion.sa_mask);
    sigaction(SIGABRT, &abortion, nullptr);
}

void Runner_ExceptionFilter(uint32_t code, const void* address) {
    WriteText("\n");
    WriteText("Exception detected during headless!\n");
    WriteText("QVL stack frame is!\n");
    // The script call stack, innermost first; names are written as they are.
    int depth = 0;
    for (const CallStackFrame* f = g_CallStackHead; f != nullptr && depth < 4096; f = f->prev, ++depth) {
        WriteText(f->name ? f->name : "");
        WriteText("\n");
    }
    char hex[24];
    WriteText("Exception happened code=");
    FormatHex(hex, code, 8);
    WriteText(hex);
    WriteText(" address=");
    if (address == nullptr) {
        WriteText("(nil)");
    } else {
        WriteText("0x");
        FormatHex(hex, reinterpret_cast<uintptr_t>(address), 1);
        WriteText(hex);
    }
    WriteText("\n");
    _exit(1);
}

void Runner_RuntimeReportHook(int type, const char* file, int line, const char* text) {
    char number[16];
    WriteText("Error type ");
    FormatInt(number, type);
    WriteText(number);
    WriteText(" at ");
    WriteText(file ? file : "");
    WriteText(" line ");
    FormatInt(number, line);
    WriteText(number);
    WriteText(" in ");
    WriteText(text ? text : "");
    WriteText("\n");
    _exit(1);
}

void Runner_ProcessRelease() {
    FreeArgs();
    ClearLaunch();
    g_RunState = 0;
    g_restart = false;
    g_firstRun = true;
    Runner_ClearQuit();
    g_Relaunched = false;
}

namespace {
// An error that aborts asks the main loop to quit.
[[maybe_unused]] const bool g_errorHookInstalled = (g_ErrorHooks.postQuit = Runner_PostQuit, true);
[[maybe_unused]] const bool g_debugQuitInstalled = (g_DebugQuitRequested = Runner_QuitReceived, true);
// The frame ends early while a launch request waits.
[[maybe_unused]] const bool g_launchHookInstalled = (g_ProcessHooks.launchPending = LaunchPending, true);
}  // namespace
