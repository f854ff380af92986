#pragma once
// Runs the built runner program as its own process, in a chosen working folder and environment,
// and collects its exit status and what it wrote.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

struct ProcessResult {
    bool exited = false;  // ended by exit (not by a signal)
    int code = -1;        // the exit code when it exited
    std::string out, err;
};

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `env` entries are set in the child (a null value unsets the variable).
inline ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& cwd,
                                const std::vector<std::pair<std::string, const char*>>& env = {}) {
    const std::filesystem::path out = cwd / ".stdout", err = cwd / ".stderr";
    // The program's path is the caller's, not the child's working folder's.
    const std::string path = program.find('/') == std::string::npos ? program : std::filesystem::absolute(program).string();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : env) {
            if (value) setenv(name.c_str(), value, 1);
            else unsetenv(name.c_str());
        }
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0) _exit(126);
        dup2(o, STDOUT_FILENO);
        dup2(e, STDERR_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    ProcessResult r;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.exited = WIFEXITED(status);
    r.code = r.exited ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return r;
}

// Writes the game into a fresh temporary folder as "fixture.win" and runs it headless there, bounded
// by `frames`, with its own save area ("xdg" in the folder) and no display; the debug output goes to
// `*log` and the folder is removed. `prepare` runs before the run and `inspect` after it, each given
// the folder.
using FixtureFolderHook = std::function<void(const std::filesystem::path& folder)>;
inline ProcessResult RunFixtureGame(const std::string& runner, const char* folder, const std::vector<uint8_t>& game,
                                    int frames, std::string* log, const FixtureFolderHook& prepare = {},
                                    const FixtureFolderHook& inspect = {}) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / folder;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fixture.win", std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()), static_cast<std::streamsize>(game.size()));
    const std::string xdg = (dir / "xdg").string();
    if (prepare) prepare(dir);
    ProcessResult r = RunProgram(runner,
                                 {"-headless", "-frames", std::to_string(frames), "-debugoutput", "log.txt", "-game", "fixture.win"},
                                 dir, {{"XDG_DATA_HOME", xdg.c_str()}, {"SDL_VIDEODRIVER", "no_such_driver"}});
    *log = ReadText(dir / "log.txt");
    if (inspect) inspect(dir);
    std::filesystem::remove_all(dir);
    return r;
}
