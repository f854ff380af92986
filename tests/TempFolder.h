#pragma once
// A fresh folder under the test run's temporary folder ($TEST_TMPDIR, else /tmp), removed with
// everything in it at the end of its scope (links removed, never followed).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Host/Files/HostFiles.h"

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TEST_TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zk-files-XXXXXX";
        char* made = mkdtemp(pattern.data());
        // Without its folder a test would write beneath the root of the file system ("" + "/game"):
        // stop the program instead, saying why.
        if (!made) {
            std::perror(("TempFolder: cannot make " + pattern).c_str());
            std::abort();
        }
        m_path = made;
    }
    ~TempFolder() {
        if (m_path.empty()) return;
        const size_t cut = m_path.rfind('/');
        const int parent = HostFiles_OpenRoot(m_path.substr(0, cut).c_str());
        HostFiles_DeleteTree(parent, m_path.substr(cut + 1).c_str());
        HostFiles_Close(parent);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& rest) const { return m_path + "/" + rest; }

    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

private:
    std::string m_path;
};
