#pragma once
// From a checked catalogue: the data file, qvl_resources.h (R::), the module table
// (qvl_module.h/.cpp with V::, B:: and CompiledModule_Describe), the assembler stub that embeds
// the data file, and the report. Everything is deterministic: the same catalogue gives the same bytes.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gamedata/Catalogue.h"

namespace gamedata {

struct BuildOptions {
    std::string fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    std::string dataFilePath;  // where data.win will lie, for the assembler stub that embeds it
    // Compiled functions the game sources define; the module gets weak stubs for the others.
    std::set<std::string> defined;
};

// One entry of the compiled function table.
struct FunctionEntry {
    std::string name;
    bool script = false;
};

struct BuildResult {
    std::vector<uint8_t> dataFile;
    std::string resourcesHeader, moduleHeader, moduleSource, asmStub, report;
    std::vector<FunctionEntry> functions;
    std::vector<std::string> stubs;  // catalogued functions no game source defines yet
};

BuildResult Build(const Catalogue& c, const BuildOptions& options);

// The compiled function table in order: scripts, object events by (object, type, number), then room
// and instance creation code.
std::vector<FunctionEntry> FunctionTable(const Catalogue& c);
std::string HandlerName(const Catalogue& c, const ObjectRec& o, const EventDecl& e);

// Names of compiled functions defined in C++ sources below `dir` (definitions at the start of a line).
std::set<std::string> ScanDefinitions(const std::string& dir);

// Resource-name tokens (obj_, spr_, snd_, bg_, rm_, sha_, pth_, scr_) in the C++ sources below `dir`
// that no ledger holds, as "file:line: unknown resource name <token>".
std::vector<std::string> ScanResourceTokens(const std::string& dir, const Catalogue& c);

// Writes `bytes` to `path` unless the file already holds exactly them. True when written.
bool WriteIfChanged(const std::string& path, const std::string& bytes);

}  // namespace gamedata
