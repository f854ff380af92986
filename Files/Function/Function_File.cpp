// The file family: binary, text and single files by number. Each built-in reads its arguments and
// asks the script-file module.
#include <string>

#include "Code/Code_ArgGetters.h"
#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Function/Function_Families.h"
#include "Function/Function_Result.h"
#include "IO/IO_ScriptFiles.h"
#include "Support/Support_Json.h"

namespace {

void SetText(RValue& result, const std::string& text) { RValue_SetString(&result, text.c_str()); }

ZK_BUILTIN(F_FileBinOpen) {
    ZKStringArg name = ZKGetString(args, 0);
    Function_SetReal(result, FileBin_Open(name.c_str(), ZKGetInt32(args, 1)));
}
ZK_BUILTIN(F_FileBinRewrite) { FileBin_Rewrite(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_FileBinClose) { FileBin_Close(ZKGetInt32(args, 0)); }
ZK_BUILTIN(F_FileBinPosition) { Function_SetReal(result, FileBin_Position(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileBinSize) { Function_SetReal(result, FileBin_Size(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileBinSeek) { FileBin_Seek(ZKGetInt32(args, 0), ZKGetInt32(args, 1)); }
ZK_BUILTIN(F_FileBinReadByte) { Function_SetReal(result, FileBin_ReadByte(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileBinWriteByte) { FileBin_WriteByte(ZKGetInt32(args, 0), ZKGetInt32(args, 1)); }

ZK_BUILTIN(F_FileTextOpenFromString) {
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
ZK_BUILTIN(F_FileTextReadString) { SetText(result, FileText_ReadString(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextReadReal) { Function_SetReal(result, FileText_ReadReal(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextReadLn) { SetText(result, FileText_ReadLn(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextEof) { Function_SetReal(result, FileText_Eof(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextEoln) { Function_SetReal(result, FileText_Eoln(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_FileTextWriteString) {
    ZKStringArg text = ZKGetString(args, 1);
    FileText_WriteString(ZKGetInt32(args, 0), text.c_str());
}
ZK_BUILTIN(F_FileTextWriteReal) { FileText_WriteReal(ZKGetInt32(args, 0), ZKGetReal(args, 1)); }
ZK_BUILTIN(F_FileTextWriteLn) { FileText_WriteLn(ZKGetInt32(args, 0)); }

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

ZK_BUILTIN(F_JsonEncode) { SetText(result, Json_EncodeMapText(ZKGetInt32(args, 0))); }
ZK_BUILTIN(F_JsonDecode) {
    const char* text = RValue_Kind(&args[0]) == VALUE_STRING ? RValue_GetCString(&args[0]) : nullptr;
    Function_SetReal(result, text ? Json_Decode(text) : Json_Decode(Json_NumberText(ZKGetReal(args, 0)).c_str()));
}

}  // namespace

// The file-system, process, INI, HTTP, JSON and archive built-ins follow these rows in the family's
// order as they arrive.
void Function_File_Init() {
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
    Function_Add("json_encode", F_JsonEncode, 1, 0);
    Function_Add("json_decode", F_JsonDecode, 1, 0);
}
