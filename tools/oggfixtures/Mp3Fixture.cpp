// Writes the MP3 fixtures (one second of a stereo sine at 44,100 Hz, encoded by the reference MP3
// encoder; and a file whose format changes part-way) with the PCM the reference MP3 decoder gives.
#include <lame/lame.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "oggfixtures: %s\n", what);
    std::exit(1);
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (!b.empty() && std::fwrite(b.data(), 1, b.size(), f) != b.size())) Fail("cannot write an MP3 fixture");
    std::fclose(f);
}

std::vector<unsigned char> EncodeMp3(int frames, int channels = 2, int rate = 44100) {
    lame_global_flags* lame = lame_init();
    if (!lame) Fail("MP3 encoder set-up failed");
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_brate(lame, channels == 1 ? 64 : 128);
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) Fail("MP3 encoder parameters refused");
    std::vector<short> pcm(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            pcm[static_cast<size_t>(i) * 2 + c] =
                static_cast<short>(16000.0 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / rate));
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 5 / 4 + 7200 + 16384);
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), frames, out.data(), static_cast<int>(out.size()));
    if (n < 0) Fail("MP3 encoding failed");
    const int m = lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    if (m < 0) Fail("MP3 flush failed");
    out.resize(static_cast<size_t>(n + m));
    lame_close(lame);
    return out;
}

std::vector<unsigned char> DecodeMp3(const std::vector<unsigned char>& mp3, int channels = 2, int rate = 44100) {
    mpg123_init();
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) Fail("MP3 decoder set-up failed");
    mpg123_format_none(h);
    mpg123_format(h, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    mpg123_feed(h, mp3.data(), mp3.size());
    std::vector<unsigned char> pcm;
    unsigned char block[8192];
    for (;;) {
        size_t done = 0;
        const int r = mpg123_read(h, block, sizeof block, &done);
        pcm.insert(pcm.end(), block, block + done);
        if (r == MPG123_NEW_FORMAT || (r == MPG123_OK && done > 0)) continue;
        break;
    }
    mpg123_delete(h);
    return pcm;
}

}  // namespace

void Mp3Fixture(const std::string& dir) {
    const std::vector<unsigned char> mp3 = EncodeMp3(44100);
    WriteFile(dir + "/sine_1s.mp3", mp3);
    WriteFile(dir + "/sine_1s.mp3.pcm", DecodeMp3(mp3));
    // Half a second of stereo at 44,100 Hz, then half a second of mono at 22,050 Hz: two encodings end to
    // end. The reference PCM is the first encoding's alone.
    std::vector<unsigned char> changing = EncodeMp3(22050);
    const std::vector<unsigned char> tail = EncodeMp3(11025, 1, 22050);
    WriteFile(dir + "/format_change.mp3.pcm", DecodeMp3(changing));
    changing.insert(changing.end(), tail.begin(), tail.end());
    WriteFile(dir + "/format_change.mp3", changing);
}
