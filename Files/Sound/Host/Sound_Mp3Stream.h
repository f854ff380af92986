#pragma once
// An MP3 file image decoded by libmpg123 into 16-bit samples at the file's own rate.
#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

class Mp3Stream {
public:
    Mp3Stream() = default;
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // False when the bytes hold no MP3 frame libmpg123 can decode.
    bool Open(std::vector<uint8_t> bytes);
    // Up to `size` bytes of interleaved samples; 0 at the end (or on a decode error).
    size_t Read(uint8_t* out, size_t size);
    void Rewind();
    int Channels() const { return m_channels; }
    long Rate() const { return m_rate; }

private:
    bool Start();
    std::vector<uint8_t> m_bytes;
    mpg123_handle_struct* m_handle = nullptr;
    int m_channels = 2;
    long m_rate = 44100;
};
