// Writes the Ogg Vorbis fixtures the audio tests decode, each with the PCM the reference decoder
// gives for it (16-bit little-endian, interleaved). Built and run at build time; it links the
// reference encoder and decoder and never the engine.
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A page goes out as its header followed by its body, the order the pages take in an Ogg file.
void Append(Bytes& out, const ogg_page& pg) {
    out.insert(out.end(), pg.header, pg.header + pg.header_len);
    out.insert(out.end(), pg.body, pg.body + pg.body_len);
}

// Encodes frames of a sine (each channel a different pitch) at the rate; 0 frames gives a stream
// with headers and no audio.
Bytes Encode(int channels, long rate, long frames, float quality = 0.3f) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        std::fprintf(stderr, "oggfixtures: encoder set-up failed\n");
        std::exit(1);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // A fixed stream serial puts the same serial number in every page on every run.
    ogg_stream_init(&os, 1234);
    Bytes out;
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    // The three header packets are flushed onto their own pages before any audio is fed in, so the
    // audio begins on a new page.
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    ogg_page pg;
    while (ogg_stream_flush(&os, &pg)) Append(out, pg);

    long done = 0;
    const long chunk = 1024;
    bool eos = false;
    while (!eos) {
        // Takes up to 1024 frames per round. n drops to 0 once all frames are in, and does so at
        // once when frames is 0.
        const long n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buf[c][i] = 0.5f * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * static_cast<double>(done + i) / rate);
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            done += n;
        } else {
            // A write of zero frames marks the end of input, so the encoder gives out its last
            // packets.
            vorbis_analysis_wrote(&vd, 0);
        }
        // Each block the encoder has ready is analysed and passed to the bitrate stage. The
        // packets it releases are paged out as pages fill.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &pg)) {
                    Append(out, pg);
                    if (ogg_page_eos(&pg)) eos = true;
                }
            }
        }
        // After the end of input, any pages still buffered are flushed. The loop then ends even if
        // no page carried the end-of-stream flag.
        if (n <= 0) {
            while (ogg_stream_flush(&os, &pg)) {
                Append(out, pg);
                if (ogg_page_eos(&pg)) eos = true;
            }
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A read cursor over an encoded buffer, for the vorbisfile callbacks. The buffer stays owned by
// the caller.
struct Mem {
    const Bytes* b;
    size_t pos;
};
size_t MRead(void* p, size_t s, size_t n, void* d) {
    auto* m = static_cast<Mem*>(d);
    // The request is clamped to the bytes left. At the end this returns 0, which vorbisfile takes
    // as end of file.
    size_t want = s * n, left = m->b->size() - m->pos;
    if (want > left) want = left;
    std::memcpy(p, m->b->data() + m->pos, want);
    m->pos += want;
    return want;
}
int MSeek(void* d, ogg_int64_t off, int whence) {
    auto* m = static_cast<Mem*>(d);
    ogg_int64_t p = whence == SEEK_SET ? off : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos) + off
                                                                  : static_cast<ogg_int64_t>(m->b->size()) + off;
    // A target outside 0..size returns -1 and leaves the position as it was. SEEK_END with -4 on a
    // 100-byte buffer moves to 96.
    if (p < 0 || p > static_cast<ogg_int64_t>(m->b->size())) return -1;
    m->pos = static_cast<size_t>(p);
    return 0;
}
long MTell(void* d) { return static_cast<long>(static_cast<Mem*>(d)->pos); }

// The reference decode (stereo and mono as they are; no fixture with more channels is decoded).
Bytes Decode(const Bytes& ogg) {
    Mem m{&ogg, 0};
    OggVorbis_File vf;
    // There is no close callback, as there is nothing to release.
    const ov_callbacks cb = {MRead, MSeek, nullptr, MTell};
    Bytes pcm;
    // A stream that will not open gives empty PCM, so its .pcm file is written empty.
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return pcm;
    char buf[4096];
    int bs = 0;
    long n;
    while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bs)) > 0) pcm.insert(pcm.end(), buf, buf + n);
    ov_clear(&vf);
    return pcm;
}

// CRC-32 with polynomial 0x04c11db7, most significant bit first, starting at 0 with no final XOR;
// this is the Ogg page checksum.
uint32_t PageCrc(const unsigned char* p, size_t n) {
    uint32_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc ^= static_cast<uint32_t>(p[i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// The last page claims granule 2^40: a decoder reading the length from it sees terabytes.
Bytes ForgeLength(Bytes ogg) {
    size_t last = 0;
    // Each match overwrites last, so it ends at the capture pattern of the final page.
    for (size_t i = 0; i + 4 <= ogg.size(); ++i)
        if (std::memcmp(&ogg[i], "OggS", 4) == 0) last = i;
    unsigned char* pg = &ogg[last];
    const int nseg = pg[26];
    size_t body = 0;
    for (int i = 0; i < nseg; ++i) body += pg[27 + i];
    // The page length is the 27-byte header, plus a segment table of byte 26's count, plus the sum
    // of that table's entries.
    const size_t len = 27 + static_cast<size_t>(nseg) + body;
    const uint64_t granule = uint64_t{1} << 40;
    // The granule position is 8 little-endian bytes at offset 6.
    for (int i = 0; i < 8; ++i) pg[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
    // The checksum covers the page with its own field zeroed. The field is therefore cleared
    // first, and the new CRC is stored there little-endian.
    std::memset(pg + 22, 0, 4);
    const uint32_t crc = PageCrc(pg, len);
    for (int i = 0; i < 4; ++i) pg[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return ogg;
}

void Write(const std::string& path, const Bytes& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // An empty buffer still creates the file, but nothing is written to it.
    if (!f || (!b.empty() && std::fwrite(b.data(), 1, b.size(), f) != b.size())) {
        std::fprintf(stderr, "oggfixtures: cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

void Fixture(const std::string& dir, const char* name, const Bytes& ogg, bool withPcm = true) {
    Write(dir + "/" + name + ".ogg", ogg);
    // Fixtures passed false get only the .ogg file.
    if (withPcm) Write(dir + "/" + name + ".pcm", Decode(ogg));
}

}  // namespace

// Defined in Mp3Fixture.cpp; it writes the MP3 fixtures into the same folder.
void Mp3Fixture(const std::string& dir);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: oggfixtures <output folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    Fixture(dir, "sine_mono_22050", Encode(1, 22050, 22050));
    Fixture(dir, "sine_stereo_44100", Encode(2, 44100, 44100));
    Fixture(dir, "pcm_20000", Encode(2, 44100, 5000));      // 20,000 bytes of 16-bit stereo
    Fixture(dir, "empty", Encode(2, 44100, 0));             // headers, no audio
    Fixture(dir, "loop_short", Encode(2, 44100, 1250));     // 5,000 bytes, under one 16 KB block
    Fixture(dir, "three_channels", Encode(3, 44100, 4410), false);
    Fixture(dir, "forged_length", ForgeLength(Encode(2, 44100, 44100)), false);
    // 441,000 frames is ten seconds at 44,100 Hz.
    Fixture(dir, "stereo_10s", Encode(2, 44100, 441000));
    // 220,500 frames is five seconds.
    Fixture(dir, "jingle_5s", Encode(2, 44100, 220500));
    Fixture(dir, "stereo_4s", Encode(2, 44100, 176400));  // loops in step with stereo_10s in a sync group
    Mp3Fixture(dir);
    return 0;
}
