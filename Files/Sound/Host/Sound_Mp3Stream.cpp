#include "Sound/Host/Sound_Mp3Stream.h"

#include <mpg123.h>

#include <mutex>

namespace {
// libmpg123 1.31 needs no global start, but older forms of the library do; once per process.
void LibraryInit() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}
}  // namespace

Mp3Stream::~Mp3Stream() {
    if (m_handle) mpg123_delete(m_handle);
}

bool Mp3Stream::Start() {
    if (m_handle) mpg123_delete(m_handle);
    m_handle = mpg123_new(nullptr, nullptr);
    if (!m_handle) return false;
    mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(m_handle);
    for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
        mpg123_format(m_handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(m_handle) != MPG123_OK) return false;
    if (mpg123_feed(m_handle, m_bytes.data(), m_bytes.size()) != MPG123_OK) return false;
    return true;
}

bool Mp3Stream::Open(std::vector<uint8_t> bytes) {
    LibraryInit();
    m_bytes = std::move(bytes);
    if (m_bytes.empty() || !Start()) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    // The format is known once the first frame is read; without one the file is not ours.
    off_t pos = 0;
    unsigned char* data = nullptr;
    size_t n = 0;
    int r;
    do {
        r = mpg123_decode_frame(m_handle, &pos, &data, &n);
    } while (r == MPG123_OK);
    if (r != MPG123_NEW_FORMAT || mpg123_getformat(m_handle, &rate, &channels, &encoding) != MPG123_OK ||
        (channels != 1 && channels != 2))
        return false;
    m_rate = rate;
    m_channels = channels;
    return Start();
}

size_t Mp3Stream::Read(uint8_t* out, size_t size) {
    if (!m_handle) return 0;
    size_t total = 0;
    while (total < size) {
        size_t done = 0;
        const int r = mpg123_read(m_handle, out + total, size - total, &done);
        total += done;
        if (r == MPG123_NEW_FORMAT) {
            long rate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(m_handle, &rate, &ch, &enc);
            // A change of format inside the file ends it: the buffers keep one format. The decoder goes
            // with it, so later reads give nothing until a rewind.
            if (rate != m_rate || ch != m_channels) {
                mpg123_delete(m_handle);
                m_handle = nullptr;
                break;
            }
            continue;
        }
        if (r != MPG123_OK || done == 0) break;
    }
    // Whole frames only.
    const size_t frame = static_cast<size_t>(m_channels) * 2;
    return total - total % frame;
}

void Mp3Stream::Rewind() {
    if (!m_bytes.empty()) Start();
}
