/*
 * Answers small platform queries from the POSIX environment and the working folder; the texts it
 * returns are ZKStrDup copies, except the temporary folder.
 */
#include "Support/Support_Platform.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "Code/Code_StringHelpers.h"

char* Platform_GetEnvironmentVariable(const char* name) {
    if (!name || !*name) return nullptr;
    return ZKStrDup(std::getenv(name));
}

bool Vertex_NeedsByteSwap() { return false; }

void Platform_RegisterConstants() {}

char* Platform_GetWorkingDirectory() {
    char folder[PATH_MAX];
    // A folder path longer than PATH_MAX makes getcwd fail, which gives null.
    return getcwd(folder, sizeof folder) ? ZKStrDup(folder) : nullptr;
}

const char* Platform_GetTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
