// libFuzzer target: any bytes as a zip archive unpacked into the save area as zip_unzip unpacks it:
// the entries are listed, their names checked and each one that may be written inflated into its
// file, under a small inflation limit. The save area is a folder of this process's own beneath the
// temporary folder, emptied after each input and removed at exit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "FuzzStartUp.h"
#include "IO/IO_FileSystem.h"
#include "IO/IO_LoadSave.h"
#include "Services/Paths.h"
#include "Support/Support_Stream.h"

namespace {

// Made once and never destroyed, so the removal at exit still has it.
const std::string& SaveArea() {
    static const std::string* path = [] {
        std::error_code error;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path(error) / ("zk_fuzz_zip_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder, error);
        return new std::string(folder.string() + "/");
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*path, ignored);
        }) == 0;
    }();
    (void)removedAtExit;
    return *path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp startUp;
    const std::string& save = SaveArea();
    {
        std::ofstream archive(save + "input.zip", std::ios::binary | std::ios::trunc);
        archive.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Runner_SetSavePrePend(save.c_str());
    const uint64_t limit = CStream_GetInflateLimit();
    CStream_SetInflateLimit(1u << 20);
    Run_Unzip("input.zip", "out");
    CStream_SetInflateLimit(limit);
    LoadSave_Release();
    Runner_SetSavePrePend(nullptr);
    std::error_code error;
    std::filesystem::remove_all(save + "out", error);
    std::filesystem::remove(save + "input.zip", error);
    return 0;
}
