/*
 * Opens and runs the audio layer's output devices and does its start-up and shut-down.
 * alcOpenDevice returns the stepped device when alcSteppedRequested says so. Otherwise it starts
 * the SDL device one stage at a time, checks the layer error register after each stage, and falls
 * back to the silent device on any failure. The silent device's thread and the stepped device's
 * Pump both mix a block and advance sources while holding the current context's lock. alutInit and
 * alutExit keep a single device and context in file statics, and the device is closed before its
 * context is destroyed.
 */
#include "Sound/ZKOpenAL/ALCdevice.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/Options.h"
#include "Sound/ZKOpenAL/ALu.h"
#include "Sound/ZKOpenAL/Host/ALCdevice_sdl.h"
#include "Support/Support_Timer.h"

namespace zkal {

namespace {
// Set together by alutInit and cleared by alutExit. While the flag is set a second alutInit fails;
// while it is clear alutExit does nothing.
bool g_alutStarted = false;
ALCcontext_rec* g_alutContext = nullptr;

// Bytes per output frame from the device format: a stereo 16-bit format gives 2*2 = 4. An unknown
// format gives 0.
size_t FrameBytes(const ALCdevice_struct* d) {
    int channels, bytes;
    alFormatInfo(d->format, &channels, &bytes);
    return static_cast<size_t>(channels * bytes);
}

// One update's worth of mix space: updateSize frames times the frame size, e.g. 1024*4 = 4096
// bytes. The device frees it with MemoryManager::Free.
void* NewMixBlock(const ALCdevice_struct* d) {
    return MemoryManager::Alloc(static_cast<size_t>(d->updateSize) * FrameBytes(d), __FILE__, __LINE__, true);
}

// Opens, builds the panning table, resets and starts a device, with no checks.
ALCdevice_struct* StartUnchecked(ALCdevice_struct* d) {
    // Runs no error-register checks, so it always returns the device. alcOpenDevice uses it for
    // the stepped and silent devices.
    d->OpenPlayback("null");
    ALu_BuildPanningTable(d);
    d->ResetPlayback();
    d->StartPlayback();
    return d;
}
}  // namespace

bool alcSteppedRequested() {
    const char* v = std::getenv("ZK_AUDIO_STEPPED");
    // Only the exact value "1" counts; any other value, such as "true", does not.
    return g_OptHeadless || (v && std::strcmp(v, "1") == 0);
}

// ---- silent device ----

ALCdevice_null::~ALCdevice_null() {
    // The thread is joined before the block is freed, so it never writes into freed memory.
    thread.RequestStop();
    thread.Join();
    MemoryManager::Free(mixBlock);
    mixBlock = nullptr;
}

// The thread gets this device back through Data().
void ALCdevice_null::StartPlayback() { thread.Start(ThreadMain, this, Thread::Normal); }

// This only requests the stop; the join happens in the destructor.
void ALCdevice_null::StopPlayback() { thread.RequestStop(); }

int ALCdevice_null::ThreadMain(Thread* self) {
    ALCdevice_null* d = static_cast<ALCdevice_null*>(self->Data());
    // Allocated on the thread's first run and kept across later starts.
    if (!d->mixBlock) d->mixBlock = NewMixBlock(d);
    uint64_t start = Timer_GetMicros();
    const int64_t update = d->updateSize;
    while (!self->StopRequested()) {
        uint64_t now = Timer_GetMicros();
        // Frames due since start. Example: 25000 µs at 48000 Hz gives 1200 frames. A clock reading
        // at or before start gives 0.
        int64_t due = now > start ? static_cast<int64_t>((now - start) * static_cast<uint64_t>(d->frequency) / 1000000)
                                  : 0;
        // Mixes whole blocks only. With update 1024 and 1200 frames due, one block is mixed and
        // the remaining 176 wait for a later pass.
        while (due >= update) {
            if (ALCcontext_rec* c = CurrentContext()) {
                // Held across both, so a source started in between is not advanced past a block it
                // was never mixed into.
                MutexLock lock(c->lock);
                ALu_MixSources(d, d->mixBlock, d->updateSize);
                if (d->betweenMixAndAdvance) d->betweenMixAndAdvance(d->hookData);
                ALu_AdvanceSources(d, d->updateSize);
            }
            // Counted even when no context is current and nothing was mixed.
            d->blocksMixed.fetch_add(1);
            due -= update;
            // Moves start forward by the block's length in whole microseconds: 1024 frames at
            // 48000 Hz is 21333 µs, truncated. The frames not yet mixed are then measured from the
            // new start.
            start += static_cast<uint64_t>(update) * 1000000 / static_cast<uint64_t>(d->frequency);
        }
        d->passes.fetch_add(1);
        // Sleeps 1 ms between passes, so blocks are mixed in bursts as time accumulates.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

// ---- stepped device ----

ALCdevice_stepped::~ALCdevice_stepped() {
    MemoryManager::Free(mixBlock);
    mixBlock = nullptr;
}

void ALCdevice_stepped::StartPlayback() {
    // Switches the audio clock to counting this device's frames; alClockUseFrames also sets the
    // count back to 0.
    if (!mixBlock) mixBlock = NewMixBlock(this);
    alClockUseFrames(true, frequency);
}

// Returns the audio clock to Timer_GetMicros and clears the frame count.
void ALCdevice_stepped::StopPlayback() { alClockUseFrames(false, frequency); }

void ALCdevice_stepped::Pump(int64_t frames) {
    if (!mixBlock) mixBlock = NewMixBlock(this);
    const size_t frameBytes = FrameBytes(this);
    while (frames > 0) {
        // A count of 0 or less does nothing. Larger counts are split into blocks of at most
        // updateSize: 2500 frames with update 1024 run as 1024, 1024 and 452.
        int n = frames < updateSize ? static_cast<int>(frames) : updateSize;
        // Counted first: the mix stamps its end time from the clock, which then includes this block.
        m_mixed += n;
        alClockAddFrames(n);
        // Cleared before mixing, so when no context is current the block, and any capture of it,
        // holds zeros.
        std::memset(mixBlock, 0, static_cast<size_t>(n) * frameBytes);
        if (ALCcontext_rec* c = CurrentContext()) {
            MutexLock lock(c->lock);
            ALu_MixSources(this, mixBlock, n);
            ALu_AdvanceSources(this, n);
        }
        if (m_keep) {
            const uint8_t* p = static_cast<const uint8_t*>(mixBlock);
            // Appends exactly the n frames mixed in this round, not the whole block.
            m_capture.insert(m_capture.end(), p, p + static_cast<size_t>(n) * frameBytes);
        }
        frames -= n;
    }
}

void ALCdevice_stepped::PumpFrame(int rate) {
    // A rate of 0 or less is treated as 60.
    if (rate <= 0) rate = 60;
    // Carries the remainder between calls. Example: 44100 Hz at rate 144 pumps 306, 306, 306 and
    // 307 frames over four calls, exactly 44100*4/144 = 1225. At 48000 Hz and 60 it is always 800.
    int64_t total = m_carry + frequency;
    m_carry = total % rate;
    Pump(total / rate);
}

// ---- device calls ----

ALCdevice_struct* alcOpenDevice(const char*) {
    // The stepped path skips the error checks and can't fall back.
    if (alcSteppedRequested()) return StartUnchecked(new ALCdevice_stepped);
    ALCdevice_struct* d = new ALCdevice_sdl;
    alGetError();  // an earlier error must not count against this open
    bool ok = true;
    // Each stage runs only if every stage before it left the register clear.
    d->OpenPlayback("null");
    ok = alGetError() == AL_NO_ERROR;
    if (ok) {
        ALu_BuildPanningTable(d);
        ok = alGetError() == AL_NO_ERROR;
    }
    if (ok) {
        d->ResetPlayback();
        ok = alGetError() == AL_NO_ERROR;
    }
    if (ok) {
        d->StartPlayback();
        ok = alGetError() == AL_NO_ERROR;
    }
    if (ok) return d;
    // The partly started SDL device is stopped, closed and deleted, and the silent device takes
    // its place. Every path through this function therefore returns a device.
    d->StopPlayback();
    d->ClosePlayback();
    delete d;
    dbg_csol->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    return StartUnchecked(new ALCdevice_null);
}

ALboolean alcCloseDevice(ALCdevice_struct* device) {
    // A null device answers 0; any other is stopped, closed, deleted and answers 1.
    if (!device) return 0;
    device->StopPlayback();
    device->ClosePlayback();
    delete device;
    return 1;
}

const char* alcGetString(ALCdevice_struct* device, ALenum param) {
    // Every device has the same name; a null device gets null.
    if (param == ALC_DEVICE_SPECIFIER) return device ? "ZKOpenAL Device" : nullptr;
    if (param == ALC_CAPTURE_DEVICE_SPECIFIER) {
        // For the capture name a null device gets "", and a real one gets null plus a console
        // line.
        if (!device) return "";
        dbg_csol->Output("ZKOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    return nullptr;
}

void alcGetIntegerv(ALCdevice_struct* device, ALenum param, ALsizei size, ALint* values) {
    if (param == ALC_CAPTURE_SAMPLES) {
        // Writes only when the array has room for one value; a null device reports 0 samples.
        if (size >= 1 && values) values[0] = device ? device->CountCaptureSamples() : 0;
        return;
    }
    // Any other parameter leaves values untouched and only logs.
    dbg_csol->Output("ZKOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
}

ALCdevice_struct* alcCaptureOpenDevice(const char*, ALuint, ALenum, ALsizei) { return nullptr; }

ALboolean alcCaptureCloseDevice(ALCdevice_struct* device) {
    if (device) {
        device->StopCapture();
        device->CloseCapture();
    }
    // Answers 1 whatever the device, null included.
    return 1;
}

void alcCaptureStart(ALCdevice_struct* device) {
    if (device) device->StartCapture();
}

void alcCaptureStop(ALCdevice_struct* device) {
    if (device) device->StopCapture();
}

void alcCaptureSamples(ALCdevice_struct* device, void* buffer, ALsizei count) {
    if (device) device->ReadCaptureSamples(buffer, count);
}

// ---- start-up ----

ALboolean alutInit(int* argc, char** argv) {
    // Fails when already started, or when exactly one of argc and argv is null. Both null, or both
    // given, pass, and neither is read.
    if (g_alutStarted || (argc == nullptr) != (argv == nullptr)) return 0;
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    if (!device) return 0;
    ALCcontext_rec* context = alcCreateContext(device, nullptr);
    // A failed context closes the device again, and the started flag stays false.
    if (!context) {
        alcCloseDevice(device);
        return 0;
    }
    alcMakeContextCurrent(context);
    // Plays before the first audio tick belong to the new device's time.
    alSetAudioTickTime(alAudioClock());
    g_alutContext = context;
    g_alutStarted = true;
    return 1;
}

ALboolean alutExit() {
    if (!g_alutStarted) return 0;
    // Unsetting the current context first means calls from now on do nothing with it.
    alcMakeContextCurrent(nullptr);
    ALCdevice_struct* device = alcGetContextsDevice(g_alutContext);
    // The device's thread is stopped and joined before the context it mixes goes away.
    alcCloseDevice(device);
    // Destroying the context frees every source and buffer record it holds.
    alcDestroyContext(g_alutContext);
    g_alutContext = nullptr;
    g_alutStarted = false;
    // Runs last, once both the device and the context are gone.
    ALu_Release();
    return 1;
}

}  // namespace zkal
