#include "Code/VM.h"
#include "Runner/Runner_Globals.h"

#include "Code/Code_CompiledModule.h"
#include "Code/Code_Function.h"
#include "Code/Code_GC.h"
#include "Code/Code_Main.h"
#include "Code/Code_ObjectBase.h"
#include "Code/Code_RValue.h"
#include "Code/Code_Variable.h"
#include "Code/Code_VariableNames.h"
#include "IO/IO_Http.h"
#include "Font/Font_Main.h"
#include "Function/Function_Math.h"
#include "Extension/Extension_Main.h"
#include "Graphics_API/Graphics_Globals.h"
#include "Graphics_API/Graphics_Texture.h"
#include "Services/LoadSave.h"
#include "Object/Instance.h"
#include "Object/Object_EventLists.h"
#include "Object/Object_Main.h"
#include "Path/Path_Main.h"
#include "Physics/Physics_Fixture.h"
#include "Room/Room_Camera.h"
#include "Room/Room_Main.h"
#include "Run/Run_Main.h"
#include "Motion/Motion_Grid.h"
#include "Motion/Motion_Main.h"
#include "Run/Run_Collision.h"
#include "Run/Run_Deferred.h"
#include "Run/Run_GameSave.h"
#include "Run/Run_HighScore.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/FrameTimer.h"
#include "Runner/Runner_General.h"
#include "Services/RunSettings.h"
#include "Sound/Audio_Main.h"
#include "Runner/Runner_Load.h"
#include "Runner/Runner_Main.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Runner/Runner_StartUp.h"
#include "Script/Script_Main.h"
#include "Sprite/Sprite_Registry.h"
#include "Support/Host/Support_DLLM.h"
#include "Support/Support_Data_Structures.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/Buffer_Vertex.h"
#include "IO/IO_ScriptFiles.h"
#include "Runner/Runner_Splash.h"
#include "Support/Support_Random.h"
#include "Support/Support_Text.h"
#include "Support/Support_Timer.h"
#include "javascript/JS_Exception.h"

void RunWide_Init() {
    Console_Init();
    Error_Init();
    Physics_InstallAssertHandler();
    Values_Init();
    HighScore_InitTexts();
    Splash_ResetSettings();
    Timer_Init();
    Text_Init();
    GR_VertexFormat_Init();
    Runner_RecordMainThread();
    Runner_InitPass();
}

void RunWide_Release() {
    Runner_ReleaseGlobals();
    DLL_Release();
    Runner_ProcessRelease();
    HighScore_ReleaseTexts();
    Splash_ReleaseSettings();
    Values_Release();
    Error_Release();
    Console_Release();
    // The parse of the next pass rebuilds these.
    Runner_CommandLineRelease();
    Options_Release();
    Runner_PathsRelease();
    Runner_LoadRelease();
    LoadSave_Release();
    Text_Release();
}

void Runner_InitPass() {
    g_FrameTimer = FrameTimer{};
    g_FrameTimer.Reset();
    Random_SetSeed(0);
    Math_ResetEpsilon();
    VariableNames_Init(0, 0);
    ObjectBase_Init();
    GC_Init();
    DS_Init();
    Run_DeferredInit();
    Instance_Init();
    Motion_Init();
    Code_Init();
    Script_Init();
    Sprite_Init();
    Extension_Init();
    General_Reset();
    Room_Init();
    Camera_FreeAll();
    Textures_FreeAll();
    Graphics_InitGlobals();
}

void Runner_ReleaseGlobals() {
    // Fonts hold texture pages.
    Font_Free();
    Graphics_ReleaseGlobals();
    Runner_ReleaseDataFile();
    GlobalObject_Release();
    Textures_FreeAll();
    Camera_Release();
    Room_Free();
    // The last thrown value (a string holds a reference).
    JS_ResetExceptions();
    // The script objects the loaded game made (the runtime's prototypes and functions among them) go
    // while the game's script-object switch is still on.
    GC_Shutdown();
    // The general chunk's window size, game id and identifiers go back to their defaults.
    General_Release();
    Extension_Free();
    // The sound tables are loaded with each game, whether or not sound hardware ever started.
    Audio_Shutdown();
    Sprite_Free();
    Script_Free();
    Code_Release();
    VM_Release();
    CompiledModule_Release();
    Function_FreeAll();
    File_Shutdown();
    // A load still queued names a buffer that goes now.
    Game_ClearPending();
    Buffer_FreeAll();
    // Waiting requests and posted events hold maps.
    Async_Release();
    DS_Release();
    GC_Release();
    // Instances leave their objects' lists and the deferred lists as they go, so those go after them.
    Room_ReleaseCurrent();
    Instance_Release();
    Collision_Release();
    MotionGrid_FreeAll();
    Object_FreeEventLists();
    Object_Free();
    Path_Free();
    Run_DeferredRelease();
    ObjectBase_Release();
    Variable_BuiltIn_FreeAll();
    VariableNames_Release();
    Runner_ReleaseRunValues();
    Options_SetText(&g_GameFilePath, nullptr);
    Runner_PathsReleasePass();
    // The random generator and the frame timer hold nothing to release.
}
