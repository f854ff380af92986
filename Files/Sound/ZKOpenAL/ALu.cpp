/*
 * Renders every playing source of the current context into one block of device output, then moves
 * those sources forward by the same block. ALu_MixSources locks the context and finds each
 * source's per-channel gains with ALu_SourceGains, which pans using a table that
 * ALu_BuildPanningTable fills through ALu_LutAngle. It then resamples each source with linear
 * interpolation in 14-bit fixed point and adds it, with gain ramps, into a float mix that is
 * converted to 16-bit or float samples. ALu_AdvanceSources must follow it for the same block,
 * since it reads the startFrames each mix writes and alone moves play positions, walks queues and
 * stops sources. The scratch arrays and last mix time in g_mix persist across blocks until
 * ALu_Release clears them.
 */
#include "Sound/ZKOpenAL/ALu.h"

#include <cmath>
#include <cstring>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"

namespace zkal {

namespace {
// Panning angles are radians in [-pi, pi), with 0 straight ahead and negative values toward the
// listener's left.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Run-wide mixer state; only the device's mixing thread touches it.
struct MixerState {
    // Interleaved float mix in device channel order, zeroed before each block.
    float* output = nullptr;
    size_t outputBytes = 0;
    // Per-source scratch that the resampler fills, one float per source channel per frame.
    float* resample = nullptr;
    size_t resampleBytes = 0;
    // Audio clock value at the end of the last mix; 0 before the first mix or after ALu_Release,
    // which turns off late-start offsets.
    int64_t lastMixTime = 0;
};
MixerState g_mix;

// Grows a scratch array to at least bytes; never shrinks, never keeps the old contents.
float* Grow(float*& array, size_t& have, size_t bytes) {
    if (bytes > have) {
        MemoryManager::Free(array);
        array = static_cast<float*>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
        have = bytes;
    }
    return array;
}

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero or NaN length gives the zero vector, which later code reads as no direction; an infinite
// length leaves the vector as it was.
void Normalise(float* v) {
    float len = std::sqrt(Dot(v, v));
    if (len > 0.0f && std::isfinite(len)) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    } else if (!(len > 0.0f)) {
        v[0] = v[1] = v[2] = 0.0f;
    }
}

// Distance gain for the source's model. Clamped models first hold d inside [ref, max], and a max
// below ref turns attenuation off. With ref 1 and roll 1, inverse at d 4 gives 1/4; linear with
// max 11 at d 6 gives 1 - 5/10 = 0.5; exponent with roll 2 at d 4 gives 1/16. Unknown models give
// 1.
float Attenuation(const ALsource_rec* s, float d) {
    const float ref = s->referenceDistance, max = s->maxDistance, roll = s->rolloffFactor;
    int model = s->distanceModel;
    bool clamped = model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED ||
                   model == AL_EXPONENT_DISTANCE_CLAMPED;
    if (clamped) {
        if (max < ref) return 1.0f;
        if (d < ref) d = ref;
        if (d > max) d = max;
    }
    switch (model) {
        case AL_INVERSE_DISTANCE:
        case AL_INVERSE_DISTANCE_CLAMPED: {
            float den = ref + roll * (d - ref);
            return (ref > 0.0f && den > 0.0f) ? ref / den : 1.0f;
        }
        case AL_LINEAR_DISTANCE:
        case AL_LINEAR_DISTANCE_CLAMPED:
            if (d > max) d = max;
            return max != ref ? 1.0f - roll * (d - ref) / (max - ref) : 1.0f;
        case AL_EXPONENT_DISTANCE:
        case AL_EXPONENT_DISTANCE_CLAMPED:
            return (d > 0.0f && ref > 0.0f) ? std::pow(d / ref, -roll) : 1.0f;
        default:
            return 1.0f;
    }
}

// Frame `index` of channel ch of buffer b, as a float in [-1, 1] (floats as stored).
template <typename T>
inline float Sample(const ALbuffer_rec* b, uint64_t index, int channels, int ch);
// 8-bit data is unsigned around 128, so 0 reads -1.0 and 255 reads 127/128; samples are
// interleaved, frame index times channels plus channel.
template <>
inline float Sample<uint8_t>(const ALbuffer_rec* b, uint64_t index, int channels, int ch) {
    return (static_cast<const uint8_t*>(b->data)[index * channels + ch] - 128) / 128.0f;
}
template <>
inline float Sample<int16_t>(const ALbuffer_rec* b, uint64_t index, int channels, int ch) {
    return static_cast<const int16_t*>(b->data)[index * channels + ch] / 32768.0f;
}
template <>
inline float Sample<float>(const ALbuffer_rec* b, uint64_t index, int channels, int ch) {
    return static_cast<const float*>(b->data)[index * channels + ch];
}

// Brings a frame index that lies at or past the end of b back inside: a looping source wraps by the
// remainder, any other walks on through the queue. False when nothing is left to play.
bool Settle(const ALbuffer_rec*& b, uint64_t& cur, bool looping) {
    // With frameCount 100 and cur 250, a looping source wraps to 50 within this buffer only, while
    // a non-looping one steps past two buffers' worth through the queue. A looping buffer with no
    // frames gives false, and a non-looping buffer with no frames is passed over.
    while (cur >= static_cast<uint64_t>(b->frameCount)) {
        if (looping) {
            if (b->frameCount <= 0) return false;
            cur %= static_cast<uint64_t>(b->frameCount);
            return true;
        }
        cur -= static_cast<uint64_t>(b->frameCount);
        b = b->queueNext;
        if (!b) return false;
    }
    return true;
}

// Partner frame for interpolation. Settle has left cur below a positive frameCount here, so the
// modulo is sound; at the last frame a looping source pairs with frame 0 and any other pairs the
// frame with itself, without looking into the next queued buffer.
uint64_t NextFrame(const ALbuffer_rec* b, uint64_t cur, bool looping) {
    uint64_t next = cur + 1;
    if (next >= static_cast<uint64_t>(b->frameCount)) return looping ? next % b->frameCount : cur;
    return next;
}

// Linear interpolation of n frames of source s into out (one float per source channel); answers the
// frames written before the source ran out.
template <typename T, int CH>
int Resample(const ALsource_rec* s, const ALbuffer_rec* b, int64_t step, int n, float* out) {
    // Position and fraction are read into locals and never written back; ALu_AdvanceSources moves
    // the source afterwards by the same step.
    uint64_t cur = s->playPosition;
    uint64_t fraction = s->positionFraction & 0x3FFF;
    if (!Settle(b, cur, s->looping)) return 0;
    uint64_t next = NextFrame(b, cur, s->looping);
    for (int i = 0; i < n; ++i) {
        // 16384 is one whole frame. With step 8192, t runs 0, 0.5, 0, 0.5 while cur gains one
        // every two output frames.
        float t = static_cast<float>(fraction) / 16384.0f;
        for (int c = 0; c < CH; ++c)
            out[i * CH + c] = (1.0f - t) * Sample<T>(b, cur, CH, c) + t * Sample<T>(b, next, CH, c);
        uint64_t sum = fraction + static_cast<uint64_t>(step);
        fraction = sum & 0x3FFF;
        cur += sum >> 14;
        // Frame i is written: it counts, so a source's last frame is heard.
        if (cur >= static_cast<uint64_t>(b->frameCount) && !Settle(b, cur, s->looping)) return i + 1;
        next = NextFrame(b, cur, s->looping);
    }
    return n;
}

using ResampleFn = int (*)(const ALsource_rec*, const ALbuffer_rec*, int64_t, int, float*);

// Only mono and stereo data of 1, 2 or 4 bytes per sample are mixed, and 4 bytes are read as
// float; anything else gives null, and the caller logs and skips the source.
ResampleFn PickResampler(int channels, int bytes) {
    if (channels == 1) {
        if (bytes == 1) return Resample<uint8_t, 1>;
        if (bytes == 2) return Resample<int16_t, 1>;
        if (bytes == 4) return Resample<float, 1>;
    } else if (channels == 2) {
        if (bytes == 1) return Resample<uint8_t, 2>;
        if (bytes == 2) return Resample<int16_t, 2>;
        if (bytes == 4) return Resample<float, 2>;
    }
    return nullptr;
}

// A source is heard only when playing with a buffer and when its output mask shares a bit with the
// device mask.
bool Mixable(const ALsource_rec* s, const ALCdevice_struct* d) {
    return s->state == AL_PLAYING && s->currentBuffer && (s->outputMask & d->mask) != 0;
}
}  // namespace

// Row k in 0..511 is placed in four quadrants of 128 rows, and within a quadrant atan(k / (128 -
// k)) undoes the |x| / (|x| + |z|) ratio that ALu_SourceGains computes. Row 64 gives pi/4, row 128
// pi/2, row 256 -pi and row 384 -pi/2.
float ALu_LutAngle(int k) {
    if (k < 128) return std::atan(static_cast<float>(k) / (128 - k));
    if (k < 256) return std::atan(static_cast<float>(k - 128) / (256 - k)) + kHalfPi;
    if (k < 384) return std::atan(static_cast<float>(k - 256) / (384 - k)) - kPi;
    return std::atan(static_cast<float>(k - 384) / (512 - k)) - kHalfPi;
}

void ALu_BuildPanningTable(ALCdevice_struct* d) {
    // The table is built for the device's starting stereo format and kept whatever the reset picks.
    const float angles[2] = {-kHalfPi, kHalfPi};
    const int count = 2;
    d->speakerCount = count;
    for (int i = 0; i < kMaxChannels; ++i) d->speakerChannels[i] = 0;
    d->speakerChannels[0] = 0;
    d->speakerChannels[1] = 1;
    for (int k = 0; k < kPanRows; ++k) {
        float* row = d->panningTable[k];
        for (int j = 0; j < kMaxChannels; ++j) row[j] = 0.0f;
        float theta = ALu_LutAngle(k);
        bool placed = false;
        for (int s = 0; s + 1 < count; ++s) {
            if (angles[s] <= theta && theta < angles[s + 1]) {
                // Rows between the speakers split with cos and sin, so the squared gains always
                // sum to 1. Straight ahead, theta 0 gives alpha pi/4 and 0.707 on each side; theta
                // -pi/2 gives all of it to channel 0.
                float alpha = (theta - angles[s]) * kHalfPi / (angles[s + 1] - angles[s]);
                row[d->speakerChannels[s]] = std::cos(alpha);
                row[d->speakerChannels[s + 1]] = std::sin(alpha);
                placed = true;
                break;
            }
        }
        // Rows behind the listener wrap theta past 2pi and interpolate across the back. Directly
        // behind, theta pi gives alpha pi/4, so the two channels are equal again.
        if (!placed) {
            if (theta < angles[0]) theta += kTwoPi;
            float alpha = (theta - angles[count - 1]) * kHalfPi / (angles[0] + kTwoPi - angles[count - 1]);
            row[d->speakerChannels[count - 1]] = std::cos(alpha);
            row[d->speakerChannels[0]] = std::sin(alpha);
        }
    }
}

void ALu_SourceGains(const ALsource_rec* s, const ALCcontext_rec* c, const ALCdevice_struct* d, float gain,
                     float gains[kMaxChannels]) {
    float pos[3], dir[3];
    // World positions are turned into the listener's frame: x along at cross up (the right), y
    // along up and z along back, so z below zero lies in front.
    if (!s->relative) {
        float at[3] = {c->listenerAt[0], c->listenerAt[1], c->listenerAt[2]};
        float up[3] = {c->listenerUp[0], c->listenerUp[1], c->listenerUp[2]};
        Normalise(at);
        Normalise(up);
        float right[3] = {at[1] * up[2] - at[2] * up[1], at[2] * up[0] - at[0] * up[2],
                          at[0] * up[1] - at[1] * up[0]};
        Normalise(right);
        float back[3] = {-at[0], -at[1], -at[2]};
        float rel[3] = {s->position[0] - c->listenerPosition[0], s->position[1] - c->listenerPosition[1],
                        s->position[2] - c->listenerPosition[2]};
        pos[0] = Dot(rel, right);
        pos[1] = Dot(rel, up);
        pos[2] = Dot(rel, back);
        dir[0] = Dot(s->direction, right);
        dir[1] = Dot(s->direction, up);
        dir[2] = Dot(s->direction, back);
    } else {
        std::memcpy(pos, s->position, sizeof pos);
        std::memcpy(dir, s->direction, sizeof dir);
    }
    Normalise(dir);
    float distance = std::sqrt(Dot(pos, pos));
    float toListener[3] = {-pos[0], -pos[1], -pos[2]};
    Normalise(toListener);

    float a = Attenuation(s, distance);

    // A zero direction counts as 90 degrees off the cone axis.
    float angle = 90.0f;
    if (Dot(dir, dir) > 0.0f) {
        float cosine = Dot(dir, toListener);
        cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
        angle = std::acos(cosine) * 180.0f / kPi;
    }
    float cone = 1.0f;
    const float inner = s->coneInnerAngle, outer = s->coneOuterAngle;
    // With inner 60, outer 120 and outer gain 0.2, an angle of 90 gives 1 - 0.8 * 30 / 60 = 0.6.
    if (angle >= inner && angle <= outer) {
        // Equal angles leave no width to interpolate over.
        if (outer > inner) cone = 1.0f + (s->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
    } else if (angle > outer) {
        cone = s->coneOuterGain;
    }

    float g = cone * a * gain;
    // The max bound is applied first, so a minGain above maxGain wins; listener gain is applied
    // after both bounds and is not held by them.
    if (g >= s->maxGain) g = s->maxGain;
    if (g <= s->minGain) g = s->minGain;
    g *= c->listenerGain;
    if (!std::isfinite(g)) g = 0.0f;

    const int count = d->speakerCount;
    for (int j = 0; j < kMaxChannels; ++j) gains[j] = 0.0f;
    // Direct sources give every speaker the same gain, with no panning or ambient share.
    if (s->direct) {
        for (int j = 0; j < count; ++j) gains[j] = g;
        return;
    }
    // Inside the reference distance, x and z shrink below unit length, so dirGain drops under 1
    // and the ambient share 1/sqrt(count) grows. A source on the listener gets 0.707 * g on each
    // of two speakers. Height is ignored for panning.
    float d2 = distance > s->referenceDistance ? distance : s->referenceDistance;
    float x = pos[0], z = pos[2];
    if (d2 != 0.0f) {
        x /= d2;
        z /= d2;
    }
    if (!std::isfinite(x) || !std::isfinite(z)) x = z = 0.0f;  // no direction to pan toward
    float den = std::fabs(x) + std::fabs(z);
    // A source at front-right (1, 0, -1) gives k 64, which is pi/4 in the table: 0.383 on the left
    // and 0.924 on the right.
    int k = den > 0.0f ? static_cast<int>(std::fabs(x) * 128.0f / den + 0.5f) : 0;
    if (-z < 0.0f) k = 256 - k;
    if (x < 0.0f) k = 512 - k;
    // x below zero with k 0 gives 512, which the mask folds back to row 0.
    k &= kPanRows - 1;
    float dirGain = std::sqrt(x * x + z * z);
    float ambient = count > 0 ? 1.0f / std::sqrt(static_cast<float>(count)) : 0.0f;
    for (int j = 0; j < count; ++j)
        gains[j] = (d->panningTable[k][d->speakerChannels[j]] * dirGain + ambient * (1.0f - dirGain)) * g;
}

// Spreads stereo source channel c over a device layout of 1, 2, 4, 6 or 8 channels. Mono halves
// each side, and the larger layouts copy c to the later pairs and put half on channels 2 and 3.
// Other layouts, and channels other than 0 and 1, get nothing.
float ALu_StereoUpmixFactor(int deviceChannels, int sourceChannel, int outputChannel) {
    const int c = sourceChannel, j = outputChannel;
    if (c != 0 && c != 1) return 0.0f;
    switch (deviceChannels) {
        case 1: return j == 0 ? 0.5f : 0.0f;
        case 2: return j == c ? 1.0f : 0.0f;
        case 4: return (j == c || j == c + 2) ? 1.0f : 0.0f;
        case 6:
            if (j == c || j == c + 4) return 1.0f;
            return (j == 2 || j == 3) ? 0.5f : 0.0f;
        case 8:
            if (j == c || j == c + 4 || j == c + 6) return 1.0f;
            return (j == 2 || j == 3) ? 0.5f : 0.0f;
        default: return 0.0f;
    }
}

// For each source and device channel pair, the gain moves in equal steps from current to target
// over rampLength frames, as far as count allows. With current 0, target 1 and ramp 4, the first
// four frames get 0, 0.25, 0.5 and 0.75, and the rest get 1. Ramp 0 makes the step 0, so current
// is used unchanged.
void ALu_MixChannelsRamped(int sourceChannels, const float* samples, int deviceChannels, float* out,
                           float* current, const float* target, int rampLength, int count) {
    const float inverse = rampLength < 1 ? 0.0f : 1.0f / static_cast<float>(rampLength);
    for (int c = 0; c < sourceChannels; ++c) {
        for (int j = 0; j < deviceChannels && j < kMaxChannels; ++j) {
            float f = sourceChannels == 1 ? 1.0f : ALu_StereoUpmixFactor(deviceChannels, c, j);
            float g = current[j] * f;
            float delta = (target[j] * f - g) * inverse;
            int m = 0;
            // Steps below float epsilon count as no ramp.
            if (std::fabs(delta) > 1.1920929e-7f) {
                m = count < rampLength ? count : rampLength;
                for (int i = 0; i < m; ++i) {
                    out[i * deviceChannels + j] += g * samples[i * sourceChannels + c];
                    g += delta;
                }
                // Snapping to target stops rounding drift from building up over a full ramp.
                if (m == rampLength) g = target[j];
                current[j] = g;
            }
            // The flat tail is skipped when the gain is at or below 0.001.
            if (std::fabs(g) > 0.001f && m < count)
                for (int i = m; i < count; ++i) out[i * deviceChannels + j] += g * samples[i * sourceChannels + c];
        }
    }
}

// Fixed-point step of 14 bits: 44100 Hz at pitch 1 into 48000 Hz gives ratio 0.91875 and step
// 15052. A zero or negative ratio gives 0, and the source holds still.
int64_t ALu_Step(int32_t bufferFrequency, float pitch, int32_t deviceFrequency) {
    float ratio = static_cast<float>(bufferFrequency) * pitch / static_cast<float>(deviceFrequency);
    // Held so that a whole block of steps stays far inside 64 bits; NaN is held too.
    if (!(ratio < 65536.0f)) ratio = 65536.0f;
    if (!(ratio > 0.0f)) return 0;
    return static_cast<int64_t>(ratio * 16384.0f);
}

int64_t ALu_LastMixTime() { return g_mix.lastMixTime; }

void ALu_MixSources(ALCdevice_struct* d, void* out, int frames) {
    // The context is read once and its lock is held for the whole block, so sources cannot change
    // while they are mixed.
    ALCcontext_rec* c = CurrentContext();
    if (!c || frames <= 0) return;
    MutexLock lock(c->lock);
    int devChannels, devBytes;
    alFormatInfo(d->format, &devChannels, &devBytes);
    if (devChannels <= 0) return;
    if (devChannels > kMaxChannels) devChannels = kMaxChannels;

    // Scratch is sized for the widest format among mixable sources, including ones skipped below.
    int maxSourceChannels = 1;
    for (const ALsource_rec* s = c->sourceFirst; s; s = s->next) {
        if (!Mixable(s, d)) continue;
        int ch, by;
        alFormatInfo(s->currentBuffer->format, &ch, &by);
        if (ch > maxSourceChannels) maxSourceChannels = ch;
    }
    float* mix = Grow(g_mix.output, g_mix.outputBytes, sizeof(float) * devChannels * static_cast<size_t>(frames));
    float* scratch = Grow(g_mix.resample, g_mix.resampleBytes,
                          sizeof(float) * maxSourceChannels * static_cast<size_t>(frames));
    // Sources are added into mix, and Grow keeps no contents, so it must start at zero.
    std::memset(mix, 0, sizeof(float) * devChannels * static_cast<size_t>(frames));

    for (ALsource_rec* s = c->sourceFirst; s; s = s->next) {
        if (!Mixable(s, d)) continue;
        const ALbuffer_rec* b = s->currentBuffer;
        // A buffer without samples counts as none; the advance ends or passes it.
        if (b->frameCount <= 0 || !b->data) continue;
        int offset = 0, n = frames;
        // A source that has not yet moved starts partway into the block. The division by 1000000
        // treats the times as microseconds: at 48000 Hz, a start 10000 later than the last mix
        // gives offset 480, so a 1600-frame block mixes 1120 frames and startFrames tells
        // ALu_AdvanceSources to move only those.
        if (s->playPosition == 0 && g_mix.lastMixTime > 0) {
            int64_t late = (s->startTime - g_mix.lastMixTime) * d->frequency / 1000000;
            if (late > 0 && late < frames) {
                offset = static_cast<int>(late);
                n = frames - offset;
            }
        }
        s->startFrames = offset > 0 ? n : 0;
        const bool started = s->justStarted;
        // A fresh source takes its target gains at once and uses ramp length 0, so it does not
        // fade in from stale gains.
        if (started) {
            s->appliedGain = s->gain;
            ALu_SourceGains(s, c, d, s->gain, s->appliedChannelGains);
            s->justStarted = false;
        }
        float target[kMaxChannels];
        ALu_SourceGains(s, c, d, s->gain, target);
        int channels, bytes;
        alFormatInfo(b->format, &channels, &bytes);
        ResampleFn resample = PickResampler(channels, bytes);
        if (!resample) {
            dbg_csol->Output("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        // count falls short of n when the source runs out, and only count frames are added.
        int count = resample(s, b, ALu_Step(b->frequency, s->pitch, d->frequency), n, scratch);
        ALu_MixChannelsRamped(channels, scratch, devChannels, mix + static_cast<size_t>(offset) * devChannels,
                              s->appliedChannelGains, target, started ? 0 : n, count);
        // The next block ramps from this block's target, even when the ramp here stopped early.
        std::memcpy(s->appliedChannelGains, target, sizeof target);
        s->appliedGain = s->gain;
    }

    const size_t total = static_cast<size_t>(frames) * devChannels;
    if (devBytes == 2) {
        int16_t* o = static_cast<int16_t*>(out);
        for (size_t i = 0; i < total; ++i) {
            float v = mix[i] * 32768.0f;
            // Clipped before the conversion, so nothing out of range (NaN included) reaches it.
            if (v >= 32767.0f) o[i] = 32767;
            else if (v <= -32768.0f) o[i] = -32768;
            else if (v == v) o[i] = static_cast<int16_t>(v);
            else o[i] = 0;
        }
    } else if (devBytes == 4) {
        float* o = static_cast<float*>(out);
        for (size_t i = 0; i < total; ++i) o[i] = mix[i] == mix[i] ? mix[i] : 0.0f;
    }
    // Recorded after mixing, so the next block measures late starts from here.
    g_mix.lastMixTime = alAudioClock();
}

void ALu_AdvanceSources(ALCdevice_struct* d, int frames) {
    ALCcontext_rec* c = CurrentContext();
    if (!c || frames <= 0) return;
    MutexLock lock(c->lock);
    // Every playing source with a buffer moves, including ones the mix skipped for their mask, an
    // empty buffer or an unknown format.
    for (ALsource_rec* s = c->sourceFirst; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer) continue;
        const ALbuffer_rec* b = s->currentBuffer;
        int64_t n = s->startFrames > 0 ? s->startFrames : frames;
        // With step 15052, 1600 frames and fraction 0, the total is 24083200, which is 1469 frames
        // and a fraction of 15104.
        uint64_t total = (s->positionFraction & 0x3FFF) +
                         static_cast<uint64_t>(ALu_Step(b->frequency, s->pitch, d->frequency)) * static_cast<uint64_t>(n);
        uint64_t pos = static_cast<uint64_t>(s->playPosition) + (total >> 14);
        s->positionFraction = static_cast<uint32_t>(total & 0x3FFF);
        while (pos >= static_cast<uint64_t>(b->frameCount)) {
            if (s->looping && b->frameCount > 0) {
                pos %= static_cast<uint64_t>(b->frameCount);
                break;
            }
            // Each buffer passed counts as processed, up to the number queued; past the last
            // buffer, currentBuffer becomes null.
            if (!s->looping && s->queueFirst) {
                pos -= static_cast<uint64_t>(b->frameCount);
                if (s->buffersProcessed < s->buffersQueued) ++s->buffersProcessed;
                b = b->queueNext;
                s->currentBuffer = const_cast<ALbuffer_rec*>(b);
                if (b) continue;
            }
            // The end of the last buffer; a looping buffer without frames ends here too.
            pos = 0;
            s->state = AL_STOPPED;
            break;
        }
        // pos is 0 or below a buffer's int32 frame count here, so it fits 32 bits.
        s->playPosition = static_cast<uint32_t>(pos);
    }
}

// Clearing g_mix also resets the last mix time, so no late-start offset applies until the next
// mix.
void ALu_Release() {
    MemoryManager::Free(g_mix.output);
    MemoryManager::Free(g_mix.resample);
    g_mix = MixerState{};
}

}  // namespace zkal
