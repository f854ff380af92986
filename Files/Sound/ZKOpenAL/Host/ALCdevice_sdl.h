#pragma once
// The output device over the host's SDL audio layer: our own mixing thread keeps up to four blocks
// of 1600 frames queued with SDL, which converts them for the sound card.
#include <string>
#include <vector>

#include "Sound/ZKOpenAL/ALInternal.h"

namespace zkal {

class ALCdevice_sdl : public ALCdevice_struct {
public:
    ALCdevice_sdl() { updateCount = 4; }
    ~ALCdevice_sdl() override;
    void OpenPlayback(const char* name) override;
    void ClosePlayback() override;
    void StartPlayback() override;
    void StopPlayback() override;

    // The playback devices found at the last open, each "<SDL name> via SDL".
    static const std::vector<std::string>& DeviceList();
    // Bytes SDL held queued at the thread's last look (tests watch it).
    std::atomic<uint32_t> lastQueued{0};

private:
    static int ThreadMain(Thread* self);
    uint32_t m_device = 0;
    bool m_started = false;  // the SDL audio subsystem is up
};

}  // namespace zkal
