#pragma once
// The software mixer: resamples every playing source of the current context, applies distance,
// cone and gain limits, pans it over the device's speakers with gains ramped across the block, and
// writes clipped output samples. The device's thread calls ALu_MixSources, then ALu_AdvanceSources
// with the same frame count.
#include <cstdint>

#include "Sound/ZKOpenAL/ALInternal.h"

namespace zkal {

// Fills the device's panning data for a two-speaker layout; called once while the device opens.
void ALu_BuildPanningTable(ALCdevice_struct* device);
// Writes frames interleaved frames of the device's format to out; nothing without a current context.
void ALu_MixSources(ALCdevice_struct* device, void* out, int frames);
// Moves every playing source on by frames output frames.
void ALu_AdvanceSources(ALCdevice_struct* device, int frames);
// Frees the scratch arrays and forgets the last mix time (the mixer's run-wide state).
void ALu_Release();

// The pieces, open for tests.
float ALu_LutAngle(int k);
void ALu_SourceGains(const ALsource_rec* source, const ALCcontext_rec* context, const ALCdevice_struct* device,
                     float gain, float gains[kMaxChannels]);
float ALu_StereoUpmixFactor(int deviceChannels, int sourceChannel, int outputChannel);
void ALu_MixChannelsRamped(int sourceChannels, const float* samples, int deviceChannels, float* out,
                           float* current, const float* target, int rampLength, int count);
// Position step per output frame in 1/16384 frames; the rate ratio is held at 65536.
int64_t ALu_Step(int32_t bufferFrequency, float pitch, int32_t deviceFrequency);
// Microsecond audio-clock time at the end of the last mix pass; 0 before the first.
int64_t ALu_LastMixTime();

}  // namespace zkal
