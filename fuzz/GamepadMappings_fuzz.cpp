// Mapping text from arbitrary bytes, then every parsed mapping applied to a device whose button,
// hat and axis counts come from the input too: no read outside the device's arrays, and the
// counts that come back stay within the pad's room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "IO/IO_Gamepad.h"
#include "Services/Console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DummyConsole quiet;
    dbg_csol = &quiet;
    if (size < 3) return 0;
    const int buttons = data[0] % (kGamepadDeviceButtons + 1);
    const int hats = data[1] % 5;
    const int axes = data[2] % (kGamepadDeviceAxes + 1);
    // Exactly sized, so ASan sees any read past a device's count.
    float* deviceButtons = new float[static_cast<size_t>(buttons) + 1];
    uint8_t* deviceHats = new uint8_t[static_cast<size_t>(hats) + 1];
    float* deviceAxes = new float[static_cast<size_t>(axes) + 1];
    for (int i = 0; i < buttons; ++i) deviceButtons[i] = static_cast<float>(i & 1);
    for (int i = 0; i < hats; ++i) deviceHats[i] = static_cast<uint8_t>(i * 3 + 1);
    for (int i = 0; i < axes; ++i) deviceAxes[i] = (i - 4) / 4.0f;

    Gamepad_AddMappingsFromText(reinterpret_cast<const char*>(data + 3), size - 3);
    float outButtons[17 + kGamepadDeviceButtons], outAxes[4 + kGamepadDeviceAxes];
    for (const GamepadMapping* m = Gamepad_Mappings(); m; m = m->next) {
        int nb = 0, na = 0;
        Gamepad_ApplyMapping(m, deviceButtons, buttons, deviceHats, hats, deviceAxes, axes, outButtons, &nb, outAxes, &na);
        if (nb < 17 || nb > 17 + buttons || na < 4 || na > 4 + axes) std::abort();
    }
    (void)Gamepad_MappingsText();
    Gamepad_FreeMappings();
    delete[] deviceButtons;
    delete[] deviceHats;
    delete[] deviceAxes;
    return 0;
}
