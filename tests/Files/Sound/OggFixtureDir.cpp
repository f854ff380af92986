#include "Files/Sound/AudioData.h"

namespace audio_test {

const char* OggFixtureDir() { return ZK_OGG_FIXTURE_DIR; }

}  // namespace audio_test
