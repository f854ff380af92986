#pragma once
// The loopback HTTP server of http_test_server.py, started for a test or a benchmark: it prints its
// port, serves on 127.0.0.1 and ends when its input closes (or after its request count or 30 s).
#include <string>

#include "../../LoopbackPeer.h"

class LoopbackServer {
public:
    // script: the server's path; limit: the requests it answers before it ends (0: its default).
    explicit LoopbackServer(const char* script, int limit = 0)
        : m_peer(script, {std::to_string(limit > 0 ? limit : 1000)}) {}
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Port()) + path; }
    int Port() const { return m_peer.Port(); }

private:
    LoopbackPeer m_peer;
};
