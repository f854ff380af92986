#pragma once
// Output devices and the layer's start-up. The SDL device plays through the sound card; the silent
// device mixes on a timer and discards the result, so sources still end on time without one; the
// stepped device has no thread at all and mixes exactly the frames the run loop asks for.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Sound/ZKOpenAL/ALInternal.h"

namespace zkal {

// Opens the output device (the name is ignored): the stepped device under -headless or
// ZK_AUDIO_STEPPED=1, else the SDL device, falling back to the silent one.
ALCdevice_struct* alcOpenDevice(const char* name);
ALboolean alcCloseDevice(ALCdevice_struct* device);
const char* alcGetString(ALCdevice_struct* device, ALenum param);
void alcGetIntegerv(ALCdevice_struct* device, ALenum param, ALsizei size, ALint* values);
// No capture device exists: opening one always gives none.
ALCdevice_struct* alcCaptureOpenDevice(const char* name, ALuint frequency, ALenum format, ALsizei size);
ALboolean alcCaptureCloseDevice(ALCdevice_struct* device);
void alcCaptureStart(ALCdevice_struct* device);
void alcCaptureStop(ALCdevice_struct* device);
void alcCaptureSamples(ALCdevice_struct* device, void* buffer, ALsizei count);

// Opens the device, makes a context on it current. False when already started or when exactly one
// of the two arguments is missing.
ALboolean alutInit(int* argc, char** argv);
ALboolean alutExit();

// True when the deterministic stepped device is asked for.
bool alcSteppedRequested();

// The silent device: a normal-priority thread mixes one block per block of elapsed time.
class ALCdevice_null : public ALCdevice_struct {
public:
    ~ALCdevice_null() override;
    void StartPlayback() override;
    void StopPlayback() override;

    // Blocks mixed and loop passes so far (read by tests that drive the clock).
    std::atomic<int64_t> blocksMixed{0};
    std::atomic<int64_t> passes{0};
    // Runs between a block's mix and its advance, still under "ALC" (tests only).
    void (*betweenMixAndAdvance)(void* data) = nullptr;
    void* hookData = nullptr;

private:
    static int ThreadMain(Thread* self);
};

// The stepped device: no thread; Pump mixes and advances under "ALC" in blocks of at most one
// update, and the audio clock follows the frames it has mixed.
class ALCdevice_stepped : public ALCdevice_struct {
public:
    ~ALCdevice_stepped() override;
    void StartPlayback() override;
    void StopPlayback() override;
    ALCdevice_stepped* AsStepped() override { return this; }

    void Pump(int64_t frames);
    // One run-loop frame at rate frames per second: frequency / rate frames, the remainder carried.
    void PumpFrame(int rate);
    int64_t MixedFrames() const { return m_mixed; }
    // While on, every mixed byte is kept in Captured().
    void KeepCapture(bool on) { m_keep = on; }
    const std::vector<uint8_t>& Captured() const { return m_capture; }
    void ClearCapture() { m_capture.clear(); }

private:
    int64_t m_mixed = 0;
    int64_t m_carry = 0;
    bool m_keep = false;
    std::vector<uint8_t> m_capture;
};

}  // namespace zkal
