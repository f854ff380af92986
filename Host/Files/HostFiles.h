#pragma once
// Files beneath a root folder. A root is an open folder handle; every path given with it is relative
// (components separated by '/', none of them empty, "." or "..") and is never resolved outside the
// root: no absolute part, no "..", and no symbolic link that leads out of it.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// A handle on the folder at path (links in the path itself followed), or -1 with errno set.
int HostFiles_OpenRoot(const char* path);
void HostFiles_Close(int fd);

// True when the relative path has the form above.
bool HostFiles_IsPlainRelative(const char* relative);

// Opens relative beneath root with the open flags and mode. With followLinks, a symbolic link is
// followed only while it stays beneath the root; without it, no component may be a link. -1 with
// errno set when the path is refused or the open fails.
int HostFiles_OpenBeneath(int root, const char* relative, int flags, mode_t mode, bool followLinks);

// Creates every missing folder of relative (all of its components) beneath root, never through a
// link. True when the whole path then is a folder.
bool HostFiles_CreateFolders(int root, const char* relative);

// Replaces the file at relative with the bytes: written to a new file beside it, flushed, then
// renamed over it, so a failed write leaves the old file as it was. A link at relative is replaced
// itself, never followed. The folder must exist.
bool HostFiles_ReplaceFile(int root, const char* relative, const void* data, size_t size);

// Removes the file (or link) at relative; folders are not removed. The link itself goes, never what
// it points to.
bool HostFiles_Unlink(int root, const char* relative);

// Removes the entry at relative beneath dir (the folders above it opened without following links):
// a folder with everything in it, depth first, stopping at the first failure; a link or file is
// unlinked. Links are never followed.
bool HostFiles_DeleteTree(int dir, const char* relative);

// Renames the entry at from (beneath fromRoot) to to (beneath toRoot), replacing what is there; the
// folders above both are opened without following links, and a link at either end is renamed or
// replaced itself. The roots may be the same.
bool HostFiles_Rename(int fromRoot, const char* from, int toRoot, const char* to);

// A file written in place of the one at relative, for writers that produce it piece by piece: the
// bytes go to fd, a new file beside the old one, which the commit renames over it and the abandon
// removes, so a failure leaves the old file whole and nothing half-written behind. The folder must
// exist and is opened without following links; a link at relative is replaced itself.
struct HostFilesReplacement {
    int dir = -1;     // the folder of relative, opened beneath the root
    int fd = -1;      // the new file, open for writing; a caller that hands it to stdio sets -1 here
    char temp[256];   // the new file's name in dir
    char name[256];   // the replaced file's name in dir
};
bool HostFiles_BeginReplace(int root, const char* relative, HostFilesReplacement* replacement);
// Closes fd when still open (flushed to disk first when flush is set) and renames the new file over
// the old one; false, with the new file removed, when any step fails. The replacement is then spent.
bool HostFiles_CommitReplace(HostFilesReplacement* replacement, bool flush);
void HostFiles_AbandonReplace(HostFilesReplacement* replacement);
// Removes the new files a replacement left in the folder at relative ("" for the root itself) when
// its writer died between the write and the rename: only names of the replacement's own form, only
// regular files not changed for minAgeSeconds (a writer in another process may still be busy), never
// through a link. Answers how many were removed.
int HostFiles_RemoveStaleReplacements(int root, const char* relative, long minAgeSeconds);

// Writes all the bytes to fd (through the test writer when one is set).
bool HostFiles_WriteAll(int fd, const void* data, size_t size);

// Reads the whole open file into a new block from alloc (size bytes, at least one, zero-filled by
// the allocator or not); null when it cannot be read, is no regular file or exceeds maxBytes (the
// block is then given back to release).
uint8_t* HostFiles_ReadAll(int fd, uint64_t maxBytes, size_t* size, void* (*alloc)(size_t), void (*release)(void*));

// Test hooks: the writer used for replaced files (null: write(2)), and whether the folder-walk form
// is used instead of the kernel's beneath-resolution.
using HostFilesWriteFn = ssize_t (*)(int fd, const void* data, size_t size);
void HostFiles_SetWriter(HostFilesWriteFn writer);
void HostFiles_ForceWalk(bool on);
