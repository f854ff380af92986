#include "IO/IO_Process.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Host/Process/HostProcess.h"
#include "Services/LoadSave.h"
#include "Services/Process.h"

bool Process_Run(const char* program, const char* arguments, const char* folder, bool wait) {
    if (program == nullptr || *program == '\0') return false;
    std::vector<std::string> argv{program};
    for (std::string& word : HostProcess_SplitWords(arguments)) argv.push_back(std::move(word));
    const int pid = HostProcess_Start(argv, folder);
    if (pid < 0) return false;
    while (wait && !HostProcess_Ended(pid)) {
        Platform_ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool Shell_Open(const char* file, const char*, const char* folder) {
    if (file == nullptr || *file == '\0') return false;
    // A file of the save area or the game folder opens by its full path; anything else (a URL, a
    // program the desktop knows) goes to the opener as it stands, one argument, never a command text.
    char path[4096];
    const bool found = (LoadSave_SaveFileExists(file) && LoadSave_ResolveSavePath(path, sizeof path, file)) ||
                       (LoadSave_BundleFileExists(file) && LoadSave_ResolveBundlePath(path, sizeof path, file));
    return HostProcess_Start({"xdg-open", found ? path : file}, folder) >= 0;
}
