/*
 * Plays sound through the host audio layer. OpenPlayback starts the host audio subsystem and lists
 * its playback devices, each with " via SDL" appended. It picks the entry matching the requested
 * name, or the first one, and opens it at the device frequency with 2 channels. StartPlayback
 * launches a time-critical thread that keeps a ring of updateCount blocks filled: it mixes as many
 * whole blocks as the host has room for and queues them. StopPlayback and the destructor stop and
 * join that thread before ClosePlayback releases the device and subsystem.
 */
#include "Sound/ZKOpenAL/Host/ALCdevice_sdl.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "Host/Audio/HostAudio.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Sound/ZKOpenAL/ALu.h"

namespace zkal {

namespace {
std::vector<std::string> g_devices;
const char kSuffix[] = " via SDL";

void NoDevices() {
    dbg_csol->Output("No audio output devices found.  Will fallback to use dummy output.\n");
    alSetError(AL_INVALID_VALUE);
}
}  // namespace

const std::vector<std::string>& ALCdevice_sdl::DeviceList() { return g_devices; }

ALCdevice_sdl::~ALCdevice_sdl() {
    thread.RequestStop();
    thread.Join();
    ClosePlayback();
}

void ALCdevice_sdl::OpenPlayback(const char* name) {
    // The list is made afresh on every open, so a restart does not pile up copies of it.
    g_devices.clear();
    if (!HostAudio_Start()) {
        NoDevices();
        return;
    }
    m_started = true;
    int count = HostAudio_PlaybackDeviceCount();
    for (int i = 0; i < count; ++i) {
        const char* n = HostAudio_PlaybackDeviceName(i);
        g_devices.push_back(std::string(n ? n : "") + kSuffix);
    }
    if (g_devices.empty()) {
        NoDevices();
        return;
    }
    const std::string* entry = nullptr;
    for (const std::string& d : g_devices)
        if (name && d == name) entry = &d;
    if (!entry) {
        dbg_csol->Output("Unable to find output device \"%s\" defaulting to \"%s\"\n", name ? name : "",
                         g_devices[0].c_str());
        entry = &g_devices[0];
    }
    // sizeof kSuffix counts the terminator, so 1 is taken off to get the 8 suffix characters, and
    // "Speakers via SDL" becomes "Speakers".
    std::string sdlName = entry->substr(0, entry->size() - (sizeof kSuffix - 1));
    m_device = HostAudio_Open(sdlName.c_str(), frequency, 2);
    if (!m_device) {
        dbg_csol->Output("Unable to open audio device \"%s\": %s\n", sdlName.c_str(), HostAudio_Error());
        alSetError(AL_INVALID_VALUE);
    }
}

void ALCdevice_sdl::ClosePlayback() {
    HostAudio_Close(m_device);
    m_device = 0;
    // The subsystem is stopped only if this object started it, so a failed start is never paired
    // with a stop.
    if (m_started) HostAudio_Stop();
    m_started = false;
}

void ALCdevice_sdl::StartPlayback() {
    if (!m_device) return;
    if (!thread.Start(ThreadMain, this, Thread::TimeCritical)) {
        alSetError(AL_INVALID_VALUE);
        return;
    }
    HostAudio_Resume(m_device);
}

void ALCdevice_sdl::StopPlayback() {
    // Stop flag, join, and only then may the SDL device go.
    thread.RequestStop();
    thread.Join();
}

int ALCdevice_sdl::ThreadMain(Thread* self) {
    ALCdevice_sdl* d = static_cast<ALCdevice_sdl*>(self->Data());
    int channels, bytes;
    alFormatInfo(d->format, &channels, &bytes);
    const uint32_t frameSize = static_cast<uint32_t>(channels * bytes);
    // For example, 2 channels of 2 bytes and 1600-frame updates give frameSize 4, updateBytes 6400
    // and, with 4 updates, ringBytes 25600.
    const uint32_t updateBytes = static_cast<uint32_t>(d->updateSize) * frameSize;
    const uint32_t ringBytes = updateBytes * static_cast<uint32_t>(d->updateCount);
    uint8_t* block = static_cast<uint8_t*>(MemoryManager::Alloc(ringBytes, __FILE__, __LINE__, true));
    while (!self->StopRequested()) {
        uint32_t queued = HostAudio_QueuedBytes(d->m_device);
        d->lastQueued.store(queued, std::memory_order_relaxed);
        // A queue reported larger than the ring clamps to 0 free bytes instead of wrapping. With
        // 10000 bytes queued, free is 15600 and blocks is 2.
        uint32_t free = ringBytes > queued ? ringBytes - queued : 0;
        uint32_t blocks = free / updateBytes;
        if (blocks == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Zeroing first means that, without a current context, silence is queued and the host
        // keeps being fed.
        std::memset(block, 0, blocks * updateBytes);
        if (ALCcontext_rec* c = CurrentContext()) {
            // Nothing may change a source between its mix and its advance.
            MutexLock lock(c->lock);
            for (uint32_t i = 0; i < blocks; ++i) {
                ALu_MixSources(d, block + i * updateBytes, d->updateSize);
                ALu_AdvanceSources(d, d->updateSize);
            }
        }
        HostAudio_Queue(d->m_device, block, blocks * updateBytes);
    }
    MemoryManager::Free(block);
    return 0;
}

}  // namespace zkal
