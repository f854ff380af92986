/*
 * Resolves the Ogg fixture folder against the program folder once and returns its path.
 */
#include "Files/Sound/AudioData.h"
#include "ProgramFolder.h"

namespace audio_test {

const char* OggFixtureDir() {
    static const std::string dir = FromProgramFolder(ZK_OGG_FIXTURE_DIR);
    return dir.c_str();
}

}  // namespace audio_test
