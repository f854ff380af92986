#include "Runner/Runner_StartUp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "Function/Zeko_Functions.h"
#include "Background/Background_Main.h"
#include "Buffer/Buffer_Vertex.h"
#include "Code/Code_Constant.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Runner/Runner_GameData.h"
#include "Debug/Debug_Link.h"
#include "Debug/Debug_Overlay.h"
#include "Debug/Debug_Tags.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Variable/Variable_BuiltIn.h"
#include "Code/Code_VariableNames.h"
#include "Code/VM.h"
#include "Extension/Extension_Main.h"
#include "Font/Font_Main.h"
#include "Function/Function_Families.h"
#include "Function/Function_Game.h"
#include "Graphics_API/GR_Draw.h"
#include "Graphics_API/GR_Surface.h"
#include "Debug/Profiler.h"
#include "Graphics_API/Graphics_Options.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Graphics_API/Host/GR_D3D.h"
#include "Graphics_API/Host/GR_Window.h"
#include "Services/LoadSave.h"
#include "IO/IO_Gamepad.h"
#include "IO/IO_Main.h"
#include "IO/IO_Window.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Object/TimeLine_Main.h"
#include "Particle/Particle_Main.h"
#include "Room/Room_Layers.h"
#include "Room/Room_Main.h"
#include "Run/Run_HighScore.h"
#include "Run/Run_Main.h"
#include "Services/Console.h"
#include "Services/RunSettings.h"
#include "Runner/Runner_Load.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Runner/Runner_Splash.h"
#include "Script/Script_Main.h"
#include "Script/Script_Options.h"
#include "Sound/Sound_Main.h"
#include "Sprite/Sprite_Registry.h"
#include "Steam/Steam_Main.h"
#include "Support/Support_Crc32.h"
#include "Networking/Network_Main.h"
#include "Support/Support_Dialog.h"
#include "Support/Support_Platform.h"
#include "Support/Support_Timer.h"

int64_t g_GameStartTime = 0;

namespace {
bool g_started = false;

// The raw input state that the window's handlers write starts zeroed.
void Runner_InitCommonControls() { std::memset(&g_IOPending, 0, sizeof g_IOPending); }

// A game that could not be loaded: the debug-output console says so, and, since a headless run
// shows nothing else, so does standard error.
void ReportLoadFailure() {
    dbg_output_csol->Output("Failed to load the game\n");
    if (g_OptHeadless) std::fputs("Failed to load the game\n", stderr);
}

int64_t NowMicros() { return static_cast<int64_t>(Timer_GetMicros()); }
double TargetSpeed() { return g_RunLoop.targetFps; }

// What graphics start-up reads from the general chunk and the options, and the runner services the
// window and the frame cycle call.
void ApplyGraphicsOptions() {
    g_GROptions.gameOptionFlags = g_General.flags;
    g_GROptions.displayName = General_Caption();
    g_GROptions.dataMajorVersion = static_cast<int>(g_General.major > 1000 ? 1000 : g_General.major);
    g_GROptions.software = g_OptSoftwareVertexProcessing;
    g_GROptions.intel = g_OptIntel;
    g_GROptions.vanillaGFX = g_OptVanillaGFX;
    // One flag carries both; the lock tells whether the command line or the ini set it.
    g_GROptions.manualVsync = g_OptManualVSync && g_OptManualVSyncLocked;
    g_GROptions.alternateSyncMethod = g_OptManualVSync && !g_OptManualVSyncLocked;
    g_GRServices.gameChangeUnderWay = Runner_LaunchPending;
    g_GRServices.requestGameEnd = F_GameEnd;
    g_GRServices.osPauseEvent = Platform_RegisterPauseEvent;
    g_GRServices.nowMicros = NowMicros;
    g_GRServices.roomSpeed = TargetSpeed;
}

struct PrepareStep {
    const char* line;
    bool (*step)();
    const char* failure;
};

bool SoundStep() {
    Sound_InitHardware();
    return Sound_Prepare();
}

constexpr PrepareStep kPrepareSteps[] = {
    {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
    {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
    {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
    {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
    {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
    {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
    {"Sound_Prepare() \n", SoundStep, "Failed to prepare the sounds."},
};
}  // namespace

void Runner_ResetRunState() {
    RunValues& v = g_RunValues;
    RValue_SetString(&v.captionScore, "Score: '");
    RValue_SetString(&v.captionLives, "Lives: ");
    RValue_SetString(&v.captionHealth, "Health: ");
    g_RunState = 0;
    g_RunLoop.waitingForDebugger = false;
    v.transitionKind = 0;
    v.score = 0;
    v.showScore = true;
    v.captionsSet = false;
    v.lives = -1;
    v.showLives = false;
    v.health = 100.0;
    v.showHealth = false;
    v.viewCurrent = 0;
    v.cursorSprite = -1;
    g_RunLoop.roomStepCount = 0;
    v.drawEvents = true;
    v.gameId = 0;
    v.applicationSurface = kNoApplicationSurface;
}

void Runner_ReleaseRunValues() {
    RunValues& v = g_RunValues;
    for (RValue* r : {&v.captionScore, &v.captionLives, &v.captionHealth}) RValue_Clear(r);
    v.gameId = 0;
    v.applicationSurface = kNoApplicationSurface;
}

bool Runner_InitSubsystems() {
    GR_BuiltinImages_Register();
    Timer_Init();
    CRC32_BuildTable();
    Platform_InitTempDirectory();
    Runner_InitCommonControls();
    FileSystem_Init();
    GR_Draw_SetCirclePrecision(24);
    Code_Constant_Init();
    GR_AppSurface_Reset();
    Particle_Reset();
    Layer_InitSystem();
    Runner_ResetRunState();
    Variable_BuiltIn_Init();
    Particle_Reset();
    HighScore_Reset();
    Run_ClearChangeLists();
    Function_Camera_Init();
    Platform_ProcessMessages();
    return true;
}

bool Runner_InitGraphics() {
    // A display-mode change is asked for by the game options, which do not ask for one yet.
    dbg_csol->Output("GR_D3D_Init()\n");
    // A headless run has no window and no device.
    if (!g_OptHeadless && !GR_D3D_Init(g_General.width, g_General.height, g_General.flags)) return false;
    dbg_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    dbg_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    dbg_csol->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

void Runner_StartUp(CompiledModuleDescribeFn describe) {
    g_started = false;
    dbg_csol->Output("Create Error Form\n");
    dbg_csol->Output(
        "\n***************************************\n*     Zeko Games Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        1, 0, 999, 32908);
    Runner_MarkMainThread();
    // Without a game the loader has ended the process, or, in a relaunched pass, asked the game to end.
    if (!RunnerLoadGame(describe)) return;
    g_GameStartTime = static_cast<int64_t>(std::time(nullptr));

    dbg_csol->Output("Get Resolution\n");
    if (!Code_Load(g_pGameFile, g_GameFileSize)) {
        ReportLoadFailure();
        return;
    }
    // The application surface takes the game's window size, known only now that the file is read.
    GR_AppSurface_Reset();
    dbg_csol->Output("Create Window\n");
    ApplyGraphicsOptions();
    // A game that cannot show itself does not run unseen: it ends, the window's failure reported.
    if (!g_OptHeadless && !GR_Window_Create(g_General.width, g_General.height)) return;
    // Joysticks are set up with the window, also in a run that makes none.
    DInput_Init();
    dbg_csol->Output("Init Graphics\n");
    if (!Runner_InitGraphics()) return;
    dbg_csol->Output("IO Init\n");
    IO_Init();
    dbg_csol->Output("Process Messages\n");
    Platform_ProcessMessages();
    dbg_csol->Output("Splash!\n");
    Runner_ShowSplash();
    dbg_csol->Output("Start Frame\n");
    GR_D3D_BeginFrame();
    dbg_csol->Output("Part Create Textures\n");
    Particle_CreateTextures();
    dbg_csol->Output("Debug Init Remote Interface\n");
    dbg_csol->Output("VM Init\n");
    VM_Init();
    dbg_csol->Output("Create Score Form\n");
    dbg_csol->Output("Create Load Form\n");
    dbg_csol->Output("Do The Work\n");
    Runner_LoadAndStart();
}

bool Runner_StartedGame() { return g_started; }

bool Runner_LoadAndStart() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    dbg_csol->Output("LoadGameData()\n");
    if (!LoadGameData(g_pGameFile, g_GameFileSize)) {
        ReportLoadFailure();
        return false;
    }
    Variable_ResetDeclaredGlobals();
    dbg_csol->Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    dbg_csol->Output("Run_Start\n");
    g_started = true;
    Run_Start();
    return true;
}

bool PrepareGame() {
    for (const PrepareStep& s : kPrepareSteps) {
        dbg_csol->Output("%s", s.line);
        if (!s.step()) {
            Platform_ShowMessage(s.failure);
            return false;
        }
    }
    Audio_PrepareGroups();
    dbg_csol->Output("InitGraphics() \n");
    dbg_csol->Output("Finished PrepareGame() \n");
    return true;
}

void Runner_Finish() {
    Profiler_FinalDump();
    IO_End();
    Sound_ShutdownHardware();
}

void Runner_Shutdown() {
    DebugOverlay_PrintFpsSummary();
    Profiler_Shutdown();
    Debug_StopServer();
    Debug_ReleaseTags();
    Steam_Shutdown();
    Network_DestroyAll();
    // Script objects go first, while what their "dispose" handlers could reach still exists; the
    // handlers themselves are switched off for this.
    ObjectPool_ResetAll();
    GC_Shutdown();
    HighScore_Free();
    Code_Constant_Free();
    Platform_SaveOnShutdown();
    Function_FreeAll();
    Room_Free();
    Run_FreeCarriedInstances();
    // Every room's layers are gone by now, so the record pools can go.
    Layer_ReleaseSystem();
    Object_FreeEventLists();
    Object_Free();
    Particle_Shutdown();
    Sprite_Free();
    Background_Free();
    Textures_FreeAll();
    Script_Free();
    Variable_BuiltIn_FreeAll();
    VariableNames_Release();
    Font_Free();
    TimeLine_Shutdown();
    Language_Free();
    Option_Free();
    Runner_ReleaseDataFile();
    Sound_FreeAll();
    GR_VertexBuffer_FreeAll();
    GR_VertexFormat_FreeAll();
    GR_D3D_ReleaseResources();
    GR_Window_Destroy();
    Platform_ReleaseTempDirectory();
}
