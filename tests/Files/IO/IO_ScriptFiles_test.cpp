// Whole-file handles and the files scripts open by number, on a temporary game folder and save area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "BuiltinCall.h"
#include "Function/Function_Families.h"
#include "Files/IO/FileFamilyTest.h"
#include "GameFolders.h"
#include "IO/IO_LoadSaveFile.h"
#include "IO/IO_ScriptFiles.h"
#include "Services/Console.h"
#include "Services/ErrorReport.h"
#include "Services/Options.h"

namespace ZK_UNITY_ID {

namespace {

// Uses FileFamilyTest's temporary game folder, save area, console text and Reported check as they
// are.
class ScriptFiles : public FileFamilyTest {};

// A handle reads the game folder's copy when both exist. It skips a UTF-8 mark in text mode and
// holds writes until close, and text writes turn LF into CR LF. Names outside the save area are
// refused at open.
TEST_F(ScriptFiles, HandlesReadTheGameFolderFirstAndWriteBackAtClose) {
    TempFolder::Write(folders.game() + "both.txt", "game");
    TempFolder::Write(folders.save() + "both.txt", "save");
    LoadSaveFile* f = LoadSave_FOpen("both.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LoadSave_FReadChar(f), 'g');
    LoadSave_FClose(f);

    // The byte-order mark is skipped in text mode only.
    TempFolder::Write(folders.save() + "bom.txt", "\xEF\xBB\xBFx");
    TempFolder::Write(folders.save() + "mark.txt", "\xEF\xBB\xBF");
    // Position after open: 3 past the mark in text mode, even when the mark is the whole file, and
    // 0 in binary mode.
    for (auto [name, mode, position] : {std::tuple{"bom.txt", "rt", 3}, {"mark.txt", "rt", 3}, {"bom.txt", "rb", 0}}) {
        f = LoadSave_FOpen(name, mode);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(LoadSave_FTell(f), position) << name << " " << mode;
        LoadSave_FClose(f);
    }

    f = LoadSave_FOpen("new.txt", "w");
    // The count is after conversion: the 7 bytes "a\nb\r\nc\n" have two bare LFs that gain a CR,
    // giving 9, and the existing CR LF is not doubled.
    EXPECT_EQ(LoadSave_FWriteText(f, "a\nb\r\nc\n"), 9);
    EXPECT_FALSE(TempFolder::Exists(folders.save() + "new.txt")) << "nothing reaches the disk before the close";
    LoadSave_FClose(f);
    EXPECT_EQ(TempFolder::Read(folders.save() + "new.txt"), "a\r\nb\r\nc\r\n");

    // The end marker still advances; a number ending the file parses from a terminated copy.
    TempFolder::Write(folders.save() + "num.txt", "  \n-12.5e1");
    f = LoadSave_FOpen("num.txt", "r");
    double v = 0;
    // Returns the position after the number: two blanks, an LF and the seven characters of
    // "-12.5e1" end at 10.
    EXPECT_EQ(LoadSave_FReadReal(f, &v), 10);
    EXPECT_EQ(v, -125);
    EXPECT_TRUE(LoadSave_FEof(f));
    // At the end FReadChar returns 255 and still moves the position from 10 to 11.
    EXPECT_EQ(LoadSave_FReadChar(f), 255);
    EXPECT_EQ(LoadSave_FTell(f), 11);
    EXPECT_TRUE(LoadSave_FEof(f));
    LoadSave_FClose(f);

    EXPECT_EQ(LoadSave_FOpen("missing.txt", "r"), nullptr);
    EXPECT_EQ(LoadSave_FOpen("x", "t"), nullptr);
    // A name the save-area rules refuse is refused at open, not lost at close.
    EXPECT_EQ(LoadSave_FOpen("../x", "w"), nullptr);
    EXPECT_EQ(LoadSave_FOpen("/etc/x", "wb"), nullptr);
}

// Numbers run from 1 to 31. A 32nd open returns -1 with an error, and a closed number is the next
// one handed out.
TEST_F(ScriptFiles, ThirtyOneBinaryFilesAndNumbersComeBack) {
    std::vector<int> numbers;
    for (int i = 0; i < 31; ++i) numbers.push_back(FileBin_Open(("f" + std::to_string(i)).c_str(), 1));
    EXPECT_EQ(numbers.front(), 1);
    EXPECT_EQ(numbers.back(), 31);
    EXPECT_EQ(FileBin_Open("one more", 1), -1);
    EXPECT_TRUE(Reported());
    FileBin_Close(5);
    EXPECT_EQ(FileBin_Open("again", 1), 5);
    // Files are written to the save area at close; f30 was the last of the 31 opened.
    for (int n = 1; n <= 31; ++n) FileBin_Close(n);
    EXPECT_TRUE(TempFolder::Exists(folders.save() + "f30"));
    EXPECT_FALSE(Reported());
}

TEST_F(ScriptFiles, BinaryFiles) {
    EXPECT_EQ(FileBin_Open("nowhere", 0), -1);
    EXPECT_EQ(console.text, "Error opening binary file nowhere\n");
    int w = FileBin_Open("bytes.bin", 1);
    // Only the low 8 bits are kept: 300 is written as 0x2C (300 - 256 = 44).
    FileBin_WriteByte(w, 300);
    FileBin_WriteByte(w, 7);
    FileBin_Close(w);
    EXPECT_EQ(TempFolder::Read(folders.save() + "bytes.bin"), std::string("\x2C\x07", 2));

    TempFolder::Write(folders.game() + "ten.bin", "0123456789");
    int r = FileBin_Open("ten.bin", 0);
    FileBin_Seek(r, 4);
    EXPECT_EQ(FileBin_Size(r), 10);
    EXPECT_EQ(FileBin_Position(r), 4);
    EXPECT_EQ(FileBin_ReadByte(r), '4');
    FileBin_WriteByte(r, 'x');   // mode 0 writes nothing, silently
    EXPECT_FALSE(Reported());
    // Offset 10 of a 10-byte file is past the end, so 0 comes back and an error is reported.
    FileBin_Seek(r, 10);
    EXPECT_EQ(FileBin_ReadByte(r), 0);
    EXPECT_TRUE(Reported()) << "reading past the end";
    FileBin_Close(r);
    // A mode 0 handle leaves nothing in the save area after close.
    EXPECT_FALSE(TempFolder::Exists(folders.save() + "ten.bin"));

    // Mode 2 reads the file and writes the whole buffer back.
    int rw = FileBin_Open("bytes.bin", 2);
    // Mode 2 read 0x2C first, so the write lands at offset 1 and replaces 0x07 with 'Z'.
    EXPECT_EQ(FileBin_ReadByte(rw), 0x2C);
    FileBin_WriteByte(rw, 'Z');
    FileBin_Close(rw);
    EXPECT_EQ(TempFolder::Read(folders.save() + "bytes.bin"), std::string("\x2CZ", 2));
    // Number 9 is not open here, so asking its position reports an error.
    FileBin_Position(9);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(FileBin_Open("../escape", 1), -1);
}

// ReadString stops before a line end. ReadLn returns what is left of the line including its end,
// or the rest of the text when no end follows.
TEST_F(ScriptFiles, TextReadersFollowLineEnds) {
    // Python-made texts: LF, CR LF, a byte-order mark, no final line end.
    TempFolder::Write(folders.save() + "t.txt", "ab\r\nc");
    int t = FileText_OpenRead("t.txt");
    ASSERT_GE(t, 1);
    EXPECT_EQ(FileText_ReadString(t), "ab");
    EXPECT_EQ(FileText_Eoln(t), 1);
    EXPECT_EQ(FileText_ReadLn(t), "\r\n");
    EXPECT_EQ(FileText_ReadString(t), "c");
    EXPECT_EQ(FileText_Eof(t), 1);
    EXPECT_EQ(FileText_ReadLn(t), "");
    FileText_Close(t);

    TempFolder::Write(folders.game() + "bom.txt", "\xEF\xBB\xBFone\xFFtwo\nthree");
    t = FileText_OpenRead("bom.txt");
    EXPECT_EQ(FileText_ReadString(t), "onetwo") << "the mark is skipped and a 0xFF byte dropped";
    EXPECT_EQ(FileText_ReadLn(t), "\n");
    EXPECT_EQ(FileText_ReadLn(t), "three");
    FileText_Close(t);

    // Reading numbers skips the blanks and line ends between them.
    int s = FileText_OpenFromString("1 2\n 3");
    EXPECT_EQ(FileText_ReadReal(s), 1);
    EXPECT_EQ(FileText_ReadReal(s), 2);
    EXPECT_EQ(FileText_ReadReal(s), 3);
    FileText_Close(s);

    EXPECT_EQ(FileText_OpenRead("nowhere.txt"), -1);
    EXPECT_EQ(console.text, "ERROR!!! :: Failed to open file: nowhere.txt\n");
    // Number 7 lies in the range 1 to 31 but was never opened, so closing it is silent. 0 and 32
    // are out of range and reported, as is reading a number that is not open.
    FileText_Close(7);
    EXPECT_FALSE(Reported()) << "a number never opened is only marked closed";
    FileText_Close(0);
    EXPECT_TRUE(Reported());
    FileText_Close(32);
    EXPECT_TRUE(Reported());
    FileText_ReadString(3);
    EXPECT_TRUE(Reported());
}

TEST_F(ScriptFiles, TextWritersStoreCrLfAndNumbers) {
    // The subfolder sub/ is created. The LF inside the string and WriteLn each give CR LF, and
    // WriteReal adds a blank after the number.
    int t = FileText_OpenWrite("sub/out.txt");
    FileText_WriteString(t, "x\ny");
    FileText_WriteLn(t);
    FileText_WriteReal(t, 0.5);
    FileText_ReadString(t);
    EXPECT_TRUE(Reported()) << "not open for reading";
    FileText_Close(t);
    EXPECT_EQ(TempFolder::Read(folders.save() + "sub/out.txt"), "x\r\ny\r\n0.5 ");

    // Appending to a game file starts from its copy in the save area.
    TempFolder::Write(folders.game() + "log.txt", "old\r\n");
    // Appending starts from the game folder's copy and writes the result to the save area, leaving
    // the game file as it was.
    t = FileText_OpenAppend("log.txt");
    FileText_WriteString(t, "new");
    FileText_Close(t);
    EXPECT_EQ(TempFolder::Read(folders.save() + "log.txt"), "old\r\nnew");
    EXPECT_EQ(TempFolder::Read(folders.game() + "log.txt"), "old\r\n");
    EXPECT_EQ(FileText_OpenWrite("/etc/x"), -1);
}

TEST_F(ScriptFiles, TheSingleFileStaysInsideTheSaveArea) {
    // The single file writes a real as 10 characters with four decimals ("    0.5000"), and its
    // WriteLn adds a bare LF, unlike the numbered text files.
    File_OpenWrite("single.txt");
    File_WriteReal(0.5);
    File_WriteLn();
    File_WriteString("next");
    File_Close();
    EXPECT_EQ(TempFolder::Read(folders.save() + "single.txt"), "    0.5000\nnext");
    File_OpenRead("single.txt");
    EXPECT_EQ(File_ReadReal(), 0.5);
    EXPECT_EQ(File_ReadLn(), "\n");
    EXPECT_EQ(File_ReadString(), "next");
    EXPECT_EQ(File_Eof(), 1);
    File_Close();

    // A refused name leaves the single file closed, so the following write reports an error
    // instead of writing.
    File_OpenWrite("../x");
    File_WriteString("lost");
    EXPECT_TRUE(Reported()) << "a refused name leaves the file closed";
    EXPECT_FALSE(TempFolder::Exists(folders.tmp / "save/x"));
    File_OpenWrite("/etc/x");
    File_WriteString("lost");
    EXPECT_TRUE(Reported());
}

// Names lists built-ins in registration order. The file families start at 0, and json_encode
// follows the last INI entry and the four web request names.
TEST_F(ScriptFiles, BuiltInsRegisterInFamilyOrder) {
    const std::vector<std::string> names = builtin::Names();
    ASSERT_GE(names.size(), 34u);
    EXPECT_EQ(names[0], "file_bin_open");
    EXPECT_EQ(names[8], "file_text_open_from_string");
    EXPECT_EQ(names[21], "file_open_read");
    EXPECT_EQ(names[31], "file_writeln");
    // The JSON pair sits after the INI built-ins and the web requests' names.
    const auto json = std::find(names.begin(), names.end(), "json_encode");
    ASSERT_NE(json, names.end());
    EXPECT_EQ(std::vector<std::string>(json - 5, json),
              (std::vector<std::string>{"ini_section_delete", "http_post_string", "http_get", "http_get_file",
                                        "http_request"}));
    EXPECT_EQ(*(json + 1), "json_decode");
    // A real passed as the text gives a type error and -1. A string opened from text reads back up
    // to its line end.
    RValue notText = RValue_MakeReal(3);
    builtin::Args args{notText};
    RValue r = builtin::Result("file_text_open_from_string", args);
    EXPECT_EQ(r.val, -1);
    EXPECT_EQ(console.text, "ERROR!!! :: wrong type for filename\n");
    EXPECT_EQ(builtin::Text("file_text_read_string", {builtin::N(builtin::Number("file_text_open_from_string", {builtin::S("hi\n")}))}), "hi");
}

}  // namespace

}  // namespace ZK_UNITY_ID
