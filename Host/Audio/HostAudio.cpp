/*
 * Thin wrappers over SDL2's audio subsystem that open a playback device in queue mode, start it,
 * feed it blocks and report its backlog.
 */
#include "Host/Audio/HostAudio.h"

#include <SDL.h>

bool HostAudio_Start() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }

void HostAudio_Stop() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

int HostAudio_PlaybackDeviceCount() {
    // SDL gives a negative count when it cannot list devices; that is reported as none.
    int n = SDL_GetNumAudioDevices(0);
    return n > 0 ? n : 0;
}

const char* HostAudio_PlaybackDeviceName(int index) { return SDL_GetAudioDeviceName(index, 0); }

uint32_t HostAudio_Open(const char* name, int frequency, int channels) {
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    // allowed_changes 0 makes SDL convert from this exact spec itself.
    want.callback = nullptr;  // queue mode
    SDL_AudioSpec have{};
    return SDL_OpenAudioDevice(name, 0, &want, &have, 0);
}

void HostAudio_Resume(uint32_t device) { SDL_PauseAudioDevice(device, 0); }

bool HostAudio_Queue(uint32_t device, const void* data, uint32_t bytes) {
    return SDL_QueueAudio(device, data, bytes) == 0;
}

uint32_t HostAudio_QueuedBytes(uint32_t device) { return SDL_GetQueuedAudioSize(device); }

void HostAudio_Close(uint32_t device) {
    if (device) SDL_CloseAudioDevice(device);
}

const char* HostAudio_Error() { return SDL_GetError(); }
