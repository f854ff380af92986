// Writes the sample games as seed inputs for the loader's fuzz target, and assembled programs for
// the bytecode target: fuzz_make_seeds <folder> [<bytecode folder>].
#include <cstdio>
#include <fstream>
#include <string>

#include "datafile/DataFileSamples.h"
#include "vmasm/VmAsm.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> [<bytecode folder>]\n", argv[0]);
        return 2;
    }
    const struct {
        uint8_t version;
        uint32_t major;
    } samples[] = {{16, 2}, {15, 1}, {14, 2}, {14, 1}, {10, 1}, {7, 1}};
    for (const auto& s : samples) {
        std::vector<uint8_t> game = zkdata::SampleGame(s.version, s.major);
        std::string path = std::string(argv[1]) + "/sample_v" + std::to_string(s.version) + "_m" +
                           std::to_string(s.major) + ".win";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(game.data()),
                                                     static_cast<std::streamsize>(game.size()));
    }
    if (argc == 3) {
        const char* const programs[] = {
            "push.i.e 3\nconv.i.v\npop.v.v local 100000\ntop: push.l.v 100000\npush.i.e 1\nsub.i.v\n"
            "pop.v.v local 100000\npush.l.v 100000\npush.i.e 0\nset.i.v gt\nbt top\nexit.i",
            "push.i.e -3\npushenv pe\nbody: push.i.e 1\npopz.i\npe: popenv body\npush.i.e 1\ndup.i 0\nadd.i.i\nret.i",
            "push.i.e 1\npush.i.e 2\npop.e.i 1 0\npush.i 5\nbreak -1\npopz.i\ncall.i 100000 0\nret.v",
            "push.d 1.5\npush.i.e 2\nconv.i.d\nmul.d.d\nret.d",
        };
        int n = 0;
        for (const char* text : programs) {
            std::vector<uint32_t> words = vmasm::AssembleOrThrow(text);
            std::string path = std::string(argv[2]) + "/program_" + std::to_string(n++) + ".bin";
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(words.data()),
                                                         static_cast<std::streamsize>(4 * words.size()));
        }
    }
    return 0;
}
