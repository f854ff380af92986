/*
 * Sets up a stepped audio device whose output is kept, with a context made current, so tests can
 * play buffers and read back the mixed samples frame by frame. ConsoleCapture points the debug
 * console at a local console for one scope and puts the previous one back afterwards. AudioRig
 * owns the device and context and keeps every buffer's sample bytes alive for its lifetime.
 * ScopedEnv sets or unsets an environment variable for one scope, and WaitFor polls a condition
 * with a time limit.
 */
#pragma once
// A context on a stepped device with its capture kept, and the debug console collected.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "Services/Console.h"
#include "Sound/ZKOpenAL/ALCdevice.h"
#include "Sound/ZKOpenAL/ALu.h"

namespace zkal_test {
using namespace zkal;

// Collects the debug console's lines for one scope.
class ConsoleCapture {
public:
    // The previous console is saved and restored by the destructor, so nested captures unwind in
    // reverse order.
    ConsoleCapture() : m_saved(dbg_csol) { dbg_csol = &m_console; }
    ~ConsoleCapture() { dbg_csol = m_saved; }
    // A console with no text yet gives an empty string rather than null.
    std::string Text() const { return m_console.Text() ? m_console.Text() : ""; }

private:
    TErrStreamConsole m_console;
    tagIConsole* m_saved;
};

class AudioRig {
public:
    explicit AudioRig(ALenum format = AL_FORMAT_STEREO16) {
        device = new ALCdevice_stepped;
        device->format = format;
        ALu_BuildPanningTable(device);
        device->StartPlayback();
        device->KeepCapture(true);
        context = alcCreateContext(device, nullptr);
        alcMakeContextCurrent(context);
        // Any pending error is read and cleared, so tests start with AL_NO_ERROR.
        alGetError();
        alSetAudioTickTime(0);
        // Fills channels and bytes, which Out, OutF and Frames use to find frames in the capture.
        alFormatInfo(format, &channels, &bytes);
    }
    ~AudioRig() {
        // Teardown runs in the reverse order of setup: the context is released before it is
        // destroyed, and the device is closed after that.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        ALu_Release();
    }
    // Copying is disabled because the rig owns the device and context, and two copies would both
    // close them.
    AudioRig(const AudioRig&) = delete;
    AudioRig& operator=(const AudioRig&) = delete;

    ALuint Source() {
        ALuint s = 0;
        alGenSources(1, &s);
        return s;
    }
    // A buffer over samples that the rig keeps alive.
    template <typename T>
    ALuint Buffer(ALenum format, std::vector<T> samples, int frequency = 48000) {
        // The samples are taken by value and would vanish on return, so their bytes are copied
        // into m_data. Those copies stay put for the rig's life because only the outer vector
        // grows.
        m_data.emplace_back(reinterpret_cast<const uint8_t*>(samples.data()),
                            reinterpret_cast<const uint8_t*>(samples.data() + samples.size()));
        ALuint b = 0;
        alGenBuffers(1, &b);
        EXPECT_EQ(alBufferDataResult(b, format, m_data.back().data(), static_cast<ALsizei>(m_data.back().size()),
                                     frequency),
                  AL_NO_ERROR);
        return b;
    }
    ALuint PlayBuffer(ALuint buffer, bool looping = false) {
        ALuint s = Source();
        alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(s, AL_LOOPING, looping ? 1 : 0);
        alSourcePlay(s);
        return s;
    }
    // 16-bit output sample of frame f, channel c, counted from the start of the capture.
    int Out(size_t f, int c) const {
        const std::vector<uint8_t>& cap = device->Captured();
        int16_t v;
        std::memcpy(&v, cap.data() + (f * channels + c) * 2, 2);
        return v;
    }
    float OutF(size_t f, int c) const {
        float v;
        std::memcpy(&v, device->Captured().data() + (f * channels + c) * 4, 4);
        return v;
    }
    // Bytes per frame is channels times sample size, so 19200 captured bytes of stereo 16-bit are
    // 19200 / 4 = 4800 frames.
    size_t Frames() const { return device->Captured().size() / (channels * bytes); }
    ALint State(ALuint s) const {
        ALint v = 0;
        alGetSourcei(s, AL_SOURCE_STATE, &v);
        return v;
    }
    ALint Int(ALuint s, ALenum p) const {
        // The sentinel stays in place if the query writes nothing, which marks a property that was
        // refused.
        ALint v = -12345;
        alGetSourcei(s, p, &v);
        return v;
    }

    // The console is declared first, so it is constructed before the constructor body opens the
    // device and catches any messages from the setup.
    ConsoleCapture console;
    ALCdevice_stepped* device;
    ALCcontext_rec* context;
    int channels = 0, bytes = 0;

private:
    std::vector<std::vector<uint8_t>> m_data;
};

}  // namespace zkal_test

namespace zkal_test {
// Sets an environment variable for one scope (null unsets it).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Whether the variable existed is recorded, so the destructor can restore its old value or
        // unset it.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (m_had) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name, m_old;
    bool m_had = false;
};

// Polls cond every millisecond for up to ten seconds; the limit only guards against a hang.
template <typename Cond>
bool WaitFor(Cond cond) {
    // 10000 polls at 1 ms each come to about ten seconds.
    for (int i = 0; i < 10000; ++i) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The condition is checked once more after the last sleep, so a condition met at the very end
    // still counts.
    return cond();
}
}  // namespace zkal_test
