// The game's file library: text files by handle, existence and a file search, all by names relative
// to the game. Reads look in the save area first, then in the game's folder; writes go to the save
// area only and replace the file atomically when it is closed, so a crash or a full disk leaves the
// old file whole. The two folders come from the runner that loaded the library. A name whose last
// part differs only in letter case from a stored file's finds that file, so a level saved or opened
// under another case is the same level. Write-line and close answer 0, or -1 on failure.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Host/Files/HostFiles.h"

// Exported by the runner (weak: a program without them makes every call fail instead of the load).
extern "C" const char* zk_runner_save_folder() __attribute__((weak));
extern "C" const char* zk_runner_game_folder() __attribute__((weak));
extern "C" size_t zk_runner_text_upper(const char* text, char* out, size_t size) __attribute__((weak));

#define NSFS_API extern "C" __attribute__((visibility("default")))

// Every name is opened beneath the save area's or the game folder's handle: reads follow a link only
// while it stays inside that folder, writes and the folders they make never go through one.
namespace {

struct OpenFile {
    FILE* file = nullptr;
    bool writing = false;
    bool failed = false;
    bool started = false;   // a line has been read (a byte-order mark is skipped only before the first)
    HostFilesReplacement replacement;   // the text being written and the file it replaces at close
};

std::vector<OpenFile> g_files;
std::string g_line;
std::vector<std::string> g_found;
size_t g_foundNext = 0;
std::vector<std::string> g_swept;   // save area and folder, for those cleared of stale new files this run

// A save that died between writing its new file and the rename leaves that hidden file behind; the
// first search of a folder in a run removes such leftovers (a minute old at least, so another
// process's save in progress is left alone).
constexpr long kStaleSeconds = 60;
std::string g_foundName;

// One of the runner's folders, opened for the call; -1 when the runner names none or it is missing.
struct Root {
    int fd = -1;
    explicit Root(const char* (*query)()) {
        const char* f = query ? query() : nullptr;
        if (f && *f) fd = HostFiles_OpenRoot(f);
    }
    ~Root() { HostFiles_Close(fd); }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
};

// A name relative to the folders: '\' reads as '/', empty and "." parts are dropped; absolute names
// and ".." parts are refused.
bool Relative(const char* name, std::string* out) {
    if (!name || !*name) return false;
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    if (s[0] == '/') return false;
    out->clear();
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find('/', start);
        if (end == std::string::npos) end = s.size();
        const std::string part = s.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") *out += (out->empty() ? "" : "/") + part;
        start = end + 1;
    }
    return !out->empty();
}

// rel is a regular file beneath the root (links followed while they stay inside).
bool IsRegular(int root, const std::string& rel) {
    const int fd = HostFiles_OpenBeneath(root, rel.c_str(), O_PATH, 0, true);
    if (fd < 0) return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

// A listing of the folder dir ("" or ending in '/') beneath the root; null when it does not open.
DIR* OpenListing(int root, const std::string& dir) {
    const int fd = dir.empty() ? openat(root, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                               : HostFiles_OpenBeneath(root, dir.substr(0, dir.size() - 1).c_str(), O_RDONLY | O_DIRECTORY, 0, true);
    DIR* d = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!d && fd >= 0) close(fd);
    return d;
}

// The runner's upper-case mapping (string_upper's); false without a runner to ask.
bool Upper(const std::string& text, std::string* out) {
    if (!zk_runner_text_upper) return false;
    const size_t n = zk_runner_text_upper(text.c_str(), nullptr, 0);
    out->assign(n + 1, '\0');
    zk_runner_text_upper(text.c_str(), out->data(), n + 1);
    out->resize(n);
    return true;
}

// The stored name for `rel` beneath root: rel itself when that file exists, else the file of rel's
// folder whose last part matches rel's under the upper-case mapping (the first in byte order when
// several do); "" when none.
std::string Stored(int root, const std::string& rel) {
    if (root < 0) return std::string();
    if (IsRegular(root, rel)) return rel;
    const size_t slash = rel.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
    std::string wanted, upper;
    if (!Upper(rel.substr(dir.size()), &wanted)) return std::string();
    std::string best;
    DIR* d = OpenListing(root, dir);
    if (!d) return std::string();
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if ((best.empty() || name < best) && Upper(name, &upper) && upper == wanted && IsRegular(root, dir + name))
            best = name;
    }
    closedir(d);
    return best.empty() ? std::string() : dir + best;
}

// The file a name is read from, open: the save area's copy, else the game folder's; null when neither.
FILE* OpenForReading(const std::string& name) {
    for (const auto query : {zk_runner_save_folder, zk_runner_game_folder}) {
        Root root(query);
        const std::string stored = Stored(root.fd, name);
        if (stored.empty()) continue;
        const int fd = HostFiles_OpenBeneath(root.fd, stored.c_str(), O_RDONLY | O_NONBLOCK, 0, true);
        FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        if (!file && fd >= 0) close(fd);
        return file;
    }
    return nullptr;
}

// The name a write replaces: the save area's file of that name, else the spelling the game folder
// keeps it under (the save area's copy then shadows it), else the name as given.
std::string WriteName(int save, const std::string& rel) {
    std::string stored = Stored(save, rel);
    if (stored.empty()) stored = Stored(Root(zk_runner_game_folder).fd, rel);
    return stored.empty() ? rel : stored;
}

// The save area itself is made on first use (links in its own path are the user's to set).
void MakeFolder(const std::string& folder) {
    for (size_t p = folder.find('/', 1); p != std::string::npos; p = folder.find('/', p + 1)) {
        mkdir(folder.substr(0, p).c_str(), 0777);
    }
    mkdir(folder.c_str(), 0777);
}

int NewHandle(OpenFile f) {
    for (size_t i = 0; i < g_files.size(); ++i) {
        if (!g_files[i].file) {
            g_files[i] = f;
            return static_cast<int>(i) + 1;
        }
    }
    g_files.push_back(f);
    return static_cast<int>(g_files.size());
}

// The open file of a handle; null for anything else (a forged number does nothing).
OpenFile* Find(double handle) {
    if (!(handle >= 1 && handle <= static_cast<double>(g_files.size()))) return nullptr;
    OpenFile& f = g_files[static_cast<size_t>(handle) - 1];
    return f.file ? &f : nullptr;
}

void ListInto(int root, const std::string& folder, const std::string& pattern, std::vector<std::string>* out) {
    DIR* d = root >= 0 ? OpenListing(root, folder) : nullptr;
    if (!d) return;
    while (dirent* e = readdir(d)) {
        if (fnmatch(pattern.c_str(), e->d_name, 0) == 0 && IsRegular(root, folder + e->d_name)) out->push_back(e->d_name);
    }
    closedir(d);
}

const char* NextFound() {
    g_foundName = g_foundNext < g_found.size() ? g_found[g_foundNext++] : std::string();
    return g_foundName.c_str();
}

}  // namespace

NSFS_API double file_text_open_write_ns(const char* name, double) {
    std::string rel;
    const char* folder = zk_runner_save_folder ? zk_runner_save_folder() : nullptr;
    if (!folder || !*folder || !Relative(name, &rel)) return -1;
    MakeFolder(folder);
    Root save(zk_runner_save_folder);
    if (save.fd < 0) return -1;
    const std::string target = WriteName(save.fd, rel);
    // The folders are made beneath the save area, and the name must be free or a file: a write that
    // cannot be kept is refused here rather than lost at the close.
    const size_t cut = target.rfind('/');
    if (cut != std::string::npos && !HostFiles_CreateFolders(save.fd, target.substr(0, cut).c_str())) return -1;
    const int there = HostFiles_OpenBeneath(save.fd, target.c_str(), O_PATH, 0, false);
    if (there < 0 && errno != ENOENT) return -1;
    if (there >= 0) {
        struct stat st;
        const bool regular = fstat(there, &st) == 0 && S_ISREG(st.st_mode);
        close(there);
        if (!regular) return -1;
    }
    OpenFile f;
    f.writing = true;
    if (!HostFiles_BeginReplace(save.fd, target.c_str(), &f.replacement)) return -1;
    f.file = fdopen(f.replacement.fd, "wb");
    if (!f.file) {
        HostFiles_AbandonReplace(&f.replacement);
        return -1;
    }
    f.replacement.fd = -1;   // the stream owns it now
    return NewHandle(f);
}

NSFS_API double file_text_write_line_ns(double handle, const char* text) {
    OpenFile* f = Find(handle);
    if (!f || !f->writing) return -1;
    if (text && std::fputs(text, f->file) == EOF) f->failed = true;
    if (std::fputc('\n', f->file) == EOF) f->failed = true;
    return f->failed ? -1 : 0;
}

NSFS_API double file_text_open_read_ns(const char* name, double) {
    std::string rel;
    if (!Relative(name, &rel)) return -1;
    OpenFile f;
    f.file = OpenForReading(rel);
    if (!f.file) return -1;
    return NewHandle(f);
}

NSFS_API const char* file_text_read_line_ns(double handle) {
    g_line.clear();
    OpenFile* f = Find(handle);
    if (!f || f->writing) return g_line.c_str();
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t n = getline(&buffer, &capacity, f->file);
    if (n > 0) {
        if (buffer[n - 1] == '\n') --n;
        if (n > 0 && buffer[n - 1] == '\r') --n;
        // Editors that write UTF-8 may put a byte-order mark first; it is no part of the text.
        const ssize_t skip = !f->started && n >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        g_line.assign(buffer + skip, static_cast<size_t>(n - skip));
    }
    f->started = true;
    std::free(buffer);
    return g_line.c_str();
}

NSFS_API double file_text_close_ns(double handle) {
    OpenFile* f = Find(handle);
    if (!f) return -1;
    bool ok = true;
    if (f->writing) {
        // The new text replaces the old file only once it is wholly written, so a game that stops
        // while saving keeps the old level. No fsync: ext4 and btrfs already write a file's data before
        // a rename that replaces another, and a forced flush costs a level save more than the write.
        ok = !f->failed && std::fflush(f->file) == 0;
        ok = std::fclose(f->file) == 0 && ok;
        if (ok) ok = HostFiles_CommitReplace(&f->replacement, false);
        else HostFiles_AbandonReplace(&f->replacement);
    } else {
        std::fclose(f->file);
    }
    *f = OpenFile();
    return ok ? 0 : -1;
}

NSFS_API double file_exists_ns(const char* name) {
    std::string rel;
    if (!Relative(name, &rel)) return 0;
    for (const auto query : {zk_runner_save_folder, zk_runner_game_folder})
        if (!Stored(Root(query).fd, rel).empty()) return 1;
    return 0;
}

NSFS_API const char* file_find_first_ns(const char* mask) {
    g_found.clear();
    g_foundNext = 0;
    std::string rel;
    if (Relative(mask, &rel)) {
        size_t slash = rel.rfind('/');
        std::string folder = slash == std::string::npos ? std::string() : rel.substr(0, slash + 1);
        std::string pattern = rel.substr(slash == std::string::npos ? 0 : slash + 1);
        Root save(zk_runner_save_folder);
        const std::string key = std::string(zk_runner_save_folder ? zk_runner_save_folder() : "") + '\n' + folder;
        if (save.fd >= 0 && std::find(g_swept.begin(), g_swept.end(), key) == g_swept.end()) {
            HostFiles_RemoveStaleReplacements(save.fd, folder.empty() ? "" : folder.substr(0, folder.size() - 1).c_str(),
                                              kStaleSeconds);
            g_swept.push_back(key);
        }
        for (const auto query : {zk_runner_save_folder, zk_runner_game_folder}) ListInto(Root(query).fd, folder, pattern, &g_found);
        std::sort(g_found.begin(), g_found.end());
        g_found.erase(std::unique(g_found.begin(), g_found.end()), g_found.end());
    }
    return NextFound();
}

NSFS_API const char* file_find_next_ns() { return NextFound(); }
