#include "Sound/Sound_Main.h"

#include "Debug/Debug_Profiler.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"
#include "Sound/Audio_Main.h"
#include "Sound/MCIMusic.h"
#include "Sound/ZKOpenAL/ALCdevice.h"

namespace {
SoundHardware* g_hardware = nullptr;

zkal::ALCdevice_stepped* SteppedDevice() {
    zkal::ALCdevice_struct* d = zkal::alcGetContextsDevice(zkal::alcGetCurrentContext());
    return d ? d->AsStepped() : nullptr;
}
}  // namespace

void Sound_ClearAll() {}

bool Sound_Exists(int) { return false; }
const char* Sound_GetName(int) { return "<undefined>"; }
int Sound_Find(const char*) { return -1; }
CSound* Sound_Data(int) { return nullptr; }
bool Audio_Exists(int) { return false; }
const char* Audio_GetName(int) { return "<undefined>"; }
int Audio_Find(const char*) { return -1; }

bool Sound_Init(const DataView&, size_t, size_t) { return true; }
bool Wave_Init(const DataView&, size_t, size_t) { return true; }
bool Audio_Load(const DataView&, size_t, size_t) { return true; }
bool AudioGroup_Load(const DataView&, size_t, size_t) { return true; }
bool Audio_WAVs(const DataView&, size_t, size_t) { return true; }

int SoundHardware::Init() {
    if (g_OptNoAudio) return 0;
    MCIMusic_Init();
    initialised = true;
    int argc = 0;
    char empty[1] = {0};
    char* argv[1] = {empty};
    zkal::alutInit(&argc, argv);
    SoundHardware_CheckError();
    return 0;
}

void SoundHardware::Quit() {
    if (g_OptNoAudio || !initialised) return;
    Audio_Shutdown();
    zkal::alutExit();
    MCIMusic_Quit();
    initialised = false;
}

void SoundHardware::Tick() {
    if (g_OptNoAudio) return;
    Audio_CheckError("SoundHardware::Tick");
    MCIMusic_Tick();
}

void SoundHardware_CheckError() {
    const zkal::ALenum err = zkal::alGetError();
    if (err != zkal::AL_NO_ERROR) dbg_csol->Output("AL Error : %08x(%d)\n", err, err);
}

void Sound_InitHardware() {
    if (!g_hardware) g_hardware = new SoundHardware;
    g_hardware->Init();
    Audio_Init(g_hardware);
}

bool Sound_Prepare() { return true; }
void Audio_PrepareGroups() {}

void Sound_Tick() {
    if (g_OptNoAudio || !g_hardware) return;
    const bool profiled = Profiler_Active();
    if (profiled) Profiler_Begin(6, 17);
    try {
        g_hardware->Tick();
        Audio_Tick();
        // On the stepped device the frame's samples are mixed here, after the tick time is stamped,
        // so a sound started in this step begins in the next frame's block on every machine. The
        // Ogg channel and sync groups take their one pass per frame before this mix.
        if (zkal::ALCdevice_stepped* stepped = SteppedDevice()) stepped->PumpFrame(g_RunLoop.targetFps);
    } catch (...) {
        Profiler_EndIfActive();
        throw;
    }
    if (profiled) Profiler_End();
}

void Sound_ShutdownHardware() {
    if (!g_hardware) return;
    g_hardware->Quit();
    delete g_hardware;
    g_hardware = nullptr;
}

SoundHardware* Sound_Hardware() { return g_hardware; }
