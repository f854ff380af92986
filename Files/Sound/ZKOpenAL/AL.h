#pragma once
// The engine's audio layer: one output device, one current context, sources that play buffers, and a
// listener. The calls keep the names and codes of the OpenAL 1.1 interface they follow, inside a
// namespace of ours so they can never bind to a system library of the same spelling.
#include <cstdint>

namespace zkal {

using ALuint = uint32_t;
using ALint = int32_t;
using ALenum = int32_t;
using ALsizei = int32_t;
using ALfloat = float;
using ALboolean = int32_t;

// Error codes.
constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;

// Source states and type.
constexpr ALint AL_INITIAL = 0x1011;
constexpr ALint AL_PLAYING = 0x1012;
constexpr ALint AL_PAUSED = 0x1013;
constexpr ALint AL_STOPPED = 0x1014;
constexpr ALint AL_UNDETERMINED = 0x1030;

// Source, listener and buffer parameters.
constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;
// Our own per-source extensions.
constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_SOURCE_DIRECT = 0xE000;

// Distance models.
constexpr ALint AL_NONE = 0;
constexpr ALint AL_INVERSE_DISTANCE = 0xD001;
constexpr ALint AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALint AL_LINEAR_DISTANCE = 0xD003;
constexpr ALint AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALint AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALint AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// Formats.
constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;
constexpr ALenum AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;

// Device-level parameters.
constexpr ALenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALenum ALC_CAPTURE_SAMPLES = 0x312;
constexpr ALenum ALC_DEVICE_SPECIFIER = 0x1005;

// Highest sample rate a buffer may declare; anything above (and 0) is refused.
constexpr ALint kMaxBufferFrequency = 768000;

struct ALCdevice_struct;
struct ALCcontext_rec;

// Channels and bytes per sample of a format code; 0 and 0 for an unknown code.
void alFormatInfo(ALenum format, int* channels, int* bytes);

// Contexts.
ALCcontext_rec* alcCreateContext(ALCdevice_struct* device, const ALint* attributes);
ALboolean alcMakeContextCurrent(ALCcontext_rec* context);
ALCcontext_rec* alcGetCurrentContext();
ALCdevice_struct* alcGetContextsDevice(ALCcontext_rec* context);
// Frees the context with every source and buffer record it holds (owned sample data included).
void alcDestroyContext(ALCcontext_rec* context);
void alSetPlayMask(ALuint mask);

// Sources.
void alGenSources(ALsizei n, ALuint* names);
void alDeleteSources(ALsizei n, const ALuint* names);
void alSourcePlay(ALuint name);
// Routes the source to mask and starts it in one locked step, so no other thread's play mask can
// land between the two.
void alSourcePlayWithMask(ALuint name, ALuint mask);
void alSourcePause(ALuint name);
void alSourceStop(ALuint name);
void alSourceSetMask(ALuint name, ALuint mask);
void alSourcei(ALuint name, ALenum param, ALint value);
void alSourcef(ALuint name, ALenum param, ALfloat value);
void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z);
void alGetSourcei(ALuint name, ALenum param, ALint* out);
void alGetSourcef(ALuint name, ALenum param, ALfloat* out);
void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* names);
void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* names);
void alDistanceModel(ALenum model);

// Buffers.
void alGenBuffers(ALsizei n, ALuint* names);
void alDeleteBuffers(ALsizei n, const ALuint* names);
ALboolean alIsBuffer(ALuint name);
void alBufferData(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency);
// alBufferData for the engine's own callers: answers the error (AL_NO_ERROR when the buffer took
// the data), which the public call only leaves in the context.
ALenum alBufferDataResult(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency);
void alBufferOwnData(ALuint name);
void alBufferSetName(ALuint name, const char* label);
void alGetBufferi(ALuint name, ALenum param, ALint* out);

// Listener.
void alListenerf(ALenum param, ALfloat value);
void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum param, const ALfloat* values);

// The layer error register: only the device layer sets it; alGetError answers and clears it.
ALenum alGetError();
void alSetError(ALenum code);
// The last error recorded in the current context (AL_NO_ERROR without one), for tests and callers
// that want to know why a call was refused.
ALenum alGetContextError();

// Loading helpers: the name of a new buffer holding the samples, or 0 (no buffer is left behind).
ALuint alCreateBufferFromPCM(const void* data, ALsizei size, int channels, int bits, float frequency);
// A RIFF WAVE image in memory; the buffer points into it, so the image must outlive the buffer.
ALuint alCreateBufferFromWAV(const void* image, int64_t length);

// Audio time. The tick time is stamped on sources by alSourcePlay; the audio system stores it once
// per frame. The audio clock is Timer_GetMicros, or, while a stepped device plays, the count of
// frames it has mixed expressed in microseconds, so sound ends fall on the same frame every run.
void alSetAudioTickTime(int64_t micros);
int64_t alGetAudioTickTime();
int64_t alAudioClock();

}  // namespace zkal
