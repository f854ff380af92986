#pragma once
// The loopback HTTP server of http_test_server.py, started for a test or a benchmark: it prints its
// port, serves on 127.0.0.1 and ends when its input closes (or after its request count or 30 s).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern char** environ;

class LoopbackServer {
public:
    // script: the server's path; limit: the requests it answers before it ends (0: its default).
    explicit LoopbackServer(const char* script, int limit = 0) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = script, count = std::to_string(limit > 0 ? limit : 1000);
        char python[] = "python3";
        char* argv[] = {python, path.data(), count.data(), nullptr};
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        FILE* f = fdopen(out[0], "r");
        if (f && std::fscanf(f, "%d", &m_port) != 1) m_port = 0;
        if (f) std::fclose(f);
    }
    ~LoopbackServer() {
        if (m_input >= 0) close(m_input);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};
