#pragma once
// A Python peer on the loopback interface, started for a test or a benchmark: it prints its port on
// its first line, takes commands on its input, answers on its output, and ends when its input
// closes (or after its own time limit). Every peer script follows that contract.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

class LoopbackPeer {
public:
    // script: the peer's path; args: its arguments after the script.
    LoopbackPeer(const char* script, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words = {"python3", script};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
        // A loaded machine can take many seconds to start Python: wait as long as the peer would live,
        // or its late first line would be read as the answer to the first command.
        const std::string first = ReadLine(60000);
        m_port = first.empty() ? 0 : std::atoi(first.c_str());
    }
    ~LoopbackPeer() {
        if (m_input >= 0) close(m_input);
        if (m_output >= 0) close(m_output);
        if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    int Port() const { return m_port; }
    // Sends one command line.
    void Command(const std::string& line) {
        const std::string text = line + "\n";
        if (m_input >= 0 && write(m_input, text.data(), text.size()) < 0) return;
    }
    // The next line of its output without the line end ("" after the time limit).
    std::string ReadLine(int milliseconds = 5000) {
        std::string line;
        for (;;) {
            pollfd p{m_output, POLLIN, 0};
            if (m_output < 0 || poll(&p, 1, milliseconds) <= 0) return line;
            char c;
            if (read(m_output, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    // A whole line when one is complete within the time (kept across calls until then).
    bool TryReadLine(std::string* line, int milliseconds) {
        for (;;) {
            const size_t end = m_partial.find('\n');
            if (end != std::string::npos) {
                *line = m_partial.substr(0, end);
                m_partial.erase(0, end + 1);
                return true;
            }
            pollfd p{m_output, POLLIN, 0};
            if (m_output < 0 || poll(&p, 1, milliseconds) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0) return false;
            m_partial.append(buffer, static_cast<size_t>(n));
        }
    }
    // A command and its one-line answer.
    std::string Ask(const std::string& line, int milliseconds = 5000) {
        Command(line);
        return ReadLine(milliseconds);
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_port = 0;
    std::string m_partial;
};
