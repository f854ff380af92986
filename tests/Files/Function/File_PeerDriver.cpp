// Calls file-family built-ins read from standard input, one call a line, over the game folder and save
// area named on the command line, and prints each result, for the peer checks against Python's
// standard library. A line is tab-separated: the built-in's name, then arguments "s:<hex bytes>" or
// "n:<number>"; "grid <index>" prints a grid's width, height and cells; "secure s:<json>" the secure
// map bytes of a JSON text. Results print as "s:<hex>",
// "n:<number>" or "-" (none set).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Code/Code_Function.h"
#include "Code/Code_RValue.h"
#include "Code/Code_StringHelpers.h"
#include "Code/Code_Variable.h"
#include "Function/Function_Families.h"
#include "IO/IO_ScriptFiles.h"
#include "Runner/Runner_Globals.h"
#include "Services/Options.h"
#include "Services/Paths.h"
#include "Platform/MemoryManager.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_SecureMap.h"

namespace {

// Writes two lowercase digits per byte. Reading each byte as unsigned char makes byte 0xff print
// as "ff" instead of a sign-extended value. Example: "A" becomes "41".
std::string Hex(const std::string& bytes) {
    std::string s;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        s += two;
    }
    return s;
}

// Reads two digits at a time, so an odd trailing digit is dropped. std::stoi throws on a pair that
// is not hex. Example: "4142" becomes "AB".
std::string FromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// Texts print as hex, so any byte survives the line format. Reals print with %.17g, which is
// enough digits to round-trip a double exactly. Every other kind prints "-".
void Print(const RValue& v) {
    switch (RValue_Kind(&v)) {
    case VALUE_STRING: std::printf("s:%s", Hex(RValue_GetCString(&v)).c_str()); break;
    case VALUE_REAL: std::printf("n:%.17g", v.val); break;
    default: std::printf("-"); break;
    }
}

// Prints "none" for an index with no grid. Otherwise it prints the width and height, then the
// cells row by row, x varying fastest.
void PrintGrid(int index) {
    CDS_Grid* g = DS_FindGrid(index);
    if (!g) {
        std::printf("none");
        return;
    }
    std::printf("%d %d", g->Width(), g->Height());
    for (int y = 0; y < g->Height(); ++y)
        for (int x = 0; x < g->Width(); ++x) {
            std::printf(" ");
            Print(*g->Cell(x, y));
        }
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument count other than the two folders prints usage and exits with 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: file_peer_driver <game folder> <save folder>\n");
        return 2;
    }
    RunWide_Init();
    // Points the game file at <game folder>/data.win. The working directory set two lines below is
    // taken from this same path, so the order matters.
    const std::string dataFile = std::string(argv[1]) + "/data.win";
    Options_SetText(&g_GameFilePath, dataFile.c_str());
    Runner_PathsReleasePass();
    Variable_BuiltIn_FreeAll();
    Variable_BuiltIn_SetWorkingDirectory(g_GameFilePath);
    Runner_SetSavePrePend(argv[2]);
    // Registers the file family only after the game, working and save paths are in place.
    Function_File_Init();

    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> parts;
        std::stringstream in(line);
        // Splits the line on tabs. An empty line yields no parts and is skipped, printing nothing
        // at all, not even a newline.
        for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
        if (parts.empty()) continue;
        if (parts[0] == "grid" && parts.size() == 2) {
            PrintGrid(std::atoi(parts[1].c_str()));
        } else if (parts[0] == "secure" && parts.size() == 2) {
            size_t length = 0;
            // substr(2) drops the "s:" prefix. Passing c_str() means the bytes after an embedded
            // zero are not encoded.
            char* encoded = DS_SecureEncode(FromHex(parts[1].substr(2)).c_str(), &length);
            std::printf("s:%s", Hex(std::string(encoded, length)).c_str());
            // The encoded buffer belongs to the caller and is released with MM_Free once it has
            // been printed.
            MM_Free(encoded);
        } else {
            std::vector<RValue> args;
            for (size_t i = 1; i < parts.size(); ++i) {
                RValue v = RValue_MakeReal(0);
                // Any argument not starting with "s:" is read as a number after skipping its first
                // two characters, on the assumption that they are "n:".
                if (parts[i].rfind("s:", 0) == 0) RValue_SetString(&v, FromHex(parts[i].substr(2)).c_str());
                else v = RValue_MakeReal(std::strtod(parts[i].c_str() + 2, nullptr));
                args.push_back(v);
            }
            int id = -1;
            RValue result = RValue_MakeUndefined();
            // An unknown built-in name prints "unknown" and leaves the result undefined.
            if (!Function_Find(parts[0].c_str(), &id)) {
                std::printf("unknown");
            } else {
                // The built-in is called with no self or other instance, so only instance-free
                // behaviour can be checked this way.
                Function_Entry(id)->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
                Print(result);
            }
            // Frees the result and each argument for every line, so texts do not pile up over a
            // long session.
            RValue_Free(&result);
            for (RValue& v : args) RValue_Free(&v);
        }
        std::printf("\n");
        // Flushes after every answer, so a peer reading through a pipe gets it before sending the
        // next line.
        std::fflush(stdout);
    }
    // Tears down in roughly the reverse order of setup and clears the save prefix and game path.
    File_Shutdown();
    Function_FreeAll();
    Runner_SetSavePrePend(nullptr);
    Options_SetText(&g_GameFilePath, nullptr);
    Runner_PathsReleasePass();
    Variable_BuiltIn_FreeAll();
    RunWide_Release();
    return 0;
}
