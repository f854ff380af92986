#include "Sound/Audio_Main.h"

#include "Runner/Runner_Console.h"
#include "Runner/Runner_Options.h"
#include "Sound/ZKOpenAL/AL.h"

namespace {
bool g_inUse = false;
bool g_ticked = false;
long long g_startTime = 0;
}  // namespace

void Audio_Init(SoundHardware*) {
    g_inUse = !g_OptNoAudio;
    g_ticked = false;
    g_startTime = 0;
}

void Audio_Tick() {
    if (!g_inUse) return;
    const int64_t now = zkal::alAudioClock();
    if (!g_ticked) {
        g_ticked = true;
        g_startTime = now;
    }
    zkal::alSetAudioTickTime(now);
}

void Audio_StopAll(bool) {}

void Audio_Shutdown() { g_inUse = false; }

void Audio_CheckError(const char* text) {
    const zkal::ALenum err = zkal::alGetError();
    if (err == zkal::AL_NO_ERROR) return;
    if (text) dbg_csol->Output("OpenAL error: %d (%s)\n", err, text);
    else dbg_csol->Output("OpenAL error: %d\n", err);
}

long long Audio_StartTime() { return g_startTime; }
