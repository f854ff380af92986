// libFuzzer target: the text-file readers (strings, numbers, whole lines, end tests) over arbitrary
// text opened from a string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "IO/IO_ScriptFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int file = FileText_OpenFromString(text.c_str());
    if (file < 0) return 0;
    for (int step = 0; step < 4096 && !FileText_Eof(file); ++step) {
        switch (step % 4) {
        case 0: FileText_ReadString(file); break;
        case 1: FileText_ReadReal(file); break;
        case 2: FileText_Eoln(file); break;
        default: FileText_ReadLn(file); break;
        }
    }
    FileText_Close(file);
    return 0;
}
