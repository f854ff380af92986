// libFuzzer target: the virtual buttons of an options file of arbitrary text. Whatever the text, the
// table holds at most its 128 slots, each with a key of one byte and its own index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IO/IO_Main.h"
#include "IO/IO_VirtualButtons.h"
#include "Support/Support_Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.OpenFromText(text.c_str());
    IO_ResetVirtualButtons();
    IO_InitVirtualButtons(&ini);
    for (int i = 0; i < kIOVirtualButtonSlots; ++i) {
        const VirtualButton& b = *IO_VirtualButton(i);
        if (b.flags == 0) continue;
        if (b.flags != IO_VB_IN_USE || b.index != i || b.key < 0 || b.key > 255 || b.button < 0 || b.button > 255)
            std::abort();
    }
    return 0;
}
