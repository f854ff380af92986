// The file family: binary, text and single files by number. Each built-in reads its arguments and
// asks the script-file module.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Code/Code_Result.h"
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "IO/IO_FileSystem.h"
#include "IO/IO_Http.h"
#include "Services/LoadSave.h"
#include "IO/IO_Process.h"
#include "IO/IO_ScriptFiles.h"
#include "Platform/MemoryManager.h"
#include "Runner/Runner_CommandLine.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Support/Support_Csv.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Ini.h"
#include "Support/Support_Json.h"
#include "Support/Support_Platform.h"

namespace {

// Sets the built-in's result to the characters of a std::string. The file, find and filename
// helpers hand their text over as std::string, implicitly where they return another type.
void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }
// Sets a text made by the memory manager and frees it.
void SetOwnedText(RValue& result, char* text) {
    // A null text becomes the empty string. environment_get_variable relies on this when its name
    // argument is missing.
    RValue_SetString(&result, text ? text : "");
    // Freed whether or not it was null, so every caller hands its memory-manager text over to this
    // function.
    MM_Free(text);
}

ZK_BUILTIN(F_FileBinOpen) {
    // The converted name is kept in a local so its text stays valid until FileBin_Open returns.
    // The second argument is the open mode, passed on as a whole number.
    ZKStringArg name = ZKGetString(args, 0);
    // The result is whatever FileBin_Open answers, as a real number; the other binary built-ins
    // take that number as their first argument.
    Function_SetReal(result, FileBin_Open(name.c_str(), ZKGetInt32(args, 1)));
}
ZK_BUILTIN(F_FileBinRewrite) { FileBin_Rewrite(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_FileBinClose) { FileBin_Close(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_FileBinPosition) { Function_SetReal(result, FileBin_Position(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileBinSize) { Function_SetReal(result, FileBin_Size(ZKGetInt32(args, 0))); }
// Both the file number and the target position are read as 32-bit whole numbers.
ZK_BUILTIN(F_FileBinSeek) { FileBin_Seek(ZKGetInt32(args, 0), ZKGetInt32(args, 1)); }
ZK_BUILTIN(F_FileBinReadByte) { Function_SetReal(result, FileBin_ReadByte(ZKGetInt32(args, 0))); }
// The byte is read as a 32-bit whole number and passed on unchanged; FileBin_WriteByte deals with
// any value outside 0..255.
ZK_BUILTIN(F_FileBinWriteByte) { FileBin_WriteByte(ZKGetInt32(args, 0), ZKGetInt32(args, 1)); }

ZK_BUILTIN(F_FileTextOpenFromString) {
    // Takes the argument's C string straight from the RValue, not through ZKGetString as the other
    // openers do. The text itself acts as the file's contents.
    Function_SetReal(result, FileText_OpenFromString(RValue_GetCString(&args[0])));
}
ZK_BUILTIN(F_FileTextOpenRead) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileText_OpenRead(name.c_str()));
}
ZK_BUILTIN(F_FileTextOpenWrite) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileText_OpenWrite(name.c_str()));
}
ZK_BUILTIN(F_FileTextOpenAppend) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileText_OpenAppend(name.c_str()));
}
ZK_BUILTIN(F_FileTextClose) { FileText_Close(ZKGetInt32(args, 0)); }
// The text read from the open text file becomes a string result. The file number comes from one of
// the file_text_open_* built-ins.
ZK_BUILTIN(F_FileTextReadString) { SetText(result, FileText_ReadString(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextReadReal) { Function_SetReal(result, FileText_ReadReal(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextReadLn) { SetText(result, FileText_ReadLn(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextEof) { Function_SetReal(result, FileText_Eof(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextEoln) { Function_SetReal(result, FileText_Eoln(ZKGetInt32(args, 0))); }
// Argument 0 is the text file's number and argument 1 is the text, the reverse of the order in
// which they are read here.
ZK_BUILTIN(F_FileTextWriteString) {
    ZKStringArg text = ZKGetString(args, 1);
    FileText_WriteString(ZKGetInt32(args, 0), text.c_str());
}
ZK_BUILTIN(F_FileTextWriteReal) { FileText_WriteReal(ZKGetInt32(args, 0), ZKGetReal(args, 1)); }
ZK_BUILTIN(F_FileTextWriteLn) { FileText_WriteLn(ZKGetInt32(args, 0)); }

// The single-file built-ins work on one file with no number. Opening gives the script no result,
// and each later read or write goes to the file opened last.
ZK_BUILTIN(F_FileOpenRead) {
    ZKStringArg name = ZKGetString(args, 0);
    File_OpenRead(name.c_str());
}
ZK_BUILTIN(F_FileOpenWrite) {
    ZKStringArg name = ZKGetString(args, 0);
    File_OpenWrite(name.c_str());
}
ZK_BUILTIN(F_FileOpenAppend) {
    ZKStringArg name = ZKGetString(args, 0);
    File_OpenAppend(name.c_str());
}
ZK_BUILTIN(F_FileClose) { File_Close(); }
// The single file's reads and writes take no file argument; they use whatever File_OpenRead,
// File_OpenWrite or File_OpenAppend opened.
ZK_BUILTIN(F_FileReadString) { SetText(result, File_ReadString()); }
ZK_BUILTIN(F_FileReadReal) { Function_SetReal(result, File_ReadReal()); }
ZK_BUILTIN(F_FileReadLn) { SetText(result, File_ReadLn()); }
ZK_BUILTIN(F_FileEof) { Function_SetReal(result, File_Eof()); }
ZK_BUILTIN(F_FileWriteString) {
    ZKStringArg text = ZKGetString(args, 0);
    File_WriteString(text.c_str());
}
ZK_BUILTIN(F_FileWriteReal) { File_WriteReal(ZKGetReal(args, 0)); }
ZK_BUILTIN(F_FileWriteLn) { File_WriteLn(); }

// The argument is a ds_map index, and the map is encoded as JSON text.
ZK_BUILTIN(F_JsonEncode) { SetText(result, Json_EncodeMapText(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_JsonDecode) {
    // Only a string argument is decoded as it stands. Any other kind is read as a real number,
    // turned into number text by Json_NumberText, and that text is decoded instead.
    const char* text = RValue_Kind(&args[0]) == VALUE_STRING ? RValue_GetCString(&args[0]) : nullptr;
    Function_SetReal(result, text ? Json_Decode(text) : Json_Decode(Json_NumberText(ZKGetReal(args, 0)).c_str()));
}

ZK_BUILTIN(F_FileExists) {
    ZKStringArg name = ZKGetString(args, 0);
    // The test's bool becomes 1 or 0.
    Function_SetReal(result, FileSystem_FileExists(name.c_str()) ? 1 : 0);
}
ZK_BUILTIN(F_FileDelete) {
    ZKStringArg name = ZKGetString(args, 0);
    // A negative answer from the file system leaves the result as the call found it; 0 and up are
    // returned as reals.
    int done = FileSystem_Delete(name.c_str());
    if (done >= 0) Function_SetReal(result, done);
}
ZK_BUILTIN(F_FileRename) {
    ZKStringArg from = ZKGetString(args, 0);
    ZKStringArg to = ZKGetString(args, 1);
    int done = FileSystem_Rename(from.c_str(), to.c_str());
    // As with file_delete, only an answer of 0 or more becomes the result.
    if (done >= 0) Function_SetReal(result, done);
}
ZK_BUILTIN(F_FileCopy) {
    ZKStringArg from = ZKGetString(args, 0);
    ZKStringArg to = ZKGetString(args, 1);
    Function_SetReal(result, FileSystem_Copy(from.c_str(), to.c_str()));
}
ZK_BUILTIN(F_DirectoryExists) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileSystem_DirectoryExists(name.c_str()) ? 1 : 0);
}
ZK_BUILTIN(F_DirectoryCreate) {
    ZKStringArg name = ZKGetString(args, 0);
    // 1 when the folder was made, else 0.
    Function_SetReal(result, FileSystem_DirectoryCreate(name.c_str()) ? 1 : 0);
}
ZK_BUILTIN(F_DirectoryDestroy) {
    ZKStringArg name = ZKGetString(args, 0);
    FileSystem_DirectoryDestroy(name.c_str());
}
ZK_BUILTIN(F_FileFindFirst) {
    ZKStringArg mask = ZKGetString(args, 0);
    // Argument 1 is the attribute mask, passed as a whole number. file_find_next and
    // file_find_close take no arguments, so they act on the search started here.
    SetText(result, FileFind_First(mask.c_str(), ZKGetInt32(args, 1)));
}
ZK_BUILTIN(F_FileFindNext) { SetText(result, FileFind_Next()); }
ZK_BUILTIN(F_FileFindClose) { FileFind_Close(); }
ZK_BUILTIN(F_FileAttributes) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileSystem_Attributes(name.c_str()));
}
ZK_BUILTIN(F_FilenameName) {
    ZKStringArg name = ZKGetString(args, 0);
    SetText(result, Filename_Name(name.c_str()));
}
ZK_BUILTIN(F_FilenamePath) {
    ZKStringArg name = ZKGetString(args, 0);
    // A null name is reported through Error_Report with the second argument true, and no result is
    // set. filename_dir makes the same check; the other filename built-ins pass the name on
    // without it.
    if (!name) return Error_Report("null string passed to filename_path", true);
    SetText(result, Filename_Path(name.c_str()));
}
ZK_BUILTIN(F_FilenameDir) {
    ZKStringArg name = ZKGetString(args, 0);
    if (!name) return Error_Report("null string passed to filename_dir", true);
    SetText(result, Filename_Dir(name.c_str()));
}
ZK_BUILTIN(F_FilenameDrive) {
    ZKStringArg name = ZKGetString(args, 0);
    SetText(result, Filename_Drive(name.c_str()));
}
ZK_BUILTIN(F_FilenameExt) {
    ZKStringArg name = ZKGetString(args, 0);
    SetText(result, Filename_Ext(name.c_str()));
}
ZK_BUILTIN(F_FilenameChangeExt) {
    ZKStringArg name = ZKGetString(args, 0);
    ZKStringArg ext = ZKGetString(args, 1);
    // Both the name and the new extension go to Filename_ChangeExt, which builds the changed name.
    SetText(result, Filename_ChangeExt(name.c_str(), ext.c_str()));
}

ZK_BUILTIN(F_ParameterCount) { Function_SetReal(result, Runner_ParameterCount()); }
// The index is read as a 32-bit whole number and its text comes from the runner's command line.
ZK_BUILTIN(F_ParameterString) { SetText(result, Runner_Parameter(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_EnvironmentGetVariable) {
    ZKStringArg name = ZKGetString(args, 0);
    // A missing name skips the platform lookup and gives the empty string through SetOwnedText's
    // null case. The platform's answer is memory-manager text, so it is freed once it has been
    // set.
    SetOwnedText(result, name ? Platform_GetEnvironmentVariable(name.c_str()) : nullptr);
}

// The INI built-ins work on the one script INI.
IniFile* OpenIni(const char* message) {
    // Ini_Script gives the one INI that ini_open or ini_open_from_string made current. It gives
    // null when none is open.
    IniFile* ini = Ini_Script();
    // The report is not fatal (second argument false). The caller gets null and falls back: reads
    // return their default, tests give 0, and writes and deletes do nothing.
    if (!ini) Error_Report(message, false);
    return ini;
}
constexpr const char* kIniRead = "Trying to read from undefined INI file";
constexpr const char* kIniChange = "Trying to change undefined INI file";

// The INI is built from the argument's text, read straight from the RValue as in
// file_text_open_from_string.
ZK_BUILTIN(F_IniOpenFromString) { Ini_ScriptOpenFromText(RValue_GetCString(&args[0])); }
ZK_BUILTIN(F_IniOpen) {
    ZKStringArg name = ZKGetString(args, 0);
    Ini_ScriptOpen(name.c_str());
}
// ini_close answers the text that Ini_ScriptClose returns, which is memory-manager text and is
// freed after it is set.
ZK_BUILTIN(F_IniClose) { SetOwnedText(result, Ini_ScriptClose()); }
ZK_BUILTIN(F_IniReadString) {
    IniFile* ini = OpenIni(kIniRead);
    ZKStringArg section = ZKGetString(args, 0);
    ZKStringArg key = ZKGetString(args, 1);
    // The lookup runs only when an INI is open. A found value is returned as it stands, with no
    // conversion.
    if (const char* value = ini ? ini->ReadString(section.c_str(), key.c_str(), nullptr) : nullptr)
        return SetText(result, value);
    // With no INI or no key, the default (argument 2, of any kind) is rendered as text into a
    // memory-manager buffer whose starting capacity is 16 bytes. SetOwnedText then takes that
    // buffer and frees it.
    size_t capacity = 16;
    char* start = static_cast<char*>(MM_Alloc(capacity));
    char* pos = start;
    RValue_AppendText(pos, start, capacity, &args[2]);
    SetOwnedText(result, start);
}
ZK_BUILTIN(F_IniReadReal) {
    IniFile* ini = OpenIni(kIniRead);
    ZKStringArg section = ZKGetString(args, 0);
    ZKStringArg key = ZKGetString(args, 1);
    const char* value = ini ? ini->ReadString(section.c_str(), key.c_str(), nullptr) : nullptr;
    // A found value goes through Ini_TextToReal. Otherwise the default, argument 2, is returned as
    // a real, also when no INI is open.
    Function_SetReal(result, value ? Ini_TextToReal(value) : ZKGetReal(args, 2));
}
ZK_BUILTIN(F_IniWriteString) {
    // Nothing is written unless an INI is open; the report comes from OpenIni.
    if (IniFile* ini = OpenIni(kIniRead)) {
        ZKStringArg section = ZKGetString(args, 0);
        ZKStringArg key = ZKGetString(args, 1);
        ZKStringArg text = ZKGetString(args, 2);
        ini->WriteString(section.c_str(), key.c_str(), text.c_str());
    }
}
ZK_BUILTIN(F_IniWriteReal) {
    if (IniFile* ini = OpenIni(kIniRead)) {
        ZKStringArg section = ZKGetString(args, 0);
        ZKStringArg key = ZKGetString(args, 1);
        char text[512];
        // The value is written with six decimals: 2.5 is stored as "2.500000" and 7 as "7.000000".
        std::snprintf(text, sizeof text, "%f", ZKGetReal(args, 2));
        ini->WriteString(section.c_str(), key.c_str(), text);
    }
}
ZK_BUILTIN(F_IniKeyExists) {
    IniFile* ini = OpenIni(kIniRead);
    ZKStringArg section = ZKGetString(args, 0);
    ZKStringArg key = ZKGetString(args, 1);
    // 1 only when an INI is open and the key exists in the section; otherwise 0.
    Function_SetReal(result, ini && ini->FindKey(section.c_str(), key.c_str()) ? 1 : 0);
}
ZK_BUILTIN(F_IniSectionExists) {
    IniFile* ini = OpenIni(kIniRead);
    ZKStringArg section = ZKGetString(args, 0);
    Function_SetReal(result, ini && ini->FindSection(section.c_str()) ? 1 : 0);
}
ZK_BUILTIN(F_IniKeyDelete) {
    // Deleting uses the "change" message when no INI is open, and then does nothing.
    if (IniFile* ini = OpenIni(kIniChange)) {
        ZKStringArg section = ZKGetString(args, 0);
        ZKStringArg key = ZKGetString(args, 1);
        ini->DeleteKey(section.c_str(), key.c_str());
    }
}
ZK_BUILTIN(F_IniSectionDelete) {
    if (IniFile* ini = OpenIni(kIniChange)) {
        ZKStringArg section = ZKGetString(args, 0);
        ini->DeleteSection(section.c_str());
    }
}

ZK_BUILTIN(F_ZipUnzip) {
    ZKStringArg archive = ZKGetString(args, 0);
    ZKStringArg folder = ZKGetString(args, 1);
    // The result is FileSystem_Unzip's answer as a real.
    Function_SetReal(result, FileSystem_Unzip(archive.c_str(), folder.c_str()));
}
ZK_BUILTIN(F_LoadCsv) {
    // Only a string is accepted as the file name. Any other kind is reported (not fatal) and gives
    // -1.
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Report("load_csv - parameter should be a filename", false);
        return Function_SetReal(result, -1);
    }
    // The result is the index CSV_LoadToGrid answers for the grid it filled.
    Function_SetReal(result, CSV_LoadToGrid(RValue_GetCString(&args[0])));
}

// Other programs: off unless the runner's allowlist names them. They start in the working folder.
std::string WorkingFolder() {
    // The platform gives memory-manager text or null. The text is copied into the std::string
    // before it is freed, and null becomes "".
    char* folder = Platform_GetWorkingDirectory();
    std::string out = folder ? folder : "";
    MM_Free(folder);
    return out;
}
ZK_BUILTIN(F_ExecuteProgram) {
    ZKStringArg program = ZKGetString(args, 0);
    ZKStringArg arguments = ZKGetString(args, 1);
    // Argument 2 decides whether Process_Run waits for the program.
    const bool wait = ZKGetBool(args, 2);
    // Success gives 0. Failure writes "Cannot execute" to the main console when there is one, then
    // gives -1.
    if (Process_Run(program.c_str(), arguments.c_str(), WorkingFolder().c_str(), wait)) return Function_SetReal(result, 0);
    if (main_csol) main_csol->Output("Cannot execute %s\n", program ? program.c_str() : "");
    Function_SetReal(result, -1);
}
ZK_BUILTIN(F_ExecuteShell) {
    ZKStringArg file = ZKGetString(args, 0);
    // A null file returns at once with no result set and nothing written to the console.
    if (!file) return;
    ZKStringArg parameters = ZKGetString(args, 1);
    if (Shell_Open(file.c_str(), parameters.c_str(), WorkingFolder().c_str()))
        return Function_SetReal(result, 0);
    if (main_csol) main_csol->Output("Cannot execute %s\n", file.c_str());
    Function_SetReal(result, -1);
}

// HTTP: each starts a request and answers its id, -1 when none is made.
ZK_BUILTIN(F_HttpGet) {
    // Turns on printing of HTTP errors at each call, before the URL is checked.
    Http_SetPrintErrors(true);
    ZKStringArg url = ZKGetString(args, 0);
    // A URL that Http_UrlAllowed refuses gives -1 and no request is made. The text result callback
    // receives the reply.
    Function_SetReal(result, Http_UrlAllowed(url.c_str()) ? Http_Get(url.c_str(), 0, Http_OnTextResult, nullptr, nullptr)
                                                          : -1);
}
ZK_BUILTIN(F_HttpPostString) {
    Http_SetPrintErrors(true);
    ZKStringArg url = ZKGetString(args, 0);
    ZKStringArg body = ZKGetString(args, 1);
    // The body is the string argument, posted to the URL with the same allow check and the same
    // text callback as http_get.
    Function_SetReal(result, Http_UrlAllowed(url.c_str())
                                 ? Http_Post(url.c_str(), body.c_str(), Http_OnTextResult, nullptr, nullptr)
                                 : -1);
}
ZK_BUILTIN(F_HttpGetFile) {
    Http_SetPrintErrors(true);
    ZKStringArg url = ZKGetString(args, 0);
    ZKStringArg name = ZKGetString(args, 1);
    char path[4096];
    // Gives -1 with no request when the URL is refused, the name is null, or the name cannot be
    // resolved into the 4096-byte path beneath the save area.
    if (!Http_UrlAllowed(url.c_str()) || !name || !LoadSave_ResolveSavePath(path, sizeof path, name.c_str()))
        return Function_SetReal(result, -1);
    // The download's folders are made when it is written, beneath the save area.
    const size_t n = std::strlen(path) + 1;
    // The resolved path is copied, terminator included, into memory-manager storage. That copy
    // outlives this call's stack buffer and goes with the request as its last argument.
    auto* copy = static_cast<char*>(MM_Alloc(n));
    std::memcpy(copy, path, n);
    Function_SetReal(result, Http_Get(url.c_str(), 0, Http_OnFileResult, nullptr, copy));
}

// The header map's entries as checked lines, in the map's order; the Content-Length value is noted.
std::vector<std::string> HeaderLinesOf(int mapIndex, int64_t* contentLength) {
    std::vector<std::string> lines;
    // The data-structure lock is held for the whole walk of the map, and released when the guard
    // goes out of scope at return.
    DsMutexGuard ds;
    CDS_Map* map = DS_FindMap(mapIndex);
    // A missing map gives no header lines and leaves the Content-Length unchanged.
    if (map == nullptr) return lines;
    map->ForEachEntry([&](const MapEntry* e) {
        const char* name = RValue_GetCString(&e->key);
        std::string value;
        // String values are used as they are.
        if (const char* text = RValue_GetCString(&e->value)) {
            value = text;
        } else if (const uint32_t kind = RValue_Kind(&e->value);
                   kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL) {
            // Numbers and bools are read as reals from a local copy and written with up to 15
            // significant digits: 1024 becomes "1024" and 0.1 becomes "0.1".
            RValue copy = e->value;
            char number[64];
            std::snprintf(number, sizeof number, "%.15g", RValue_GetReal(&copy));
            value = number;
        } else {
            // Any other kind of value clears the name.
            name = nullptr;
        }
        std::string line;
        // An entry is dropped whenever Http_MakeHeaderLine refuses to make a line from the name
        // and value.
        if (!Http_MakeHeaderLine(name, value.c_str(), &line)) return;
        // A Content-Length header is parsed in base 10, so "128" gives 128; when several entries
        // carry that name, the last one wins.
        if (std::strcmp(name, "Content-Length") == 0) *contentLength = std::strtoll(value.c_str(), nullptr, 10);
        lines.push_back(std::move(line));
    });
    return lines;
}

ZK_BUILTIN(F_HttpRequest) {
    Http_SetPrintErrors(true);
    ZKStringArg url = ZKGetString(args, 0);
    ZKStringArg method = ZKGetString(args, 1);
    int64_t contentLength = -1;
    // The headers are collected before the URL check, so a missing map only means no headers. The
    // Content-Length stays -1 unless a header sets it.
    const std::vector<std::string> lines = HeaderLinesOf(ZKGetInt32(args, 2), &contentLength);
    if (!Http_UrlAllowed(url.c_str())) return Function_SetReal(result, -1);
    const char* text = RValue_Kind(&args[3]) == VALUE_STRING ? RValue_GetCString(&args[3]) : nullptr;
    // A non-empty string becomes the body, with length -1 passed along with it.
    if (text != nullptr && *text != '\0')
        return Function_SetReal(result, Http_Request(url.c_str(), method.c_str(), lines, text, Http_OnTextResult,
                                                     nullptr, nullptr, -1));
    // An empty string leaves text non-null, so no buffer is looked up and the request goes without
    // a body. Any other kind is taken as a buffer index.
    IBuffer* buffer = text == nullptr ? Buffer_Find(ZKGetInt32(args, 3)) : nullptr;
    // A missing buffer, or one with no data, also sends no body. The reply still goes to the text
    // callback.
    if (buffer == nullptr || buffer->data == nullptr)
        return Function_SetReal(result, Http_Request(url.c_str(), method.c_str(), lines, nullptr, Http_OnTextResult,
                                                     nullptr, nullptr, -1));
    if (buffer->position != 0) {
        // The body never reaches past the buffer, whatever the Content-Length says.
        const auto* bytes = reinterpret_cast<const char*>(buffer->data);
        // With a Content-Length the body is that many bytes, but never more than the buffer's
        // size. For example, 500 with a 256-byte buffer sends 256. Without one, the body runs to
        // the first zero byte within the buffer: bytes "abc" then 0 send 3.
        const int64_t length = contentLength >= 0 ? std::min<int64_t>(contentLength, buffer->size)
                                                  : static_cast<int64_t>(strnlen(bytes, buffer->size));
        return Function_SetReal(result, Http_Request(url.c_str(), method.c_str(), lines, bytes, Http_OnTextResult,
                                                     nullptr, nullptr, length));
    }
    // A buffer whose position is 0 sends no body. Its index goes with the request as its last
    // argument, and the buffer callback handles the reply.
    void* index = reinterpret_cast<void*>(static_cast<intptr_t>(ZKGetInt32(args, 3)));
    Function_SetReal(result, Http_Request(url.c_str(), method.c_str(), lines, nullptr, Http_OnBufferResult, nullptr,
                                          index, -1));
}

}  // namespace

// The family in its fixed order; the process, HTTP and JSON built-ins join at their places.
void Function_File_Init() {
    // Resets the script-file module each time the family registers, before any of its built-ins
    // are added.
    ScriptFiles_Reset();
    Function_Add("file_bin_open", F_FileBinOpen, 2, 0);
    Function_Add("file_bin_rewrite", F_FileBinRewrite, 1, 0);
    Function_Add("file_bin_close", F_FileBinClose, 1, 0);
    Function_Add("file_bin_position", F_FileBinPosition, 1, 0);
    Function_Add("file_bin_size", F_FileBinSize, 1, 0);
    Function_Add("file_bin_seek", F_FileBinSeek, 2, 0);
    Function_Add("file_bin_read_byte", F_FileBinReadByte, 1, 0);
    Function_Add("file_bin_write_byte", F_FileBinWriteByte, 2, 0);
    Function_Add("file_text_open_from_string", F_FileTextOpenFromString, 1, 0);
    Function_Add("file_text_open_read", F_FileTextOpenRead, 1, 0);
    Function_Add("file_text_open_write", F_FileTextOpenWrite, 1, 0);
    Function_Add("file_text_open_append", F_FileTextOpenAppend, 1, 0);
    Function_Add("file_text_close", F_FileTextClose, 1, 0);
    Function_Add("file_text_read_string", F_FileTextReadString, 1, 0);
    Function_Add("file_text_read_real", F_FileTextReadReal, 1, 0);
    Function_Add("file_text_readln", F_FileTextReadLn, 1, 0);
    Function_Add("file_text_eof", F_FileTextEof, 1, 0);
    Function_Add("file_text_eoln", F_FileTextEoln, 1, 0);
    Function_Add("file_text_write_string", F_FileTextWriteString, 2, 0);
    Function_Add("file_text_write_real", F_FileTextWriteReal, 2, 0);
    Function_Add("file_text_writeln", F_FileTextWriteLn, 1, 0);
    Function_Add("file_open_read", F_FileOpenRead, 1, 0);
    Function_Add("file_open_write", F_FileOpenWrite, 1, 0);
    Function_Add("file_open_append", F_FileOpenAppend, 1, 0);
    Function_Add("file_close", F_FileClose, 0, 0);
    Function_Add("file_read_string", F_FileReadString, 0, 0);
    Function_Add("file_read_real", F_FileReadReal, 0, 0);
    Function_Add("file_readln", F_FileReadLn, 0, 0);
    Function_Add("file_eof", F_FileEof, 0, 0);
    Function_Add("file_write_string", F_FileWriteString, 1, 0);
    Function_Add("file_write_real", F_FileWriteReal, 1, 0);
    Function_Add("file_writeln", F_FileWriteLn, 0, 0);
    Function_Add("file_exists", F_FileExists, 1, 0);
    Function_Add("file_delete", F_FileDelete, 1, 0);
    Function_Add("file_rename", F_FileRename, 2, 0);
    Function_Add("file_copy", F_FileCopy, 2, 0);
    Function_Add("directory_exists", F_DirectoryExists, 1, 0);
    Function_Add("directory_create", F_DirectoryCreate, 1, 0);
    Function_Add("directory_destroy", F_DirectoryDestroy, 1, 0);
    Function_Add("file_find_first", F_FileFindFirst, 2, 0);
    Function_Add("file_find_next", F_FileFindNext, 0, 0);
    Function_Add("file_find_close", F_FileFindClose, 0, 0);
    // Registered with two arguments, though F_FileAttributes reads only the first.
    Function_Add("file_attributes", F_FileAttributes, 2, 0);
    Function_Add("filename_name", F_FilenameName, 1, 0);
    Function_Add("filename_path", F_FilenamePath, 1, 0);
    Function_Add("filename_dir", F_FilenameDir, 1, 0);
    Function_Add("filename_drive", F_FilenameDrive, 1, 0);
    Function_Add("filename_ext", F_FilenameExt, 1, 0);
    Function_Add("filename_change_ext", F_FilenameChangeExt, 2, 0);
    Function_Add("execute_program", F_ExecuteProgram, 3, 0);
    Function_Add("execute_shell", F_ExecuteShell, 2, 0);
    Function_Add("parameter_count", F_ParameterCount, 0, 0);
    Function_Add("parameter_string", F_ParameterString, 1, 0);
    Function_Add("environment_get_variable", F_EnvironmentGetVariable, 1, 0);
    Function_Add("ini_open_from_string", F_IniOpenFromString, 1, 0);
    Function_Add("ini_open", F_IniOpen, 1, 0);
    Function_Add("ini_close", F_IniClose, 0, 0);
    Function_Add("ini_read_string", F_IniReadString, 3, 0);
    Function_Add("ini_read_real", F_IniReadReal, 3, 0);
    Function_Add("ini_write_string", F_IniWriteString, 3, 0);
    Function_Add("ini_write_real", F_IniWriteReal, 3, 0);
    Function_Add("ini_key_exists", F_IniKeyExists, 2, 0);
    Function_Add("ini_section_exists", F_IniSectionExists, 1, 0);
    Function_Add("ini_key_delete", F_IniKeyDelete, 2, 0);
    Function_Add("ini_section_delete", F_IniSectionDelete, 1, 0);
    // The HTTP built-ins come after the INI ones, then JSON, and the family ends with zip_unzip
    // and load_csv. Moving any line shifts the indices of everything after it.
    Function_Add("http_post_string", F_HttpPostString, 2, 0);
    Function_Add("http_get", F_HttpGet, 1, 0);
    Function_Add("http_get_file", F_HttpGetFile, 2, 0);
    Function_Add("http_request", F_HttpRequest, 4, 0);
    Function_Add("json_encode", F_JsonEncode, 1, 0);
    Function_Add("json_decode", F_JsonDecode, 1, 0);
    Function_Add("zip_unzip", F_ZipUnzip, 2, 0);
    Function_Add("load_csv", F_LoadCsv, 1, 1);
}
