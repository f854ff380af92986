// The game data builder. Reads the catalogue and the ledgers and writes, only where the content
// changed: data.win, qvl_resources.h, qvl_module.h, qvl_module.cpp, qvl_data.S and qvl_report.txt.
//   qvl_gamedata --game <game folder> --ledger <ledger folder> --out <folder>
//                [--check] [--overlay <test catalogue>]... [--font <face>] [--stamp <file>]
// --check runs the catalogue checks only and writes nothing.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "gamedata/Builder.h"
#include "gamedata/Catalogue.h"

// Parses the options, then loads and checks the catalogue, builds and writes each output; the exit
// code is 2 for bad usage, 1 for catalogue errors or any thrown exception, and 0 otherwise.
int main(int argc, char** argv) {
    gamedata::LoadOptions load;
    gamedata::BuildOptions build;
    std::string out, stamp;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        // Returns the argument after the current option and advances i past it, so the loop does
        // not read it as an option; an option given last with no value exits with code 2 from
        // inside the lambda.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qvl_gamedata: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        // Repeating a single-valued option keeps the last value; only --overlay gathers every
        // value it is given.
        if (!std::strcmp(argv[i], "--game")) load.catalogueDir = next();
        else if (!std::strcmp(argv[i], "--ledger")) load.ledgerDir = next();
        else if (!std::strcmp(argv[i], "--out")) out = next();
        else if (!std::strcmp(argv[i], "--overlay")) load.overlays.push_back(next());
        else if (!std::strcmp(argv[i], "--font")) build.fontFile = next();
        else if (!std::strcmp(argv[i], "--stamp")) stamp = next();
        else if (!std::strcmp(argv[i], "--check")) check = true;
        else {
            std::fprintf(stderr, "qvl_gamedata: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // --out may be left out only with --check, because that path returns before anything is
    // written.
    if (load.catalogueDir.empty() || load.ledgerDir.empty() || (!check && out.empty())) {
        std::fprintf(stderr, "usage: qvl_gamedata --game DIR --ledger DIR --out DIR [--check] [--overlay FILE]...\n");
        return 2;
    }
    try {
        gamedata::Catalogue c = gamedata::LoadCatalogue(load);
        for (const std::string& e : c.errors) std::fprintf(stderr, "%s\n", e.c_str());
        // Every load error is printed before failing, so one run reports all of them.
        if (!c.errors.empty()) return 1;
        if (check) return 0;
        std::filesystem::create_directories(out);
        // data.win's absolute path is set in the build options before Build runs.
        build.dataFilePath = std::filesystem::absolute(out + "/data.win").string();
        build.defined = gamedata::ScanDefinitions(load.catalogueDir);
        gamedata::BuildResult r = gamedata::Build(c, build);
        // data.win's bytes are copied into a string so the same writer serves the binary and the
        // text outputs.
        gamedata::WriteIfChanged(out + "/data.win", std::string(r.dataFile.begin(), r.dataFile.end()));
        gamedata::WriteIfChanged(out + "/qvl_resources.h", r.resourcesHeader);
        gamedata::WriteIfChanged(out + "/qvl_module.h", r.moduleHeader);
        gamedata::WriteIfChanged(out + "/qvl_module.cpp", r.moduleSource);
        gamedata::WriteIfChanged(out + "/qvl_data.S", r.asmStub);
        gamedata::WriteIfChanged(out + "/qvl_report.txt", r.report);
        // The stamp is written only after every output above succeeded; an exception skips it.
        if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "built\n";
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvl_gamedata: %s\n", e.what());
        return 1;
    }
    return 0;
}
