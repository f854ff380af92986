#pragma once
// Reading zip archives (libzip, read only): entries in archive order with their names and
// uncompressed sizes, and the bytes of one entry at a time.
#include <cstddef>
#include <cstdint>

struct ZipArchive;
struct ZipEntry;

// The archive on an open file, which it then owns (closed with it); null, the file left open, when it
// is no archive.
ZipArchive* Zip_OpenDescriptor(int fd);
void Zip_Close(ZipArchive* archive);
int64_t Zip_EntryCount(ZipArchive* archive);
// False when the entry cannot be described; the name stays valid until the archive is closed.
bool Zip_EntryInfo(ZipArchive* archive, int64_t index, const char** name, uint64_t* size);
ZipEntry* Zip_OpenEntry(ZipArchive* archive, int64_t index);
// Bytes read into the buffer: 0 at the end, -1 on an error.
int64_t Zip_Read(ZipEntry* entry, void* buffer, uint64_t size);
void Zip_CloseEntry(ZipEntry* entry);
