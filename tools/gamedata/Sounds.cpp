/*
 * Makes placeholder audio from a sound record and packs it as Ogg Vorbis. SynthesiseSound seeds
 * every choice from a hash of the record's name, so the same record always yields the same
 * samples. Music and jingle families get a looping melody over a bass note, and other names pick a
 * voice by keywords. EncodeOgg takes those floats at the shared 22,050 Hz rate, feeds them to
 * libvorbisenc in chunks and appends every Ogg page to one byte vector.
 */
#include "gamedata/Sounds.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace gamedata {

namespace {
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// FNV-1a over the name's bytes, with the 32-bit offset basis and prime; it seeds the pitch choices
// and the noise generator.
uint32_t Hash(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Equal-tempered pitch: 0 gives 440 Hz, 12 gives 880 and -12 gives 220.
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

bool Has(const std::string& name, const char* word) { return name.find(word) != std::string::npos; }
}  // namespace

std::vector<float> SynthesiseSound(const SoundRec& s) {
    // Rounds seconds × rate, so 0.5 s gives 11,025 samples; zero seconds gives an empty buffer.
    const size_t n = static_cast<size_t>(std::lround(s.seconds * kRate));
    std::vector<float> out(n, 0.0f);
    const uint32_t h = Hash(s.name);
    // A xorshift state of zero would stay zero forever, so OR-ing in 1 guarantees an odd, non-zero
    // seed.
    uint32_t noise = h | 1;
    auto rnd = [&]() {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return (noise & 0xffff) / 32768.0 - 1.0;
    };
    static const int kScale[] = {0, 2, 4, 5, 7, 9, 11, 12};
    if (s.family == "music" || s.family == "jingle") {
        // A short melody over a bass note; music loops seamlessly because every note ends at zero.
        const double beat = s.family == "music" ? 0.25 : 0.2;
        const size_t perNote = static_cast<size_t>(beat * kRate);
        for (size_t i = 0; i < n; ++i) {
            const size_t k = i / perNote;
            // Three hash bits chosen by the note index (k % 8 selects bits 3k to 3k+2) are XOR-ed
            // with k % 3, which stays within 0..7 and so within kScale. The second half of every
            // 16 notes is raised 5 semitones. For example, k = 9 reads bits 3–5, XORs with 0 and
            // adds 5.
            const int step = kScale[(h >> (k % 8 * 3)) % 8 ^ (k % 3)] + (k % 16 < 8 ? 0 : 5);
            const double t = static_cast<double>(i % perNote) / kRate;
            const double env = std::sin(kPi * static_cast<double>(i % perNote) / perNote);
            const double melody = std::sin(2 * kPi * Note(step - 12 + static_cast<int>(h % 5)) * t) > 0 ? 0.18 : -0.18;
            const double bass = std::sin(2 * kPi * Note(-24 + static_cast<int>(h % 5)) * t) * 0.2;
            out[i] = static_cast<float>((melody + bass) * env);
        }
        return out;
    }
    int kick = -1;
    // Only nine-character names snd_kick2 to snd_kick7 map to 1..6, which keeps kScale[kick] in
    // range.
    if (s.name == "snd_kick") kick = 0;
    else if (s.name.size() == 9 && s.name.rfind("snd_kick", 0) == 0 && s.name[8] >= '2' && s.name[8] <= '7') kick = s.name[8] - '1';
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate, f = static_cast<double>(i) / n;
        // A linear fade to silence over the whole sound, times an attack ramp that reaches 1 after
        // 2.5 ms (about 55 samples), so the start does not click.
        const double env = (1.0 - f) * std::min(1.0, t * 400);
        double v;
        if (kick >= 0) {
            v = std::sin(2 * kPi * Note(kScale[kick] - 9) * t);  // kicks ascend a scale
        } else if (Has(s.name, "jump") || Has(s.name, "spring")) {
            v = std::sin(2 * kPi * (300 + 500 * f) * t);  // rises
        } else if (Has(s.name, "coin")) {
            v = std::sin(2 * kPi * (t < 0.06 ? 988.0 : 1319.0) * t) > 0 ? 0.6 : -0.6;  // blip
        } else if (Has(s.name, "break") || Has(s.name, "shatter") || Has(s.name, "crumble") || Has(s.name, "explode")) {
            v = rnd();  // noise
        } else {
            // Any other name gets a steady sine h % 24 − 12 semitones from A4, which lies between
            // 220 Hz and about 831 Hz.
            v = std::sin(2 * kPi * Note(static_cast<int>(h % 24) - 12) * t);
        }
        out[i] = static_cast<float>(v * env * 0.5);
    }
    return out;
}

std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, uint32_t serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.0f) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Vorbis encoder refuses the settings");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial & 0x7fffffff));
    std::vector<uint8_t> out;
    ogg_page og;
    auto put = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    ogg_packet header, comm, code;
    // The three header packets are flushed onto pages of their own before any audio, because Ogg
    // Vorbis needs audio to begin on a fresh page.
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    while (ogg_stream_flush(&os, &og)) put(og);

    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // Takes at most 4,096 samples per pass. Once pos reaches the end, chunk is 0 and writing 0
        // tells the encoder the input is over; for empty input this happens on the first pass.
        const size_t chunk = std::min<size_t>(4096, samples.size() - pos);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            std::memcpy(buf[0], samples.data() + pos, chunk * sizeof(float));
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        }
        // Drains every block the encoder can finish into packets and whole pages; the page that
        // carries end-of-stream ends the outer loop.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    put(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        // If the end was signalled but no end-of-stream page came out, the remainder is flushed
        // and the loop stops, so the end is never signalled twice.
        if (chunk == 0 && !eos) {
            while (ogg_stream_flush(&os, &og)) put(og);
            eos = true;
        }
    }
    // vorbis_info is cleared last, after the stream, block and DSP state that were built on it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace gamedata
