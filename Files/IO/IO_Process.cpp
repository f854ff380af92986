#include "IO/IO_Process.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Host/Process/HostProcess.h"
#include "IO/IO_LoadSave.h"
#include "Runner/Runner_Main.h"

namespace {
std::vector<std::string> g_allowed;
}

void Process_SetAllowedPrograms(const char* names) {
    g_allowed.clear();
    std::string word;
    for (const char* p = names ? names : "";; ++p) {
        if (*p == '\0' || *p == ',' || *p == ' ' || *p == '\t') {
            if (!word.empty()) g_allowed.push_back(word);
            word.clear();
            if (*p == '\0') break;
        } else {
            word += *p;
        }
    }
}

bool Process_IsAllowed(const char* program) {
    if (program == nullptr || *program == '\0') return false;
    for (const std::string& name : g_allowed)
        if (name == program) return true;
    return false;
}

bool Process_Run(const char* program, const char* arguments, const char* folder, bool wait) {
    if (!Process_IsAllowed(program)) return false;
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
    if (file == nullptr || !Process_IsAllowed("xdg-open")) return false;
    char path[4096];
    const bool found = (LoadSave_SaveFileExists(file) && LoadSave_ResolveSavePath(path, sizeof path, file)) ||
                       (LoadSave_BundleFileExists(file) && LoadSave_ResolveBundlePath(path, sizeof path, file));
    if (!found) return false;
    return HostProcess_Start({"xdg-open", path}, folder) >= 0;
}
