// Arbitrary bytes as game data holding a legacy SOND chunk and an AUDO chunk: the first two 32-bit
// words give the chunks' payload offsets and lengths are what follows; the sounds are then prepared
// on the stepped device, every slot given back with the hardware.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Code/Code_DataView.h"
#include "Services/Console.h"
#include "Sound/Sound_Main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16) return 0;
    std::vector<uint8_t> block(data, data + size);
    uint32_t so, sl, ao, al;
    std::memcpy(&so, data, 4);
    std::memcpy(&sl, data + 4, 4);
    std::memcpy(&ao, data + 8, 4);
    std::memcpy(&al, data + 12, 4);
    DataView v{block.data(), block.size(), nullptr};
    setenv("ZK_AUDIO_STEPPED", "1", 1);
    if (Sound_Init(v, so, sl) && Wave_Init(v, ao, al)) {
        Sound_InitHardware();
        Sound_Prepare();
        Sound_ShutdownHardware();
    }
    Sound_FreeAll();
    return 0;
}
