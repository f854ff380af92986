// Contexts, sources, buffers, the listener, the error register and the loading helpers.
#include <cmath>
#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "Platform/MemoryManager.h"
#include "Sound/ZKOpenAL/ALInternal.h"
#include "Support/Support_Timer.h"

namespace zkal {

namespace {
// Read by every call through CurrentContext. The release store and acquire load mean a thread that
// sees the pointer also sees the context as it was built.
std::atomic<ALCcontext_rec*> g_current{nullptr};
// The layer-wide register, separate from each context's lastError. Only alSetError writes it, and
// alGetError swaps it back to AL_NO_ERROR.
std::atomic<ALenum> g_error{AL_NO_ERROR};
// Copied into a source's startTime by PlayLocked.
std::atomic<int64_t> g_tickTime{0};
// While stepped, the audio clock is frames*1000000/frequency. Example: 96000 frames at 48000 Hz
// give 2000000 µs.
std::atomic<bool> g_clockStepped{false};
std::atomic<int64_t> g_clockFrames{0};
std::atomic<int32_t> g_clockFrequency{48000};

// Channels and bytes per sample of one format code, plus whether alBufferDataResult takes data in
// it.
struct FormatRow {
    ALenum code;
    int channels;
    int bytes;
    bool accepted;
};
// Only the mono and stereo rows are accepted. The multichannel rows still let alFormatInfo report
// their sizes.
constexpr FormatRow kFormats[] = {
    {AL_FORMAT_MONO8, 1, 1, true},          {AL_FORMAT_MONO16, 1, 2, true},
    {AL_FORMAT_STEREO8, 2, 1, true},        {AL_FORMAT_STEREO16, 2, 2, true},
    {AL_FORMAT_MONO_FLOAT32, 1, 4, true},   {AL_FORMAT_STEREO_FLOAT32, 2, 4, true},
    {AL_FORMAT_MONO_DOUBLE_EXT, 1, 8, true}, {AL_FORMAT_STEREO_DOUBLE_EXT, 2, 8, true},
    {AL_FORMAT_QUAD8_LOKI, 4, 1, false},    {AL_FORMAT_QUAD16_LOKI, 4, 2, false},
    {AL_FORMAT_QUAD8, 4, 1, false},         {AL_FORMAT_QUAD16, 4, 2, false},
    {AL_FORMAT_QUAD32, 4, 4, false},        {AL_FORMAT_51CHN8, 6, 1, false},
    {AL_FORMAT_51CHN16, 6, 2, false},       {AL_FORMAT_51CHN32, 6, 4, false},
    {AL_FORMAT_61CHN8, 7, 1, false},        {AL_FORMAT_61CHN16, 7, 2, false},
    {AL_FORMAT_61CHN32, 7, 4, false},       {AL_FORMAT_71CHN8, 8, 1, false},
    {AL_FORMAT_71CHN16, 8, 2, false},       {AL_FORMAT_71CHN32, 8, 4, false},
};

// A linear search; an unknown code gives null.
const FormatRow* FindFormat(ALenum code) {
    for (const FormatRow& r : kFormats)
        if (r.code == code) return &r;
    return nullptr;
}

// Holds the current context's lock for one call; the call does nothing without a context.
class ContextLock {
public:
    // Reads the current context once, so the lock taken and every access made during the call
    // refer to the same context, even if another thread changes the current one meanwhile.
    ContextLock() : m_ctx(CurrentContext()) {
        if (m_ctx) m_ctx->lock.Lock();
    }
    ~ContextLock() {
        if (m_ctx) m_ctx->lock.Unlock();
    }
    // Not copyable, so each lock is released exactly once.
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;
    ALCcontext_rec* operator->() const { return m_ctx; }
    explicit operator bool() const { return m_ctx != nullptr; }
    ALCcontext_rec* get() const { return m_ctx; }

private:
    ALCcontext_rec* m_ctx;
};

// Searches only the live list, so a name whose record sits on the free list after deletion is not
// found.
ALsource_rec* FindSource(ALCcontext_rec* c, ALuint name) {
    for (ALsource_rec* s = c->sourceFirst; s; s = s->next)
        if (s->name == name) return s;
    return nullptr;
}

ALbuffer_rec* FindBuffer(ALCcontext_rec* c, ALuint name) {
    // Name 0 never finds a buffer, so setting AL_BUFFER to 0 clears a source's buffer.
    if (name == 0) return nullptr;
    for (ALbuffer_rec* b = c->bufferFirst; b; b = b->next)
        if (b->name == name) return b;
    return nullptr;
}

bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Float to int32 toward zero, held at the int32 range; NaN gives 0.
ALint TruncInt(double v) {
    // v == v fails only for NaN. Examples: 3.9 gives 3, -3.9 gives -3, and 1e10 gives 2147483647.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<ALint>(v);
}

// A non-negative value truncated toward zero, keeping the low 32 bits.
uint32_t TruncLow32(double v) {
    // Values of 2^64 and above are first reduced modulo 2^32 so the 64-bit cast stays in range.
    // Below that, the 32-bit cast keeps the low bits: 4294967297 gives 1. Callers pass only
    // non-negative values.
    double t = std::trunc(v);
    if (t >= 18446744073709551616.0) t = std::fmod(t, 4294967296.0);
    return static_cast<uint32_t>(static_cast<uint64_t>(t));
}

void FreeBufferRecord(ALbuffer_rec* b) {
    // Bit 1, set by alBufferOwnData, means the buffer owns its samples; otherwise they belong to
    // the caller and stay. The label is always freed.
    if ((b->flags & 1) && b->data) MemoryManager::Free(const_cast<void*>(b->data));
    MemoryManager::Free(b->label);
    delete b;
}

// Takes buffer b out of source s: its queue (counts kept consistent) and its current buffer.
void DetachBuffer(ALsource_rec* s, ALbuffer_rec* b) {
    // The buffer that follows b in the queue, which becomes current if b was.
    ALbuffer_rec* after = nullptr;
    if (b->queueSource == s) {
        int index = 0;
        // b's index in the queue. If b was among the processed ones at the front, that count drops
        // too. Example: queue A B C with 2 processed; removing B (index 1) leaves 1 processed and
        // 2 queued.
        for (ALbuffer_rec* p = s->queueFirst; p && p != b; p = p->queueNext) ++index;
        if (index < s->buffersProcessed) --s->buffersProcessed;
        after = b->queueNext;
        if (b->queuePrevious) b->queuePrevious->queueNext = b->queueNext;
        else s->queueFirst = b->queueNext;
        if (b->queueNext) b->queueNext->queuePrevious = b->queuePrevious;
        else s->queueLast = b->queuePrevious;
        b->queueNext = b->queuePrevious = nullptr;
        b->queueSource = nullptr;
        --s->buffersQueued;
        // Keeps processed no higher than queued.
        if (s->buffersProcessed > s->buffersQueued) s->buffersProcessed = s->buffersQueued;
    }
    if (s->currentBuffer == b) {
        s->currentBuffer = after;
        s->playPosition = 0;
        s->positionFraction = 0;
        // With nothing after it, a playing or paused source stops. An initial or stopped source
        // keeps its state.
        if (!after && (s->state == AL_PLAYING || s->state == AL_PAUSED)) s->state = AL_STOPPED;
    }
}

// The caller holds the context lock. The output mask is the context's play mask at this moment,
// and the start time is the stored tick time, not the live clock. A paused source resumes where it
// was; any other state restarts at frame 0.
void PlayLocked(ALCcontext_rec* c, ALsource_rec* s) {
    bool wasPaused = s->state == AL_PAUSED;
    s->state = AL_PLAYING;
    s->outputMask = c->playMask;
    s->startTime = g_tickTime.load(std::memory_order_relaxed);
    s->justStarted = true;
    s->startFrames = 0;
    if (!wasPaused) {
        s->playPosition = 0;
        s->positionFraction = 0;
    }
}
}  // namespace

void alFormatInfo(ALenum format, int* channels, int* bytes) {
    const FormatRow* r = FindFormat(format);
    *channels = r ? r->channels : 0;
    *bytes = r ? r->bytes : 0;
}

ALCcontext_rec* CurrentContext() { return g_current.load(std::memory_order_acquire); }

// ---- contexts ----

ALCcontext_rec* alcCreateContext(ALCdevice_struct* device, const ALint*) { return new ALCcontext_rec(device); }

ALboolean alcMakeContextCurrent(ALCcontext_rec* context) {
    // Any pointer is stored as given; null leaves no context current.
    g_current.store(context, std::memory_order_release);
    return 1;
}

ALCcontext_rec* alcGetCurrentContext() { return CurrentContext(); }

ALCdevice_struct* alcGetContextsDevice(ALCcontext_rec* context) { return context ? context->device : nullptr; }

void alcDestroyContext(ALCcontext_rec* context) {
    if (!context) return;
    // Unset first so no later call reaches the freed context. Records on both source lists are
    // deleted, buffers go with any data they own, and the device is left alone.
    if (CurrentContext() == context) alcMakeContextCurrent(nullptr);
    for (ALsource_rec* s = context->sourceFirst; s;) {
        ALsource_rec* n = s->next;
        delete s;
        s = n;
    }
    for (ALsource_rec* s = context->freeSources; s;) {
        ALsource_rec* n = s->next;
        delete s;
        s = n;
    }
    for (ALbuffer_rec* b = context->bufferFirst; b;) {
        ALbuffer_rec* n = b->next;
        FreeBufferRecord(b);
        b = n;
    }
    delete context;
}

void alSetPlayMask(ALuint mask) {
    if (ALCcontext_rec* c = CurrentContext()) {
        // Taken under the lock because PlayLocked reads the mask while holding it.
        MutexLock l(c->lock);
        c->playMask = mask;
    }
}

// ---- sources ----

void alGenSources(ALsizei n, ALuint* names) {
    ContextLock c;
    if (!c || !names) return;
    for (ALsizei i = 0; i < n; ++i) {
        // Free-list records are reused first and keep their old name; only their links are set
        // here. New records take the next number from nextSourceName.
        ALsource_rec* s = c->freeSources;
        if (s) {
            c->freeSources = s->next;
        } else {
            s = new ALsource_rec;
            s->name = c->nextSourceName++;
        }
        s->next = nullptr;
        s->previous = c->sourceLast;
        if (c->sourceLast) c->sourceLast->next = s;
        else c->sourceFirst = s;
        c->sourceLast = s;
        // Appended to the end of the live list.
        names[i] = s->name;
    }
}

void alDeleteSources(ALsizei n, const ALuint* names) {
    ContextLock c;
    if (!c || !names) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALsource_rec* s = FindSource(c.get(), names[i]);
        // An unknown name is skipped with no error.
        if (!s) continue;
        if (s->previous) s->previous->next = s->next;
        else c->sourceFirst = s->next;
        if (s->next) s->next->previous = s->previous;
        else c->sourceLast = s->previous;
        s->previous = nullptr;
        // Moved to the free list with its state and queue untouched; alDeleteBuffers still
        // detaches buffers from records here.
        s->next = c->freeSources;
        c->freeSources = s;
    }
}

void alSourcePlay(ALuint name) {
    ContextLock c;
    if (!c) return;
    if (ALsource_rec* s = FindSource(c.get(), name)) PlayLocked(c.get(), s);
}

void alSourcePlayWithMask(ALuint name, ALuint mask) {
    ContextLock c;
    if (!c) return;
    // The context keeps this mask, so later alSourcePlay calls use it too.
    c->playMask = mask;
    if (ALsource_rec* s = FindSource(c.get(), name)) PlayLocked(c.get(), s);
}

void alSourcePause(ALuint name) {
    ContextLock c;
    if (!c) return;
    // Sets paused whatever the state was, so a later play keeps the current position.
    if (ALsource_rec* s = FindSource(c.get(), name)) s->state = AL_PAUSED;
}

void alSourceStop(ALuint name) {
    ContextLock c;
    if (!c) return;
    if (ALsource_rec* s = FindSource(c.get(), name)) {
        s->state = AL_STOPPED;
        // Marks every queued buffer processed, so all of them can be unqueued.
        s->buffersProcessed = s->buffersQueued;
    }
}

void alSourceSetMask(ALuint name, ALuint mask) {
    ContextLock c;
    if (!c) return;
    if (ALsource_rec* s = FindSource(c.get(), name)) s->outputMask = mask;
}

void alSourcei(ALuint name, ALenum param, ALint value) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = FindSource(c.get(), name);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // Only 0 and 1 are accepted.
            if (value != 0 && value != 1) {
                c->lastError = AL_INVALID_VALUE;
                return;
            }
            (param == AL_LOOPING ? s->looping : s->relative) = value != 0;
            return;
        case AL_BUFFER:
            // The buffer can change only while the source is stopped or initial.
            if (s->state != AL_STOPPED && s->state != AL_INITIAL) {
                c->lastError = AL_INVALID_VALUE;
                return;
            }
            // An unknown name leaves no current buffer rather than raising an error. The queue
            // links are not touched.
            s->currentBuffer = FindBuffer(c.get(), static_cast<ALuint>(value));
            s->playPosition = 0;
            if (!s->currentBuffer) s->buffersProcessed = 0;
            return;
        case AL_DISTANCE_MODEL:
            // The value is stored without checking it against the known models.
            s->distanceModel = value;
            return;
        case AL_SOURCE_DIRECT:
            s->direct = value != 0;
            return;
        default:
            c->lastError = AL_INVALID_ENUM;
            return;
    }
}

void alSourcef(ALuint name, ALenum param, ALfloat value) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = FindSource(c.get(), name);
    if (!s) return;
    // The default range is 0 to the largest float. Angles stop at 360, and gains and the doppler
    // factor stop at 1.
    float lo = 0.0f, hi = 3.4028235e38f;
    float* field = nullptr;
    switch (param) {
        case AL_CONE_INNER_ANGLE: field = &s->coneInnerAngle; hi = 360.0f; break;
        case AL_CONE_OUTER_ANGLE: field = &s->coneOuterAngle; hi = 360.0f; break;
        case AL_PITCH: field = &s->pitch; break;
        case AL_GAIN: field = &s->gain; break;
        case AL_MIN_GAIN: field = &s->minGain; hi = 1.0f; break;
        case AL_MAX_GAIN: field = &s->maxGain; hi = 1.0f; break;
        case AL_CONE_OUTER_GAIN: field = &s->coneOuterGain; hi = 1.0f; break;
        case AL_DOPPLER_FACTOR: field = &s->dopplerFactor; hi = 1.0f; break;
        case AL_REFERENCE_DISTANCE: field = &s->referenceDistance; break;
        case AL_ROLLOFF_FACTOR: field = &s->rolloffFactor; break;
        case AL_MAX_DISTANCE: field = &s->maxDistance; break;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        // The offsets have no field: they pass the default range check and then set the position
        // below. A byte offset is checked but changes nothing.
        case AL_BYTE_OFFSET: break;
        default:
            c->lastError = AL_INVALID_ENUM;
            return;
    }
    // Every range is finite: a NaN or an infinity never gets in.
    if (!(value >= lo && value <= hi)) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    // A pitch below 0.001, 0 included, is stored as 0.001.
    if (field) {
        *field = (param == AL_PITCH && value < 0.001f) ? 0.001f : value;
        return;
    }
    // Example: 1.5 s in a 44100 Hz buffer gives frame 66150.
    if (param == AL_SEC_OFFSET) {
        // Without a current buffer there is no rate to scale by: the source starts at its first frame.
        s->playPosition = s->currentBuffer
                              ? TruncLow32(static_cast<double>(s->currentBuffer->frequency) * value)
                              : 0;
    } else if (param == AL_SAMPLE_OFFSET) {
        // Truncated: 100.7 gives frame 100.
        s->playPosition = TruncLow32(value);
    }
}

void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = FindSource(c.get(), name);
    if (!s) return;
    float* v;
    switch (param) {
        case AL_POSITION: v = s->position; break;
        case AL_DIRECTION: v = s->direction; break;
        case AL_VELOCITY: v = s->velocity; break;
        default:
            c->lastError = AL_INVALID_ENUM;
            return;
    }
    // A non-finite component refuses the whole vector, and the old one stays.
    if (!Finite3(x, y, z)) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

namespace {
// The offsets of a source: 0 outside AL_PLAYING and AL_PAUSED.
double OffsetOf(const ALsource_rec* s, ALenum param) {
    if (s->state != AL_PLAYING && s->state != AL_PAUSED) return 0.0;
    if (param == AL_SAMPLE_OFFSET) return static_cast<double>(s->playPosition);
    // Example: frame 66150 at 44100 Hz gives 1.5 seconds.
    if (param == AL_SEC_OFFSET && s->currentBuffer && s->currentBuffer->frequency > 0)
        return static_cast<double>(s->playPosition) / s->currentBuffer->frequency;
    return 0.0;
}

// Shared checks of both getters; the source or none (with the error recorded).
ALsource_rec* GetterSource(ALCcontext_rec* c, ALuint name, const void* out) {
    // A null out is reported before the name is looked up.
    if (!out) {
        c->lastError = AL_INVALID_VALUE;
        return nullptr;
    }
    ALsource_rec* s = FindSource(c, name);
    if (!s) c->lastError = AL_INVALID_NAME;
    return s;
}
}  // namespace

void alGetSourcei(ALuint name, ALenum param, ALint* out) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = GetterSource(c.get(), name, out);
    if (!s) return;
    switch (param) {
        case AL_SOURCE_RELATIVE: *out = s->relative; return;
        case AL_LOOPING: *out = s->looping; return;
        case AL_SOURCE_STATE: *out = s->state; return;
        case AL_BUFFERS_QUEUED: *out = s->buffersQueued; return;
        case AL_BUFFERS_PROCESSED: *out = s->buffersProcessed; return;
        case AL_SOURCE_TYPE: *out = s->sourceType; return;
        case AL_DISTANCE_MODEL: *out = s->distanceModel; return;
        // Float settings are answered as truncated integers: an angle of 45.9 gives 45.
        case AL_CONE_INNER_ANGLE: *out = TruncInt(s->coneInnerAngle); return;
        case AL_CONE_OUTER_ANGLE: *out = TruncInt(s->coneOuterAngle); return;
        case AL_REFERENCE_DISTANCE: *out = TruncInt(s->referenceDistance); return;
        case AL_ROLLOFF_FACTOR: *out = TruncInt(s->rolloffFactor); return;
        case AL_MAX_DISTANCE: *out = TruncInt(s->maxDistance); return;
        case AL_DOPPLER_FACTOR: *out = TruncInt(s->dopplerFactor); return;
        // Answers 1 when any buffer is current, not that buffer's name.
        case AL_BUFFER: *out = s->currentBuffer ? 1 : 0; return;
        // Seconds come back truncated through uint32: 1.5 gives 1.
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
            *out = static_cast<ALint>(static_cast<uint32_t>(OffsetOf(s, param)));
            return;
        case AL_BYTE_OFFSET: *out = 0; return;
        default: c->lastError = AL_INVALID_ENUM; return;
    }
}

void alGetSourcef(ALuint name, ALenum param, ALfloat* out) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = GetterSource(c.get(), name, out);
    if (!s) return;
    switch (param) {
        case AL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; return;
        case AL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; return;
        case AL_PITCH: *out = s->pitch; return;
        // Answers appliedGain, not the gain field stored by alSourcef.
        case AL_GAIN: *out = s->appliedGain; return;
        case AL_MIN_GAIN: *out = s->minGain; return;
        case AL_MAX_GAIN: *out = s->maxGain; return;
        case AL_CONE_OUTER_GAIN: *out = s->coneOuterGain; return;
        case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return;
        case AL_ROLLOFF_FACTOR: *out = s->rolloffFactor; return;
        case AL_MAX_DISTANCE: *out = s->maxDistance; return;
        case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET: *out = static_cast<float>(OffsetOf(s, param)); return;
        case AL_BYTE_OFFSET: *out = 0.0f; return;
        default: c->lastError = AL_INVALID_ENUM; return;
    }
}

void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* names) {
    ContextLock c;
    if (!c || !names) return;
    ALsource_rec* s = FindSource(c.get(), name);
    if (!s) return;
    // The mixer reads across a queue's buffers with one format: a buffer of another format is refused, and
    // with it the whole call.
    const ALbuffer_rec* first = s->queueFirst;
    for (ALsizei i = 0; i < n; ++i) {
        const ALbuffer_rec* b = FindBuffer(c.get(), names[i]);
        if (!b || b->queueSource) continue;
        if (!first) first = b;
        else if (b->format != first->format) {
            c->lastError = AL_INVALID_OPERATION;
            // The check pass runs before any buffer is linked, so a refused call changes nothing.
            return;
        }
    }
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_rec* b = FindBuffer(c.get(), names[i]);
        // A buffer lives in one queue at a time: queueing it again would tie its links in a loop.
        if (!b || b->queueSource) continue;
        b->queueNext = nullptr;
        b->queuePrevious = s->queueLast;
        if (s->queueLast) s->queueLast->queueNext = b;
        else s->queueFirst = b;
        s->queueLast = b;
        b->queueSource = s;
        ++s->buffersQueued;
    }
    // A source with no current buffer starts at the queue head.
    if (!s->currentBuffer) s->currentBuffer = s->queueFirst;
}

void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* names) {
    ContextLock c;
    if (!c) return;
    ALsource_rec* s = FindSource(c.get(), name);
    if (!s) return;
    // Only processed buffers can be taken back. Example: with 3 queued and 2 processed, n = 3 is
    // refused whole.
    if (n > s->buffersProcessed || (n > 0 && !names)) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    // Removes from the front of the queue, where the processed buffers sit.
    for (ALsizei i = 0; i < n && s->queueFirst; ++i) {
        ALbuffer_rec* b = s->queueFirst;
        s->queueFirst = b->queueNext;
        if (s->queueFirst) s->queueFirst->queuePrevious = nullptr;
        else s->queueLast = nullptr;
        names[i] = b->name;
        b->queueNext = b->queuePrevious = nullptr;
        b->queueSource = nullptr;
        // The current buffer is cleared if it was one of those removed.
        if (s->currentBuffer == b) s->currentBuffer = nullptr;
        --s->buffersQueued;
        --s->buffersProcessed;
    }
}

void alDistanceModel(ALenum model) {
    ContextLock c;
    if (!c) return;
    // AL_NONE or one of the six models from inverse to exponent-clamped; anything else is refused.
    if (model == AL_NONE || (model >= AL_INVERSE_DISTANCE && model <= AL_EXPONENT_DISTANCE_CLAMPED))
        c->distanceModel = model;
    else
        c->lastError = AL_INVALID_VALUE;
}

// ---- buffers ----

void alGenBuffers(ALsizei n, ALuint* names) {
    ContextLock c;
    if (!c || !names) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_rec* b = new ALbuffer_rec;
        // Names rise from nextBufferName and are never reused.
        b->name = c->nextBufferName++;
        // Every new buffer gets a default label until alBufferSetName replaces it.
        b->label = ZKStrDup("test");
        b->previous = c->bufferLast;
        if (c->bufferLast) c->bufferLast->next = b;
        else c->bufferFirst = b;
        c->bufferLast = b;
        names[i] = b->name;
    }
}

void alDeleteBuffers(ALsizei n, const ALuint* names) {
    ContextLock c;
    if (!c || !names) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_rec* b = FindBuffer(c.get(), names[i]);
        if (!b) continue;
        // No source may keep pointing at freed memory, the recycled ones on the free list included.
        for (ALsource_rec* s = c->sourceFirst; s; s = s->next) DetachBuffer(s, b);
        for (ALsource_rec* s = c->freeSources; s; s = s->next) DetachBuffer(s, b);
        if (b->previous) b->previous->next = b->next;
        else c->bufferFirst = b->next;
        if (b->next) b->next->previous = b->previous;
        else c->bufferLast = b->previous;
        FreeBufferRecord(b);
    }
}

ALboolean alIsBuffer(ALuint name) {
    ContextLock c;
    // Without a context every name answers 0.
    return c && FindBuffer(c.get(), name) ? 1 : 0;
}

ALenum alBufferDataResult(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency) {
    ContextLock c;
    if (!c) return AL_INVALID_NAME;
    ALbuffer_rec* b = FindBuffer(c.get(), name);
    ALenum err = AL_NO_ERROR;
    const FormatRow* f = FindFormat(format);
    // The first failing check decides the error. Example: a stereo 16-bit frame is 4 bytes, so a
    // size of 10 is AL_INVALID_VALUE.
    if (!b) err = AL_INVALID_NAME;
    else if (size <= 0 || !data) err = AL_INVALID_VALUE;
    else if (!f || !f->accepted) err = AL_INVALID_ENUM;
    else if (size % (f->channels * f->bytes) != 0) err = AL_INVALID_VALUE;
    // A rate of 0 would never advance and a huge one would overflow the position arithmetic.
    else if (frequency < 1 || frequency > kMaxBufferFrequency) err = AL_INVALID_VALUE;
    if (err != AL_NO_ERROR) {
        c->lastError = err;
        return err;
    }
    // Only the pointer is stored. The caller's memory must outlive the buffer unless
    // alBufferOwnData hands it over. Example: 4096 bytes of stereo 16-bit give 1024 frames.
    b->data = data;
    b->size = size;
    b->format = format;
    b->frequency = frequency;
    b->frameSize = f->channels * f->bytes;
    b->frameCount = size / b->frameSize;
    return AL_NO_ERROR;
}

void alBufferData(ALuint name, ALenum format, const void* data, ALsizei size, ALsizei frequency) {
    (void)alBufferDataResult(name, format, data, size, frequency);
}

void alBufferOwnData(ALuint name) {
    ContextLock c;
    if (!c) return;
    // Once set, FreeBufferRecord frees the data with MemoryManager::Free, so the data must have
    // come from there.
    if (ALbuffer_rec* b = FindBuffer(c.get(), name)) b->flags |= 1;
}

void alBufferSetName(ALuint name, const char* label) {
    ContextLock c;
    if (!c) return;
    ALbuffer_rec* b = FindBuffer(c.get(), name);
    if (!b) return;
    // The old label is freed and the new one stored as a copy.
    MemoryManager::Free(b->label);
    b->label = ZKStrDup(label);
}

void alGetBufferi(ALuint name, ALenum param, ALint* out) {
    ContextLock c;
    if (!c) return;
    if (!out) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    ALbuffer_rec* b = FindBuffer(c.get(), name);
    if (!b) {
        c->lastError = AL_INVALID_NAME;
        return;
    }
    int channels, bytes;
    alFormatInfo(b->format, &channels, &bytes);
    switch (param) {
        case AL_FREQUENCY: *out = b->frequency; return;
        // Bits come from bytes per sample: a 16-bit format gives 2*8 = 16. A code alFormatInfo
        // doesn't know gives 0 bits and 0 channels.
        case AL_BITS: *out = bytes * 8; return;
        case AL_CHANNELS: *out = channels; return;
        case AL_SIZE: *out = b->size; return;
        default: c->lastError = AL_INVALID_ENUM; return;
    }
}

// ---- listener ----

void alListenerf(ALenum param, ALfloat value) {
    ContextLock c;
    if (!c) return;
    if (param != AL_GAIN) {
        c->lastError = AL_INVALID_ENUM;
        return;
    }
    // NaN fails the first test and infinity the second.
    if (!(value >= 0.0f) || !std::isfinite(value)) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    c->listenerGain = value;
}

void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z) {
    ContextLock c;
    if (!c) return;
    float* v;
    if (param == AL_POSITION) v = c->listenerPosition;
    else if (param == AL_VELOCITY) v = c->listenerVelocity;
    else {
        c->lastError = AL_INVALID_ENUM;
        return;
    }
    if (!Finite3(x, y, z)) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void alListenerfv(ALenum param, const ALfloat* values) {
    ContextLock c;
    if (!c) return;
    if (!values) {
        c->lastError = AL_INVALID_VALUE;
        return;
    }
    // Position and velocity read three floats, gain reads one, and orientation reads six: at, then
    // up.
    switch (param) {
        case AL_POSITION:
        case AL_VELOCITY:
            alListener3f(param, values[0], values[1], values[2]);
            return;
        case AL_GAIN:
            alListenerf(param, values[0]);
            return;
        case AL_ORIENTATION:
            // Both vectors are checked before either is stored, so a refusal leaves the
            // orientation unchanged.
            if (!Finite3(values[0], values[1], values[2]) || !Finite3(values[3], values[4], values[5])) {
                c->lastError = AL_INVALID_VALUE;
                return;
            }
            for (int i = 0; i < 3; ++i) {
                c->listenerAt[i] = values[i];
                c->listenerUp[i] = values[3 + i];
            }
            return;
        default:
            c->lastError = AL_INVALID_ENUM;
            return;
    }
}

// ---- errors ----

ALenum alGetError() { return g_error.exchange(AL_NO_ERROR); }

// alGetError answers the register and swaps it back to AL_NO_ERROR in one atomic step.
void alSetError(ALenum code) { g_error.store(code); }

ALenum alGetContextError() {
    ContextLock c;
    // Reading lastError here does not clear it.
    return c ? c->lastError : AL_NO_ERROR;
}

// ---- loading helpers ----

ALuint alCreateBufferFromPCM(const void* data, ALsizei size, int channels, int bits, float frequency) {
    ALuint name = 0;
    // The name stays 0 when no context is current.
    alGenBuffers(1, &name);
    if (name == 0) return 0;
    // A pending error in the layer register fails the load, and the new buffer is removed.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &name);
        return 0;
    }
    ALenum format = 0;
    // Only 8- or 16-bit mono or stereo is accepted; anything else leaves format at 0 and fails.
    if (channels == 1 && bits == 8) format = AL_FORMAT_MONO8;
    else if (channels == 1 && bits == 16) format = AL_FORMAT_MONO16;
    else if (channels == 2 && bits == 8) format = AL_FORMAT_STEREO8;
    else if (channels == 2 && bits == 16) format = AL_FORMAT_STEREO16;
    // The rate is range-checked before it becomes an integer, so no value can overflow on the way.
    bool rateOk = frequency >= 1.0f && frequency <= static_cast<float>(kMaxBufferFrequency);
    // The rate is truncated when it becomes an integer: 22050.9 gives 22050. The buffer doesn't
    // own the data, so the caller's samples must outlive it.
    if (format == 0 || !rateOk ||
        alBufferDataResult(name, format, data, size, static_cast<ALsizei>(frequency)) != AL_NO_ERROR ||
        alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &name);
        return 0;
    }
    return name;
}

namespace {
// A bounds-checked little-endian reader over an image in memory.
struct Reader {
    const uint8_t* p;
    int64_t left;
    bool Take(int64_t n, const uint8_t** at) {
        // A negative count or one past the end is refused, and the position stays where it was.
        if (n < 0 || n > left) return false;
        *at = p;
        p += n;
        left -= n;
        return true;
    }
    // Little-endian: the bytes 0x44 then 0xAC read as 0xAC44, which is 44100.
    bool U16(uint32_t* v) {
        const uint8_t* b;
        if (!Take(2, &b)) return false;
        *v = b[0] | (b[1] << 8);
        return true;
    }
    bool U32(uint32_t* v) {
        const uint8_t* b;
        if (!Take(4, &b)) return false;
        *v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool Tag(const char* want) {
        const uint8_t* b;
        return Take(4, &b) && std::memcmp(b, want, 4) == 0;
    }
};
}  // namespace

ALuint alCreateBufferFromWAV(const void* image, int64_t length) {
    if (!image || length <= 0) return 0;
    Reader r{static_cast<const uint8_t*>(image), length};
    uint32_t riffSize;
    if (!r.Tag("RIFF") || !r.U32(&riffSize) || !r.Tag("WAVE")) return 0;
    bool haveFmt = false;
    uint32_t channels = 0, rate = 0, bits = 0;
    // Walks the chunks until it finds data; running out of bytes first gives 0.
    for (;;) {
        const uint8_t* id;
        uint32_t size;
        if (!r.Take(4, &id) || !r.U32(&size)) return 0;
        // Chunks are padded to an even length: a size of 7 occupies 8 bytes.
        int64_t padded = static_cast<int64_t>(size) + (size & 1);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            // The 16 bytes hold every field read below, so those reads can't fail. Any extra bytes
            // in a longer fmt chunk are ignored.
            if (size < 16) return 0;
            const uint8_t* chunk;
            if (!r.Take(size, &chunk)) return 0;
            if (size & 1) { const uint8_t* pad; if (!r.Take(1, &pad)) return 0; }
            Reader f{chunk, size};
            uint32_t tag, byteRate, align;
            f.U16(&tag);
            f.U16(&channels);
            f.U32(&rate);
            f.U32(&byteRate);
            f.U16(&align);
            f.U16(&bits);
            // Only format tag 1, plain PCM, is taken. byteRate and align are read just to reach
            // bits.
            if (tag != 1) return 0;
            haveFmt = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // A data chunk before any fmt chunk is refused.
            if (!haveFmt) return 0;
            const uint8_t* samples;
            if (!r.Take(size, &samples)) return 0;
            // The size must fit in ALsizei. Channel, bit and rate checks are left to
            // alCreateBufferFromPCM.
            if (size > 0x7FFFFFFFu) return 0;
            return alCreateBufferFromPCM(samples, static_cast<ALsizei>(size), static_cast<int>(channels),
                                         static_cast<int>(bits), static_cast<float>(rate));
        } else {
            const uint8_t* skip;
            if (!r.Take(padded, &skip)) return 0;
        }
    }
}

// ---- audio time ----

void alSetAudioTickTime(int64_t micros) { g_tickTime.store(micros, std::memory_order_relaxed); }

// The audio system stores this tick time once per frame.
int64_t alGetAudioTickTime() { return g_tickTime.load(std::memory_order_relaxed); }

int64_t alAudioClock() {
    // Uses the stepped clock only while a stepped device plays.
    if (g_clockStepped.load(std::memory_order_acquire))
        return g_clockFrames.load(std::memory_order_relaxed) * 1000000 /
               g_clockFrequency.load(std::memory_order_relaxed);
    return static_cast<int64_t>(Timer_GetMicros());
}

void alClockUseFrames(bool stepped, int32_t frequency) {
    g_clockFrames.store(0);
    // A frequency of 0 or less falls back to 48000. Frames and frequency are stored before the
    // release store of the flag, so a reader that sees the new flag also sees them.
    g_clockFrequency.store(frequency > 0 ? frequency : 48000);
    g_clockStepped.store(stepped, std::memory_order_release);
}

// The stepped device adds each block here before mixing it, so the clock during the mix already
// includes that block.
void alClockAddFrames(int64_t frames) { g_clockFrames.fetch_add(frames, std::memory_order_relaxed); }

}  // namespace zkal
