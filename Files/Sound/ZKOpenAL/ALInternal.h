#pragma once
// Records of the audio layer, shared by the context calls, the mixer and the devices.
#include <atomic>
#include <cstdint>

#include "Sound/ZKOpenAL/AL.h"
#include "Platform/Thread.h"

namespace zkal {

constexpr int kMaxChannels = 9;  // panning positions: FL FR FC LFE BL BR BC SL SR
constexpr int kPanRows = 512;

struct ALsource_rec;

struct ALbuffer_rec {
    ALbuffer_rec* next = nullptr;
    ALbuffer_rec* previous = nullptr;
    ALbuffer_rec* queueNext = nullptr;
    ALbuffer_rec* queuePrevious = nullptr;
    const void* data = nullptr;
    int32_t size = 0;
    int32_t format = 0;
    int32_t frequency = 0;
    int32_t frameSize = 0;
    int32_t frameCount = 0;
    uint32_t flags = 0;  // bit 0: the buffer owns its data
    uint32_t name = 0;
    char* label = nullptr;
    ALsource_rec* queueSource = nullptr;  // the source whose queue holds it, if any
};

struct ALsource_rec {
    ALsource_rec* next = nullptr;
    ALsource_rec* previous = nullptr;
    ALbuffer_rec* queueFirst = nullptr;
    ALbuffer_rec* queueLast = nullptr;
    int32_t buffersQueued = 0;
    int32_t buffersProcessed = 0;
    uint32_t outputMask = 1;
    uint32_t name = 0;
    int32_t state = AL_INITIAL;
    bool justStarted = false;
    bool direct = false;
    float appliedChannelGains[kMaxChannels] = {};
    int64_t startTime = 0;
    int32_t startFrames = 0;
    float pitch = 1.0f;
    float appliedGain = 1.0f;
    float gain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    bool relative = false;
    bool looping = false;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    uint32_t playPosition = 0;
    uint32_t positionFraction = 0;
    float dopplerFactor = 1.0f;
    ALbuffer_rec* currentBuffer = nullptr;
    int32_t sourceType = AL_UNDETERMINED;
};

struct ALCcontext_rec {
    explicit ALCcontext_rec(ALCdevice_struct* d) : device(d) {}
    int32_t lastError = AL_NO_ERROR;
    int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    float listenerPosition[3] = {0, 0, 0};
    float listenerVelocity[3] = {0, 0, 0};
    float listenerUp[3] = {0, 1, 0};
    float listenerAt[3] = {0, 0, -1};
    float listenerGain = 1.0f;
    uint32_t playMask = 1;
    Mutex lock{"ALC"};
    ALsource_rec* sourceFirst = nullptr;
    ALsource_rec* sourceLast = nullptr;
    uint32_t nextSourceName = 1;
    ALsource_rec* freeSources = nullptr;
    ALbuffer_rec* bufferFirst = nullptr;
    ALbuffer_rec* bufferLast = nullptr;
    uint32_t nextBufferName = 1;
    ALCdevice_struct* device;
};

class ALCdevice_stepped;

// Base of every output device. The operations do nothing here; each device overrides what it needs.
struct ALCdevice_struct {
    ALCdevice_struct() { Thread_Init(&thread); }
    virtual ~ALCdevice_struct() = default;
    ALCdevice_struct(const ALCdevice_struct&) = delete;
    ALCdevice_struct& operator=(const ALCdevice_struct&) = delete;

    virtual void OpenPlayback(const char* name) {}
    virtual void ClosePlayback() {}
    virtual void ResetPlayback() {}
    virtual void StartPlayback() {}
    virtual void StopPlayback() {}
    virtual void CloseCapture() {}
    virtual void StartCapture() {}
    virtual void StopCapture() {}
    virtual void ReadCaptureSamples(void* buffer, int count) {}
    virtual int CountCaptureSamples() { return 0; }
    // The stepped device, when this is one.
    virtual ALCdevice_stepped* AsStepped() { return nullptr; }

    int32_t format = AL_FORMAT_STEREO16;
    int32_t frequency = 48000;
    int32_t updateSize = 1600;
    int32_t updateCount = 1;
    uint32_t mask = 1;
    int32_t speakerCount = 0;
    int32_t speakerChannels[kMaxChannels] = {};
    float panningTable[kPanRows][kMaxChannels] = {};
    Thread thread;
    void* mixBlock = nullptr;
};

// The current context, or none; every locked call reads it once.
ALCcontext_rec* CurrentContext();

// Stepped devices account their mixed frames here so the audio clock can follow them.
void alClockUseFrames(bool stepped, int32_t frequency);
void alClockAddFrames(int64_t frames);

}  // namespace zkal
