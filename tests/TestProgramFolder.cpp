// Linked into every test program: the paths the build gives the tests are relative to the folder
// that holds the program, so that no build tree's own absolute path is compiled into a test and
// every tree's builds share the compiler cache. ctest already runs each program there; a program
// started from elsewhere moves there before its tests run.
#include <filesystem>
#include <system_error>

namespace {
const bool g_inProgramFolder = [] {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) std::filesystem::current_path(program.parent_path(), ec);
    return !ec;
}();
}  // namespace
