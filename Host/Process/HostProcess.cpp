/*
 * Splits a command text into argument words and starts programs from an argument vector with
 * posix_spawnp, so no shell ever reads the text. A recorder can be set for the whole file; while
 * it is set, HostProcess_Start only hands it the vector. HostProcess_Ended polls a started process
 * without blocking and reaps it once it has ended.
 */
#include "Host/Process/HostProcess.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
HostProcessRecorder g_recorder = nullptr;
}

std::vector<std::string> HostProcess_SplitWords(const char* text) {
    std::vector<std::string> words;
    if (text == nullptr) return words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        // Inside quotes, a backslash escapes only a quote or a backslash; any other backslash
        // stays, so "a\b" gives a\b.
        if (quoted && c == '\\' && (p[1] == '"' || p[1] == '\\')) {
            word += *++p;
        } else if (c == '"') {
            // A quote starts a word even when nothing follows it, so "" yields one empty word.
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

int HostProcess_Start(const std::vector<std::string>& argv, const char* folder) {
    if (argv.empty() || argv[0].empty()) return -1;
    if (g_recorder) {
        g_recorder(argv);
        return 0;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder && *folder) posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno; the pointers in args stay
    // valid because argv outlives the call.
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? static_cast<int>(pid) : -1;
}

bool HostProcess_Ended(int pid) {
    if (pid <= 0) return true;
    int status = 0;
    const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
    // waitpid answers 0 while the child runs, its pid once the child is reaped, and -1 for a pid
    // that is not a child.
    return r != 0;   // ended, or not ours to wait for
}

void HostProcess_SetRecorder(HostProcessRecorder recorder) { g_recorder = recorder; }

bool HostProcess_HasRecorder() { return g_recorder != nullptr; }
