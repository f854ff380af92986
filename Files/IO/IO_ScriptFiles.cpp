/*
 * Backs the script built-ins for binary files, text files and one "single" file. Names resolve
 * through the save area first and then the game folder. Binary and text files sit in slot tables,
 * and the number returned to the script is the slot index, 1 to kScriptFileSlots−1. The single
 * file is a plain stream that borrows text slot 0's state for its read or write mode.
 * ScriptFiles_Reset and File_Shutdown close whatever is still open.
 */
#include "IO/IO_ScriptFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Code/Code_StringHelpers.h"
#include "IO/IO_FileSystem.h"
#include "Services/LoadSave.h"
#include "IO/IO_LoadSaveFile.h"
#include "Platform/MemoryManager.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Ini.h"

namespace {
constexpr size_t kPathSize = 4096;
}

// The save area wins over the game folder. A null name or one the path rules refuse gives an empty
// string.
std::string ScriptFile_FoundPath(const char* name) {
    char path[kPathSize];
    if (!name) return "";
    if (LoadSave_SaveFileExists(name) && LoadSave_ResolveSavePath(path, sizeof path, name)) return path;
    if (LoadSave_BundleFileExists(name) && LoadSave_ResolveBundlePath(path, sizeof path, name)) return path;
    return "";
}

std::string ScriptFile_SavePath(const char* name) {
    char path[kPathSize];
    return name && LoadSave_ResolveSavePath(path, sizeof path, name) ? path : "";
}

std::string ScriptFile_GamePath(const char* name) {
    char path[kPathSize];
    return name && LoadSave_ResolveBundlePath(path, sizeof path, name) ? path : "";
}

namespace {

// name keeps the resolved path so FileBin_Rewrite can reopen it. mode 0 opens "rb", 1 opens "wb"
// and any other value opens "rw".
struct BinSlot {
    bool inUse = false;
    char* name = nullptr;
    int mode = 0;
    LoadSaveFile* handle = nullptr;
};

// Slot 0 is never handed out; only the single file uses its state.
struct TextSlot {
    int state = 0;   // 0 closed, 1 reading, 2 writing
    char* name = nullptr;
    LoadSaveFile* handle = nullptr;
};

// Module state, emptied by ScriptFiles_Reset (made when the family registers) and at shut-down.
BinSlot g_Bin[kScriptFileSlots];
TextSlot g_Text[kScriptFileSlots];
FILE* g_Single = nullptr;


// Slot 0 and out-of-range numbers count as not open.
bool BinOpen(int file) { return file >= 1 && file < kScriptFileSlots && g_Bin[file].inUse; }

void CloseBin(BinSlot& s) {
    LoadSave_FClose(s.handle);
    MM_Free(s.name);
    s = BinSlot{};
}

void CloseText(TextSlot& s) {
    LoadSave_FClose(s.handle);
    MM_Free(s.name);
    s.handle = nullptr;
    s.name = nullptr;
    s.state = 0;
}

void CloseSingle() {
    if (g_Single) std::fclose(g_Single);
    g_Single = nullptr;
    g_Text[0].state = 0;
}

// The save-area path when the file is there, else the game-folder path when it is there; else
// the save-area path (empty when the rules refuse the name).
std::string ExistingPath(const char* name) {
    std::string found = ScriptFile_FoundPath(name);
    return found.empty() ? ScriptFile_SavePath(name) : found;
}

std::string SavePath(const char* name) { return ScriptFile_SavePath(name); }

// Returns the handle only when the slot is in range, in the wanted state and holds a handle.
// Otherwise it reports the message and gives null, which every caller treats as "do nothing".
LoadSaveFile* TextHandle(int file, int state, const char* message) {
    if (file < 1 || file >= kScriptFileSlots || g_Text[file].state != state || !g_Text[file].handle) {
        Error_Report(message, false);
        return nullptr;
    }
    return g_Text[file].handle;
}

int FreeTextSlot() {
    for (int i = 1; i < kScriptFileSlots; ++i)
        if (g_Text[i].state == 0) return i;
    return -1;
}

// Takes ownership of the handle: with no free slot it closes the handle, and a null handle from a
// failed open also gives −1.
int StoreText(LoadSaveFile* handle, const char* name, int state) {
    int slot = FreeTextSlot();
    if (slot < 0 || !handle) {
        LoadSave_FClose(handle);
        return -1;
    }
    g_Text[slot].handle = handle;
    g_Text[slot].name = ZKStrDup(name);
    g_Text[slot].state = state;
    return slot;
}

}  // namespace

void ScriptFiles_Reset() {
    // File_Shutdown leaves the text slots open, so Reset closes them afterwards.
    File_Shutdown();
    for (TextSlot& s : g_Text) CloseText(s);
}

void File_Shutdown() {
    for (BinSlot& s : g_Bin)
        if (s.inUse || s.handle || s.name) CloseBin(s);
    CloseSingle();
    FileFind_Close();
    Ini_ScriptRelease();
}

// Binary files.

int FileBin_Open(const char* name, int mode) {
    // Takes the first free slot from 1. When every slot is busy it reports an error and returns
    // −1.
    int slot = 1;
    while (slot < kScriptFileSlots && g_Bin[slot].inUse) ++slot;
    if (slot == kScriptFileSlots) {
        Error_Report("Cannot open another file (maximum exceeded).", false);
        return -1;
    }
    if (g_Bin[slot].handle || g_Bin[slot].name) CloseBin(g_Bin[slot]);
    // A name found only in the game folder resolves to that folder's path; otherwise it resolves
    // to the save-area path.
    std::string path = name ? ExistingPath(name) : "";
    const char* modeText = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    LoadSaveFile* handle = path.empty() ? nullptr : LoadSave_FOpen(path.c_str(), modeText);
    if (!handle) {
        if (main_csol) main_csol->Output("Error opening binary file %s\n", name ? name : "");
        return -1;
    }
    g_Bin[slot].inUse = true;
    g_Bin[slot].name = ZKStrDup(path.c_str());
    g_Bin[slot].mode = mode;
    g_Bin[slot].handle = handle;
    return slot;
}

void FileBin_Rewrite(int file) {
    if (!BinOpen(file)) {
        Error_Report("Trying to rewrite unopened file.", false);
        return;
    }
    BinSlot& s = g_Bin[file];
    LoadSave_FClose(s.handle);
    // Reopens the same path with "wb+", which truncates it, and switches the slot to write mode.
    // If the reopen fails, the slot is freed.
    s.handle = LoadSave_FOpen(s.name, "wb+");
    s.mode = 1;
    if (!s.handle) CloseBin(s);
}

void FileBin_Close(int file) {
    if (!BinOpen(file)) {
        Error_Report("Trying to close unopened file.", false);
        return;
    }
    CloseBin(g_Bin[file]);
}

int FileBin_Position(int file) {
    if (!BinOpen(file)) {
        Error_Report("File is not opened.", false);
        return 0;
    }
    return LoadSave_FTell(g_Bin[file].handle);
}

int FileBin_Size(int file) {
    if (!BinOpen(file)) {
        Error_Report("File is not opened.", false);
        return 0;
    }
    // The size comes from the handle's buffer, not from seeking.
    return g_Bin[file].handle->buffer->size;
}

void FileBin_Seek(int file, int position) {
    if (!BinOpen(file)) {
        Error_Report("File is not opened.", false);
        return;
    }
    // Origin 0, whereas FileText_ReadString steps back one character with origin 1.
    LoadSave_FSeek(g_Bin[file].handle, position, 0);
}

int FileBin_ReadByte(int file) {
    if (!BinOpen(file)) {
        Error_Report("File is not opened.", false);
        return 0;
    }
    unsigned char byte = 0;
    // A write-mode file refuses reads, and a read past the end reports an error. Both give 0,
    // which a script cannot tell apart from a real 0 byte.
    if (g_Bin[file].mode == 1 || LoadSave_FRead(g_Bin[file].handle, &byte, 1, 1) != 1) {
        Error_Report("Error reading byte.", false);
        return 0;
    }
    return byte;
}

void FileBin_WriteByte(int file, int value) {
    if (!BinOpen(file)) {
        Error_Report("File is not opened.", false);
        return;
    }
    // A read-only file ignores writes without an error. Only the low 8 bits are kept, so 300
    // writes 44.
    if (g_Bin[file].mode == 0) return;
    auto byte = static_cast<unsigned char>(value);
    LoadSave_FWrite(g_Bin[file].handle, &byte, 1, 1);
}

// Text files.

int FileText_OpenFromString(const char* text) {
    if (!text) {
        if (main_csol) main_csol->Output("ERROR!!! :: wrong type for filename\n");
        return -1;
    }
    // An in-memory handle with no file name, read as text, holding a copy of the string.
    auto* handle = static_cast<LoadSaveFile*>(MM_Alloc(sizeof(LoadSaveFile)));
    size_t length = std::strlen(text);
    handle->buffer = new Buffer_Standard(static_cast<int>(length), BUFFER_GROW, 1);
    if (length) std::memcpy(handle->buffer->data, text, length);
    handle->text = 1;
    handle->fileName = nullptr;
    handle->write = 0;
    return StoreText(handle, "FileFromString", 1);
}

int FileText_OpenRead(const char* name) {
    std::string path = ScriptFile_FoundPath(name);
    if (path.empty()) {
        if (main_csol) main_csol->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return -1;
    }
    LoadSaveFile* handle = LoadSave_FOpen(path.c_str(), "rt");
    if (!handle) {
        if (main_csol) main_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return -1;
    }
    return StoreText(handle, path.c_str(), 1);
}

int FileText_OpenWrite(const char* name) {
    std::string path = name ? SavePath(name) : "";
    if (path.empty()) return -1;
    return StoreText(LoadSave_FOpen(path.c_str(), "w"), path.c_str(), 2);
}

int FileText_OpenAppend(const char* name) {
    std::string path = name ? SavePath(name) : "";
    if (path.empty()) return -1;
    // If the file exists only in the game folder, it is first copied into the save area, so
    // appended text follows the game's content.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        // The game's copy becomes the start of the save-area file.
        size_t length = 0;
        uint8_t* bytes = LoadSave_ReadBundleFile(name, &length);
        if (bytes) LoadSave_WriteSaveFile(name, bytes, length);
        MM_Free(bytes);
    }
    return StoreText(LoadSave_FOpen(path.c_str(), "a+"), path.c_str(), 2);
}

void FileText_Close(int file) {
    // Closing an in-range slot that is already closed does nothing and reports nothing.
    if (file < 1 || file >= kScriptFileSlots) {
        Error_Report("Trying to close text file that has not been opened.", false);
        return;
    }
    CloseText(g_Text[file]);
}

std::string FileText_ReadString(int file) {
    LoadSaveFile* h = TextHandle(file, 1, "File is not opened for reading.");
    std::string out;
    if (!h) return out;
    for (;;) {
        int c = LoadSave_FReadChar(h);
        // Stops before the line end and steps back one, so FileText_Eoln still sees it and
        // FileText_ReadLn consumes it. Codes of 255 are dropped from the result.
        if (c == '\r' || c == '\n') {
            LoadSave_FSeek(h, -1, 1);
            break;
        }
        if (c != 255) out += static_cast<char>(c);
        if (LoadSave_FEof(h)) break;
    }
    return out;
}

double FileText_ReadReal(int file) {
    LoadSaveFile* h = TextHandle(file, 1, "File is not opened for reading.");
    double v = 0;
    if (h) LoadSave_FReadReal(h, &v);
    return v;
}

std::string FileText_ReadLn(int file) {
    LoadSaveFile* h = TextHandle(file, 1, "File is not opened for reading.");
    std::string out;
    if (!h) return out;
    // The result keeps the '\n' and any '\r' before it, so "ab\r\n" gives all four characters.
    while (!LoadSave_FEof(h)) {
        int c = LoadSave_FReadChar(h);
        out += static_cast<char>(c);
        if (c == '\n') break;
    }
    return out;
}

int FileText_Eof(int file) {
    LoadSaveFile* h = TextHandle(file, 1, "File is not opened for reading.");
    return h && LoadSave_FEof(h) ? 1 : 0;
}

int FileText_Eoln(int file) {
    LoadSaveFile* h = TextHandle(file, 1, "File is not opened for reading.");
    return h && LoadSave_FEoln(h) ? 1 : 0;
}

void FileText_WriteString(int file, const char* text) {
    if (LoadSaveFile* h = TextHandle(file, 2, "File not opened for writing.")) LoadSave_FWriteText(h, text);
}

void FileText_WriteReal(int file, double value) {
    if (LoadSaveFile* h = TextHandle(file, 2, "File not opened for writing.")) {
        char text[64];
        // Each number is followed by a space, so 2.5 writes "2.5 ".
        std::snprintf(text, sizeof text, "%g ", value);
        LoadSave_FWriteText(h, text);
    }
}

void FileText_WriteLn(int file) {
    if (LoadSaveFile* h = TextHandle(file, 2, "File not opened for writing.")) LoadSave_FWriteText(h, "\n");
}

// The single file: names go through the same rules as every other script file.

void File_OpenRead(const char* name) {
    CloseSingle();
    std::string path = ScriptFile_FoundPath(name);
    if (path.empty()) return;
    // O_NONBLOCK keeps the open from hanging on a FIFO, and the S_ISREG check then accepts regular
    // files only. If no stream is made, the descriptor is closed.
    const int fd = LoadSave_OpenResolved(path.c_str(), O_RDONLY | O_NONBLOCK);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) g_Single = fdopen(fd, "r");
    if (!g_Single && fd >= 0) close(fd);
    if (g_Single) g_Text[0].state = 1;
}

namespace {
void OpenSingleForWriting(const char* name, bool append, const char* message) {
    if (!name) {
        Error_Report(message, false);
        return;
    }
    CloseSingle();
    std::string path = SavePath(name);
    if (path.empty()) return;
    g_Single = LoadSave_OpenSaveStream(path.c_str(), append);
    if (g_Single) g_Text[0].state = 2;
}

FILE* Single(int state, const char* message) {
    if (!g_Single || g_Text[0].state != state) {
        Error_Report(message, false);
        return nullptr;
    }
    return g_Single;
}

std::string ReadSingleLine(bool keepLineEnd) {
    FILE* f = Single(1, "File not opened for reading.");
    std::string out;
    if (!f) return out;
    // A line is cut at 1,024 characters, and the rest is left for the next read.
    while (out.size() < 1024) {
        int c = std::fgetc(f);
        if (c == EOF) break;
        // Unlike FileText_ReadString, the ending '\r' or '\n' is consumed and not put back, so of
        // "\r\n" only the '\r' goes.
        if (!keepLineEnd && (c == '\r' || c == '\n')) break;
        out += static_cast<char>(c);
        if (c == '\n') break;
    }
    return out;
}
}  // namespace

void File_OpenWrite(const char* name) { OpenSingleForWriting(name, false, "Error opening file for writing."); }
void File_OpenAppend(const char* name) { OpenSingleForWriting(name, true, "Error opening file for appending."); }
void File_Close() { CloseSingle(); }

int File_Eof() {
    FILE* f = Single(1, "File is not opened for reading.");
    if (!f) return 0;
    // Peeks one character so feof becomes true as soon as nothing is left, not only after a failed
    // read.
    int c = std::fgetc(f);
    if (c != EOF) std::ungetc(c, f);
    return std::feof(f) ? 1 : 0;
}

std::string File_ReadString() { return ReadSingleLine(false); }
std::string File_ReadLn() { return ReadSingleLine(true); }

double File_ReadReal() {
    FILE* f = Single(1, "File not opened for reading.");
    double v = 0;
    // Text that does not parse as a number gives 0.
    if (f && std::fscanf(f, "%lf", &v) != 1) v = 0;
    return v;
}

void File_WriteString(const char* text) {
    if (FILE* f = Single(2, "File not opened for writing.")) std::fputs(text ? text : "", f);
}

void File_WriteReal(double value) {
    // Numbers are padded to a width of ten with four decimals, so 2.5 writes "    2.5000".
    if (FILE* f = Single(2, "File not opened for writing.")) std::fprintf(f, "%10.4f", value);
}

void File_WriteLn() {
    if (FILE* f = Single(2, "File not opened for writing.")) std::fputc('\n', f);
}
