/*
 * Confines file access to descriptors opened beneath a root folder. Every relative path is first
 * checked to be plain. It is then opened with openat2's beneath-resolution or, when that is
 * unavailable or refused, by walking folder by folder without following links. On top of this it
 * creates folder chains, renames, unlinks, deletes trees and reads whole files. Files are replaced
 * through a temporary sibling: BeginReplace, then writes, then CommitReplace or AbandonReplace.
 * Two process-wide settings, the writer hook and the forced walk, apply to every later call.
 */
#include "Host/Files/HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>

namespace {
// When set, this is called instead of write by every WriteAll, HostFiles_WriteAll included.
HostFilesWriteFn g_writer = nullptr;
// When true, openat2 is skipped and HostFiles_OpenBeneath always walks.
bool g_forceWalk = false;

// Closes a descriptor at the end of a scope.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Hands the descriptor to the caller, after which the destructor closes nothing.
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

// The part before the last '/' and the last component ("" and relative when there is none).
void Split(const std::string& relative, std::string* folder, std::string* name) {
    // "a/b/c" gives folder "a/b" and name "c"; "c" alone gives an empty folder.
    const size_t cut = relative.rfind('/');
    if (cut == std::string::npos) {
        folder->clear();
        *name = relative;
    } else {
        *folder = relative.substr(0, cut);
        *name = relative.substr(cut + 1);
    }
}

long OpenAt2(int root, const char* relative, int flags, mode_t mode, bool followLinks) {
#ifdef SYS_openat2
    open_how how{};
    // Without followLinks, O_NOFOLLOW also refuses a link as the final component.
    how.flags = static_cast<uint64_t>(flags) | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
    // openat2 rejects a nonzero mode unless the flags create a file, so the mode is passed only
    // with O_CREAT or O_TMPFILE.
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    // RESOLVE_BENEATH makes the kernel fail any resolution that would leave root, and
    // RESOLVE_NO_SYMLINKS then refuses every link along the way.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (followLinks ? 0 : RESOLVE_NO_SYMLINKS);
    return syscall(SYS_openat2, root, relative, &how, sizeof how);
#else
    (void)root, (void)relative, (void)flags, (void)mode, (void)followLinks;
    // ENOSYS makes HostFiles_OpenBeneath fall back to the walk.
    errno = ENOSYS;
    return -1;
#endif
}

// The folder of the open descriptor, as the kernel names it.
bool FdPath(int fd, std::string* out) {
    char link[64], buf[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, buf, sizeof buf - 1);
    // A result that fills the buffer may be cut short, so it is treated as failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return false;
    out->assign(buf, static_cast<size_t>(n));
    return true;
}

bool Inside(const std::string& path, const std::string& root) {
    if (root == "/") return true;
    // The separator check keeps siblings with longer names out: "/data2/x" is not inside "/data",
    // and the root's own path is not inside itself.
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// Without the kernel's beneath-resolution: every folder is opened without following a link. A
// followed open is checked after the fact: the file it reached must lie inside the root.
int OpenByWalk(int root, const char* relative, int flags, mode_t mode, bool followLinks) {
    if (followLinks) {
        // The path is resolved freely here. The check below compares the kernel's names for root
        // and file; when the file lies outside, Fd closes it and the call fails with EXDEV.
        Fd fd(openat(root, relative, flags | O_CLOEXEC, mode));
        if (fd.fd < 0) return -1;
        std::string rootPath, filePath;
        if (!FdPath(root, &rootPath) || !FdPath(fd.fd, &filePath) || !Inside(filePath, rootPath)) {
            errno = EXDEV;
            return -1;
        }
        return fd.release();
    }
    std::string folder, name;
    Split(relative, &folder, &name);
    // Root is duplicated so that replacing and closing dir never closes the caller's root.
    Fd dir(fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (dir.fd < 0) return -1;
    size_t i = 0;
    // i moves past each '/'. After the last component, j equals the folder's length and i passes
    // it, which ends the loop.
    while (!folder.empty() && i <= folder.size()) {
        size_t j = folder.find('/', i);
        if (j == std::string::npos) j = folder.size();
        const std::string part = folder.substr(i, j - i);
        Fd next(openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return -1;
        // After the swap, next holds the previous folder and closes it at the end of this pass,
        // while dir keeps the folder just opened.
        std::swap(dir.fd, next.fd);
        i = j + 1;
    }
    // The final component is also opened with O_NOFOLLOW, so a link there fails instead of being
    // followed; dir closes on return either way.
    return openat(dir.fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The folder holding relative's last component, opened beneath root without following links, and
// that component's name. The root itself for a single component.
int OpenParent(int root, const std::string& relative, std::string* name) {
    std::string folder;
    Split(relative, &folder, name);
    // A single component gets a duplicate of root, so the caller can close the result like any
    // other.
    if (folder.empty()) return fcntl(root, F_DUPFD_CLOEXEC, 0);
    return HostFiles_OpenBeneath(root, folder.c_str(), O_RDONLY | O_DIRECTORY, 0, false);
}

bool WriteAll(int fd, const uint8_t* p, size_t size) {
    while (size > 0) {
        const ssize_t n = g_writer ? g_writer(fd, p, size) : write(fd, p, size);
        // An interrupted write is retried and a partial one advances p. A zero-byte write counts
        // as failure, so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

int HostFiles_OpenRoot(const char* path) {
    // A null or empty path fails with ENOENT before open is tried.
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

void HostFiles_Close(int fd) {
    if (fd >= 0) close(fd);
}

bool HostFiles_IsPlainRelative(const char* relative) {
    if (!relative || !*relative || relative[0] == '/') return false;
    const char* p = relative;
    for (;;) {
        const char* end = std::strchr(p, '/');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // Empty components reject "a//b" and a trailing '/'. "." or ".." anywhere rejects paths
        // such as "a/../b"; an absolute path has already failed above.
        if (n == 0 || (n == 1 && p[0] == '.') || (n == 2 && p[0] == '.' && p[1] == '.')) return false;
        if (!end) return true;
        p = end + 1;
    }
}

int HostFiles_OpenBeneath(int root, const char* relative, int flags, mode_t mode, bool followLinks) {
    if (root < 0 || !HostFiles_IsPlainRelative(relative)) {
        errno = EINVAL;
        return -1;
    }
    if (!g_forceWalk) {
        const long fd = OpenAt2(root, relative, flags, mode, followLinks);
        if (fd >= 0) return static_cast<int>(fd);
        // Only ENOSYS and EPERM fall through to the walk; any other error, such as EXDEV for a
        // path leaving root, is returned as it is.
        if (errno != ENOSYS && errno != EPERM) return -1;
    }
    return OpenByWalk(root, relative, flags, mode, followLinks);
}

bool HostFiles_CreateFolders(int root, const char* relative) {
    if (root < 0 || !HostFiles_IsPlainRelative(relative)) return false;
    Fd dir(fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (dir.fd < 0) return false;
    const std::string path = relative;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        const std::string part = path.substr(i, j - i);
        // An existing folder is accepted, and opening it with O_NOFOLLOW then fails on a link or a
        // file, so the walk stops there. The mode 0777 is reduced by the process umask.
        if (mkdirat(dir.fd, part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        Fd next(openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return false;
        std::swap(dir.fd, next.fd);
        i = j + 1;
    }
    return true;
}

bool HostFiles_ReplaceFile(int root, const char* relative, const void* data, size_t size) {
    // A null data pointer is accepted only with size 0.
    if (size && !data) return false;
    HostFilesReplacement r;
    if (!HostFiles_BeginReplace(root, relative, &r)) return false;
    if (!HostFiles_WriteAll(r.fd, data, size)) {
        HostFiles_AbandonReplace(&r);
        return false;
    }
    // flush set means the data is synced before the rename makes it visible under the name.
    return HostFiles_CommitReplace(&r, true);
}

bool HostFiles_BeginReplace(int root, const char* relative, HostFilesReplacement* r) {
    *r = HostFilesReplacement{};
    if (root < 0 || !HostFiles_IsPlainRelative(relative)) return false;
    std::string name;
    Fd dir(OpenParent(root, relative, &name));
    // The name must fit r->name with its terminating zero; this is checked before anything is
    // created.
    if (dir.fd < 0 || name.size() >= sizeof r->name) return false;
    std::random_device device;
    // O_EXCL makes each attempt either create a new file or fail with EEXIST. EEXIST tries a fresh
    // random suffix, up to 16 times; any other error stops at once.
    for (int attempt = 0; attempt < 16 && r->fd < 0; ++attempt) {
        // %.200s caps the copied name at 200 bytes, and %08x writes the eight lowercase hex digits
        // IsReplacementName looks for.
        std::snprintf(r->temp, sizeof r->temp, ".%.200s.%08x.tmp", name.c_str(), static_cast<unsigned>(device()));
        r->fd = openat(dir.fd, r->temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (r->fd < 0 && errno != EEXIST) return false;
    }
    if (r->fd < 0) return false;
    std::memcpy(r->name, name.c_str(), name.size() + 1);
    // On success r owns both the new file and its parent folder, so the commit renames within that
    // same folder.
    r->dir = dir.release();
    return true;
}

namespace {
// ".<name>.<8 hex digits>.tmp", the form BeginReplace gives its new files.
bool IsReplacementName(const char* name) {
    const size_t n = std::strlen(name);
    // ".a.0000beef.tmp" is the shortest form, at 15 bytes: the leading dot, at least one name
    // byte, then the 13-byte tail.
    const size_t tail = 1 + 8 + 4;   // ".xxxxxxxx.tmp"
    if (n < 2 + tail || name[0] != '.' || std::strcmp(name + n - 4, ".tmp") != 0 || name[n - tail] != '.') return false;
    for (size_t i = n - tail + 1; i < n - 4; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::isupper(static_cast<unsigned char>(name[i]))) return false;
    return true;
}
}  // namespace

int HostFiles_RemoveStaleReplacements(int root, const char* relative, long minAgeSeconds) {
    if (root < 0 || !relative) return 0;
    // An empty relative path scans root itself, through a duplicate, so closing it below leaves
    // root open.
    const int fd = *relative ? HostFiles_OpenBeneath(root, relative, O_RDONLY | O_DIRECTORY, 0, false)
                             : fcntl(root, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return 0;
    // fdopendir takes over fd, so closedir closes it; fd is closed by hand only when fdopendir
    // fails.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    const time_t now = time(nullptr);
    int removed = 0;
    while (dirent* e = readdir(dir)) {
        if (!IsReplacementName(e->d_name)) continue;
        struct stat st;
        // Only regular files are removed, checked without following a link, and only those whose
        // modification time is at least minAgeSeconds old.
        if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < minAgeSeconds) continue;
        if (unlinkat(fd, e->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

bool HostFiles_CommitReplace(HostFilesReplacement* r, bool flush) {
    if (r->dir < 0) return false;
    bool ok = true;
    if (r->fd >= 0) {
        // The file is closed even when fsync fails, and a close error also fails the commit, since
        // close can report a failed write.
        ok = !flush || fsync(r->fd) == 0;
        ok = close(r->fd) == 0 && ok;
        r->fd = -1;
    }
    // The rename happens only after a clean sync and close. On any failure the temporary file is
    // removed. The folder is closed in every case, so a second commit returns false.
    ok = ok && renameat(r->dir, r->temp, r->dir, r->name) == 0;
    if (!ok) unlinkat(r->dir, r->temp, 0);
    close(r->dir);
    r->dir = -1;
    return ok;
}

void HostFiles_AbandonReplace(HostFilesReplacement* r) {
    if (r->fd >= 0) close(r->fd);
    if (r->dir >= 0) {
        unlinkat(r->dir, r->temp, 0);
        close(r->dir);
    }
    // Both descriptors are marked closed, so a later abandon does nothing and a later commit
    // returns false.
    r->fd = r->dir = -1;
}

bool HostFiles_WriteAll(int fd, const void* data, size_t size) { return WriteAll(fd, static_cast<const uint8_t*>(data), size); }

bool HostFiles_Rename(int fromRoot, const char* from, int toRoot, const char* to) {
    if (fromRoot < 0 || toRoot < 0 || !HostFiles_IsPlainRelative(from) || !HostFiles_IsPlainRelative(to)) return false;
    std::string fromName, toName;
    Fd fromDir(OpenParent(fromRoot, from, &fromName));
    Fd toDir(OpenParent(toRoot, to, &toName));
    // Each parent is opened beneath its own root; renameat then replaces an existing target of the
    // same kind.
    return fromDir.fd >= 0 && toDir.fd >= 0 && renameat(fromDir.fd, fromName.c_str(), toDir.fd, toName.c_str()) == 0;
}

bool HostFiles_Unlink(int root, const char* relative) {
    if (root < 0 || !HostFiles_IsPlainRelative(relative)) return false;
    std::string name;
    Fd dir(OpenParent(root, relative, &name));
    // unlinkat without AT_REMOVEDIR removes only entries that are not folders; folders need
    // HostFiles_DeleteTree.
    return dir.fd >= 0 && unlinkat(dir.fd, name.c_str(), 0) == 0;
}

namespace {
// Removes the entry `name` of the folder dir, depth first, never following a link.
bool DeleteEntry(int dir, const char* name) {
    // Only a real folder opens here; what fails to open tells the other kinds apart below.
    const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A file or a link (to a folder or not): the entry itself goes.
        if (errno == ENOTDIR || errno == ELOOP) return unlinkat(dir, name, 0) == 0;
        return false;
    }
    DIR* listing = fdopendir(fd);
    if (!listing) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // errno is cleared so that a null readdir can be read: at the end of the listing it stays
        // 0, and a read error sets it.
        errno = 0;
        const dirent* entry = readdir(listing);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        struct stat st;
        // The stat does not follow links, so a link to a folder is unlinked rather than descended
        // into.
        if (fstatat(dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            ok = DeleteEntry(dirfd(listing), entry->d_name);
        } else {
            ok = unlinkat(dirfd(listing), entry->d_name, 0) == 0;
        }
    }
    closedir(listing);
    // The folder itself is removed only after its entries. The first failure stops the listing and
    // leaves the rest in place.
    return ok && unlinkat(dir, name, AT_REMOVEDIR) == 0;
}
}  // namespace

bool HostFiles_DeleteTree(int root, const char* relative) {
    if (root < 0 || !HostFiles_IsPlainRelative(relative)) return false;
    std::string name;
    Fd dir(OpenParent(root, relative, &name));
    return dir.fd >= 0 && DeleteEntry(dir.fd, name.c_str());
}

uint8_t* HostFiles_ReadAll(int fd, uint64_t maxBytes, size_t* size, void* (*alloc)(size_t), void (*release)(void*)) {
    *size = 0;
    struct stat st;
    // Only regular files no larger than maxBytes are read, and this is checked before anything is
    // allocated.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<uint64_t>(st.st_size) > maxBytes)
        return nullptr;
    const size_t n = static_cast<size_t>(st.st_size);
    // One byte is allocated for an empty file, so alloc is never asked for zero.
    auto* block = static_cast<uint8_t*>(alloc(n ? n : 1));
    if (!block) return nullptr;
    size_t got = 0;
    while (got < n) {
        // pread reads from offset 0 whatever the descriptor's position, and leaves that position
        // unchanged.
        const ssize_t r = pread(fd, block + got, n - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    // A file that shrank during the read ends the loop early; the block then goes back through
    // release and nothing is returned.
    if (got != n) {
        release(block);
        return nullptr;
    }
    *size = n;
    return block;
}

void HostFiles_SetWriter(HostFilesWriteFn writer) { g_writer = writer; }
void HostFiles_ForceWalk(bool on) { g_forceWalk = on; }
