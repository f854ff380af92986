// Linked into every test program: the paths the build gives the tests are relative to the folder
// that holds the program, so that no build tree's own absolute path is compiled into a test and
// every tree's builds share the compiler cache. ctest already runs each program there; a program
// started from elsewhere moves there before its tests run.
#include "ProgramFolder.h"

#include <filesystem>
#include <system_error>

namespace {
const std::filesystem::path& ProgramFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::current_path() : program.parent_path();
    }();
    return folder;
}

const bool g_inProgramFolder = [] {
    std::error_code ec;
    std::filesystem::current_path(ProgramFolder(), ec);
    return !ec;
}();
}  // namespace

// (an absolute path given stays itself: appending it replaces the folder)
std::string FromProgramFolder(const std::string& relative) {
    return (ProgramFolder() / relative).lexically_normal().string();
}
