#include "Runner/Runner_MoveAtFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr size_t kNameSize = 2048;  // a name and its terminator

// The parts of an '@' name; false when the name is refused.
bool SplitName(const char* name, std::vector<std::string>* parts) {
    const size_t n = std::strlen(name);
    if (n == 0 || n >= kNameSize || name[0] == '@' || std::strchr(name, '/') != nullptr) return false;
    if (std::strchr(name, '@') == nullptr) return false;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && name[i] != '@') continue;
        std::string part(name + start, i - start);
        if (part.empty() || part == "." || part == "..") return false;
        parts->push_back(std::move(part));
        start = i + 1;
    }
    return parts->size() >= 2;
}

// Moves without replacing: a rename that refuses an existing target, or, where the file system
// cannot do that, a link (which refuses one too) followed by removing the old name.
bool MoveNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (linkat(fromDir, from, toDir, to, 0) != 0) return false;
    unlinkat(fromDir, from, 0);
    return true;
}

bool IsCandidate(int dir, const char* name) {
    if (name[0] == '.') return false;  // hidden
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0;
}
}  // namespace

bool Runner_MoveAtFile(const char* name) {
    std::vector<std::string> parts;
    if (name == nullptr || !SplitName(name, &parts)) return false;
    const int work = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (work < 0) return false;
    struct stat st;
    bool moved = false;
    if (fstatat(work, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        // Each '@' makes the folder spelled so far, entered without following links.
        int dir = dup(work);
        bool ok = dir >= 0;
        for (size_t i = 0; ok && i + 1 < parts.size(); ++i) {
            const char* part = parts[i].c_str();
            if (mkdirat(dir, part, 0777) != 0 && errno != EEXIST) ok = false;
            int next = ok ? openat(dir, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            close(dir);
            dir = next;
            ok = dir >= 0;
        }
        if (ok) moved = MoveNoReplace(work, name, dir, parts.back().c_str());
        if (dir >= 0) close(dir);
    }
    close(work);
    return moved;
}

void Runner_MoveAtFiles() {
    DIR* d = opendir(".");
    if (d == nullptr) return;
    // The names are taken first: moving while listing could show an entry twice or skip one.
    std::vector<std::string> names;
    const int dir = dirfd(d);
    while (const dirent* e = readdir(d))
        if (std::strchr(e->d_name, '@') != nullptr && IsCandidate(dir, e->d_name)) names.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) Runner_MoveAtFile(n.c_str());
}
