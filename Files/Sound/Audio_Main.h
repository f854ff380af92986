#pragma once
// The audio system of sounds and voices over the audio layer. First form: it has no sounds or
// voices yet; it keeps the audio tick time and reports pending layer errors.
class SoundHardware;

// Starts the audio system on the opened layer (nothing under -noaudio).
void Audio_Init(SoundHardware* hardware);
// Once per frame before the step: records the audio start time on the first call and the audio
// tick time on every call, which alSourcePlay stamps on sources.
void Audio_Tick();
// Stops every voice (immediately when asked).
void Audio_StopAll(bool immediate);
void Audio_Shutdown();
// Logs a pending layer error: "OpenAL error: %d (%s)\n", or without the text when it is null.
void Audio_CheckError(const char* text);
// The microsecond audio time of the first tick (0 before it).
long long Audio_StartTime();
