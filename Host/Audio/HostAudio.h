#pragma once
// Sound output over SDL2 in queue mode: the caller mixes on a thread of its own and queues 16-bit
// interleaved blocks; SDL converts them to whatever the output takes.
#include <cstdint>

// Starts SDL's audio subsystem. False, with SDL's text in HostAudio_Error, when no driver starts.
bool HostAudio_Start();
// Stops it again (each successful start is paired with one stop).
void HostAudio_Stop();
// The playback devices SDL lists now.
int HostAudio_PlaybackDeviceCount();
const char* HostAudio_PlaybackDeviceName(int index);
// Opens a playback device by SDL name for signed 16-bit samples at frequency and channels, paused.
// 0 on failure.
uint32_t HostAudio_Open(const char* name, int frequency, int channels);
void HostAudio_Resume(uint32_t device);
bool HostAudio_Queue(uint32_t device, const void* data, uint32_t bytes);
uint32_t HostAudio_QueuedBytes(uint32_t device);
void HostAudio_Close(uint32_t device);
const char* HostAudio_Error();
