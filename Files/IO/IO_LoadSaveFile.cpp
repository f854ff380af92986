/*
 * Implements the header's handle functions over a Buffer_Standard. FOpen works out read, write and
 * append from the mode letters, loads existing bytes from the bundle or else the save area, and
 * places the position. The read, seek and write functions then touch only that buffer and its
 * position. FClose saves the used bytes under the kept name when the handle writes, then frees the
 * name, the buffer and the handle. The handle and the name come from the memory manager, the
 * buffer from new.
 */
#include "IO/IO_LoadSaveFile.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Code/Code_StringHelpers.h"
#include "Services/LoadSave.h"
#include "Platform/MemoryManager.h"

LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode) {
    if (!name || !mode) return nullptr;
    const bool text = std::strchr(mode, 't') != nullptr;
    const bool append = std::strchr(mode, 'a') != nullptr;
    // Append implies both reading and writing, so an appended file keeps its old bytes. '+' only
    // adds writing, so "r+" reads and writes. "w" alone never loads the old content, so the file
    // starts empty.
    const bool read = std::strchr(mode, 'r') || append;
    const bool write = std::strchr(mode, 'w') || append || std::strchr(mode, '+');
    if (!read && !write) return nullptr;
    // The save-area check runs before any loading, so a refused write opens nothing.
    if (write && !LoadSave_PrepareSaveFile(name)) return nullptr;

    Buffer_Standard* buffer = nullptr;
    if (read) {
        size_t length = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        if (!bytes) bytes = LoadSave_ReadSaveFile(name, &length);
        // A file too large for a buffer is treated as missing: a read-only open then fails, and a
        // writing open starts empty.
        if (bytes && length <= static_cast<size_t>(Buffer_MaxSize(1))) {
            buffer = new Buffer_Standard(static_cast<int>(length), BUFFER_GROW, 1);
            if (length > 0) std::memcpy(buffer->data, bytes, length);
            // In text mode a UTF-8 byte order mark is skipped by placing the position after it;
            // its bytes stay in the buffer and are written back.
            if (text && length > 2 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) buffer->Seek(BUFFER_SEEK_START, 3);
        }
        MM_Free(bytes);
    }
    if (!buffer && !write) return nullptr;
    if (write) {
        if (!buffer) {
            buffer = new Buffer_Standard(0, BUFFER_GROW, 1);
        } else if (append) {
            buffer->Seek(BUFFER_SEEK_END, 0);
        }
    }
    auto* file = static_cast<LoadSaveFile*>(MM_Alloc(sizeof(LoadSaveFile)));
    file->buffer = buffer;
    file->text = text ? 1 : 0;
    // Only writing handles keep the name, and FClose saves only when both the flag and the name
    // are set.
    file->fileName = write ? ZKStrDup(name) : nullptr;
    file->write = write ? 1 : 0;
    return file;
}

void LoadSave_FClose(LoadSaveFile* file) {
    if (!file) return;
    if (file->write && file->fileName) file->buffer->Save(file->fileName, 0, file->buffer->usedSize);
    MM_Free(file->fileName);
    delete file->buffer;
    MM_Free(file);
}

int LoadSave_FTell(const LoadSaveFile* file) { return file->buffer->position; }

int LoadSave_FSeek(LoadSaveFile* file, int offset, int origin) {
    // A seek from the end counts forward from it, as stdio's does.
    if (origin == 2) {
        // Example: size 100 with offset -10 seeks to 90. The sum is done in 64 bits and capped at
        // INT32_MAX, so a large offset cannot overflow the int.
        int64_t p = static_cast<int64_t>(file->buffer->size) + offset;
        return file->buffer->Seek(BUFFER_SEEK_START, p > INT32_MAX ? INT32_MAX : static_cast<int>(p));
    }
    if (origin == 0 || origin == 1) return file->buffer->Seek(origin, offset);
    // Any other origin leaves the position unchanged and just answers it.
    return file->buffer->position;
}

bool LoadSave_FEof(const LoadSaveFile* file) { return file->buffer->position >= file->buffer->size; }

bool LoadSave_FEoln(const LoadSaveFile* file) {
    if (LoadSave_FEof(file)) return true;
    unsigned char c = file->buffer->data[file->buffer->position];
    return c == '\r' || c == '\n';
}

int LoadSave_FReadChar(LoadSaveFile* file) {
    IBuffer* b = file->buffer;
    if (b->position >= b->size) {
        // The position keeps advancing past the end, capped at INT32_MAX, so repeated reads there
        // each give 255 without overflowing.
        if (b->position < INT32_MAX) ++b->position;
        return 255;
    }
    return b->data[b->position++];
}

int LoadSave_FReadReal(LoadSaveFile* file, double* out) {
    IBuffer* b = file->buffer;
    int64_t p = b->position;
    while (p < b->size && std::isspace(b->data[p])) ++p;
    // The number is parsed from a terminated copy: the loaded bytes have no terminator.
    char copy[512];
    // At most 511 bytes after the white space are copied, so a longer number is parsed from its
    // first 511 characters only.
    int64_t n = p < b->size ? std::min<int64_t>(b->size - p, sizeof copy - 1) : 0;
    std::memcpy(copy, b->data + p, static_cast<size_t>(n));
    copy[n] = '\0';
    char* end = copy;
    double v = std::strtod(copy, &end);
    if (end == copy) v = 0;
    *out = v;
    // The count includes the skipped white space. When no number is found, 0 is stored and the
    // position still moves past the white space.
    int64_t consumed = (p - b->position) + (end - copy);
    b->position = static_cast<int>(p + (end - copy));
    return static_cast<int>(consumed);
}

int64_t LoadSave_FRead(LoadSaveFile* file, void* out, int size, int count) {
    return file->buffer->ReadBytes(out, size, count);
}

int64_t LoadSave_FWrite(LoadSaveFile* file, const void* bytes, int size, int count) {
    return file->buffer->WriteBytes(bytes, size, count);
}

int64_t LoadSave_FWriteText(LoadSaveFile* file, const char* text) {
    if (!text) return 0;
    size_t length = std::strlen(text);
    std::string converted;
    converted.reserve(length + length / 8);
    for (size_t i = 0; i < length; ++i) {
        // An LF already preceded by CR is left alone, so "a\r\nb\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) converted += '\r';
        converted += text[i];
    }
    // Text whose converted form exceeds INT32_MAX bytes writes nothing and answers 0.
    if (converted.size() > static_cast<size_t>(INT32_MAX)) return 0;
    return file->buffer->WriteBytes(converted.data(), 1, static_cast<int>(converted.size()));
}
