/*
 * Wraps libzip archive and entry handles in owned structs so that callers never see libzip types.
 * An archive is opened read-only on a descriptor, and entries are then described, opened, read and
 * closed by index. Closing discards the archive without writing anything back.
 */
#include "IO/IO_Zip.h"

#include <zip.h>

struct ZipArchive {
    zip_t* zip;
};
struct ZipEntry {
    zip_file_t* file;
};

void Zip_Close(ZipArchive* archive) {
    if (archive == nullptr) return;
    // Discarding instead of closing means no changes are ever written. Through zip_fdopen, the
    // archive also closes the descriptor.
    zip_discard(archive->zip);
    delete archive;
}

ZipArchive* Zip_OpenDescriptor(int fd) {
    int error = 0;
    // A negative descriptor returns null without calling libzip, and the libzip error code is
    // dropped.
    zip_t* zip = fd >= 0 ? zip_fdopen(fd, ZIP_RDONLY, &error) : nullptr;
    return zip ? new ZipArchive{zip} : nullptr;
}

int64_t Zip_EntryCount(ZipArchive* archive) { return archive ? zip_get_num_entries(archive->zip, 0) : 0; }

bool Zip_EntryInfo(ZipArchive* archive, int64_t index, const char** name, uint64_t* size) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive->zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) return false;
    // Both the name and the size must be valid, or the entry is refused.
    if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) return false;
    *name = st.name;
    *size = st.size;
    return true;
}

ZipEntry* Zip_OpenEntry(ZipArchive* archive, int64_t index) {
    zip_file_t* f = zip_fopen_index(archive->zip, static_cast<zip_uint64_t>(index), 0);
    return f ? new ZipEntry{f} : nullptr;
}

// Returns what zip_fread returns, passed through unchanged.
int64_t Zip_Read(ZipEntry* entry, void* buffer, uint64_t size) { return zip_fread(entry->file, buffer, size); }

void Zip_CloseEntry(ZipEntry* entry) {
    if (entry == nullptr) return;
    zip_fclose(entry->file);
    delete entry;
}
