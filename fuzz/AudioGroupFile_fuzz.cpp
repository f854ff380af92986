// Arbitrary bytes as an audio group file: the header and every AUDO entry are checked, and a sound of
// the group then reads all of the data its entry claims.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Services/Console.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"

namespace {

// A SOND chunk of one WAV sound whose audio file is entry `file` of its group's AUDO.
std::vector<uint8_t> OneSound(uint32_t file) {
    std::vector<uint8_t> b(4 + 4 + 36, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    put(0, 1);
    put(4, 8);
    put(8 + 4, 101);
    const float volume = 1.0f;
    std::memcpy(&b[8 + 20], &volume, 4);
    put(8 + 32, file);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so any read past its end is caught.
    std::vector<uint8_t> image(data, data + size);
    // The loading steps write their lines to the debug console; they go nowhere kept here.
    static TErrStreamConsole quiet;
    tagIConsole* saved = dbg_csol;
    if (!saved) dbg_csol = &quiet;
    const std::vector<uint8_t> sond = OneSound(size > 0 ? data[0] % 4 : 0);
    DataView sv{sond.data(), sond.size(), nullptr};
    if (!Audio_Load(sv, 0, sond.size())) {
        dbg_csol = saved;
        return 0;
    }
    size_t payload = 0, length = 0;
    const DataView view{image.empty() ? nullptr : image.data(), image.size(), nullptr};
    if (AudioGroup_CheckFile(image.data(), image.size(), &payload, &length) &&
        Audio_WAVsForGroup(view, payload, length, 0)) {
        const AudioSound* s = Audio_GetSound(0);
        unsigned sum = 0;
        if (s && s->data)
            for (uint32_t i = 0; i < s->DataSize(); ++i) sum += s->DataBytes()[i];
        volatile unsigned sink = sum;
        (void)sink;
    }
    Audio_Shutdown();
    dbg_csol = saved;
    return 0;
}
