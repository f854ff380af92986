#include <gtest/gtest.h>

#include "Files/Sound/AudioData.h"
#include "Sound/Host/Sound_Mp3Stream.h"

namespace audio_test {
namespace ZK_UNITY_ID {
namespace {

Bytes ReadAll(Mp3Stream& stream) {
    Bytes out;
    uint8_t block[16384];
    while (const size_t n = stream.Read(block, sizeof block)) out.insert(out.end(), block, block + n);
    return out;
}

// Stereo at 44,100 Hz, then mono at 22,050 Hz in the same file: the stream ends where the format changes,
// having given exactly the first part, and starts over on a rewind.
TEST(Mp3StreamTest, AFormatChangeEndsTheStream) {
    const Bytes ref = Fixture("format_change.mp3.pcm");
    ASSERT_GT(ref.size(), 4u * 20000);
    Mp3Stream stream;
    ASSERT_TRUE(stream.Open(Fixture("format_change.mp3")));
    EXPECT_EQ(stream.Channels(), 2);
    EXPECT_EQ(stream.Rate(), 44100);
    const Bytes first = ReadAll(stream);
    EXPECT_EQ(first.size(), ref.size());
    EXPECT_TRUE(first == ref);
    uint8_t more[64];
    EXPECT_EQ(stream.Read(more, sizeof more), 0u);
    stream.Rewind();
    EXPECT_TRUE(ReadAll(stream) == ref);
}

}  // namespace
}  // namespace ZK_UNITY_ID
}  // namespace audio_test
