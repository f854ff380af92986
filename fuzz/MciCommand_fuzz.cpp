// Arbitrary text as a media-control command to the default host, answered into a small buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "SteppedContext.h"
#include "Sound/Host/Sound_MciHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSteppedContext ctx;
    const std::string command(reinterpret_cast<const char*>(data), size);
    char answer[20];
    Mci_SendString(command.c_str(), answer, sizeof answer);
    Mci_SendString(command.c_str(), nullptr, 0);
    Mci_ReleaseDefaultHost();
    return 0;
}
