/*
 * Builds fixed test inputs. It makes three small images with the image-file writers. It extends
 * the data file writer's sample game with TPAG, TXTR and EMBI chunks, whose offsets are absolute
 * positions in the whole buffer. It also makes damaged copies of any inputs. The TPAG chunk must
 * be written before EMBI, because EMBI stores the TPAG entry offset that the TPAG payload
 * captures.
 */
#include "images/ImageSamples.h"

#include <string>

#include "datafile/DataFileSamples.h"
#include "datafile/DataFileWriter.h"
#include "images/ImageFiles.h"

namespace zkimage {

namespace {
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Writes the low byte, then the high byte. The unsigned cast keeps the two's-complement bits, so
// -1 becomes FF FF.
void Put16(std::vector<uint8_t>& b, int16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
// Appends a chunk whose payload the callback writes knowing its own absolute start.
template <typename F>
void Chunk(std::vector<uint8_t>& b, const char* tag, F payload) {
    b.insert(b.end(), tag, tag + 4);
    // The length word is written as zero and patched once the payload's size is known. It counts
    // only the payload, not the tag or the length word itself.
    size_t lengthAt = b.size();
    Put32(b, 0);
    size_t start = b.size();
    // start is the payload's offset in the whole buffer, so a payload can store absolute offsets
    // to its own contents.
    payload(b, static_cast<uint32_t>(start));
    uint32_t length = static_cast<uint32_t>(b.size() - start);
    for (int i = 0; i < 4; ++i) b[lengthAt + i] = static_cast<uint8_t>(length >> (8 * i));
}
}  // namespace

std::vector<std::vector<uint8_t>> SampleImages() {
    std::vector<uint8_t> rgba;
    // Sixteen pixels, 64 bytes, for a 4 × 4 image. Red steps 0, 16 … 240 from pixel to pixel.
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {static_cast<uint8_t>(i * 16), 0x40, 0x80, 0xFF});
    std::vector<uint8_t> words;
    // Sixteen little-endian 16-bit words: the low byte steps by 17 from 0 to 255, and the high
    // byte is always 0xF0.
    for (int i = 0; i < 16; ++i) words.insert(words.end(), {static_cast<uint8_t>(i * 17), 0xF0});
    return {Raw(4, 4, 0, rgba), Raw(4, 4, 1, words), Png(4, 4, rgba)};
}

std::vector<uint8_t> SampleGameWithTextures() {
    std::vector<uint8_t> b = zkdata::SampleGame(16, 1);
    std::vector<std::vector<uint8_t>> images = SampleImages();
    uint32_t entries = 0;
    Chunk(b, "TPAG", [&](std::vector<uint8_t>& out, uint32_t start) {
        Put32(out, 2);
        // The entries follow the count and two offset words, 12 bytes in. Each entry is eleven
        // 16-bit fields, 22 bytes, so the second entry starts at entries + 22. Only the last field
        // differs: 0 in the first entry, 1 in the second.
        entries = start + 12;
        Put32(out, entries);
        Put32(out, entries + 22);
        for (int e = 0; e < 2; ++e)
            for (int16_t f : {int16_t(0), int16_t(0), int16_t(4), int16_t(4), int16_t(0), int16_t(0), int16_t(4),
                              int16_t(4), int16_t(4), int16_t(4), int16_t(e)})
                Put16(out, f);
    });
    Chunk(b, "TXTR", [&](std::vector<uint8_t>& out, uint32_t start) {
        Put32(out, 2);
        // Two records of two words each (16 bytes) follow this header, and the image data starts
        // right after them. Only the 32-bit RAW image and the PNG are stored; the 16-bit RAW image
        // is left out.
        uint32_t records = start + 12;
        Put32(out, records);
        Put32(out, records + 8);
        uint32_t first = records + 16;
        Put32(out, 0);
        Put32(out, first);
        Put32(out, 0);
        Put32(out, first + static_cast<uint32_t>(images[0].size()));
        out.insert(out.end(), images[0].begin(), images[0].end());
        out.insert(out.end(), images[2].begin(), images[2].end());
    });
    Chunk(b, "EMBI", [&](std::vector<uint8_t>& out, uint32_t start) {
        Put32(out, 1);
        Put32(out, 1);
        const std::string name = "pt_shape_disk";
        Put32(out, start + 16 + 4);   // the text after its length word
        // Points at the first TPAG entry. entries is only set once the TPAG payload has run.
        Put32(out, entries);
        Put32(out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        // The terminating zero follows the text but is not counted in its length word.
        out.push_back(0);
    });
    // Recomputed once every chunk is appended, counting everything after the first 8 bytes.
    zkdata::SetFormLength(b, static_cast<uint32_t>(b.size() - 8));
    return b;
}

std::vector<std::vector<uint8_t>> Damaged(const std::vector<std::vector<uint8_t>>& inputs) {
    std::vector<std::vector<uint8_t>> out;
    for (const std::vector<uint8_t>& in : inputs) {
        // Any cut at or past the input's size is skipped. A 100-byte input gives copies of 3, 15,
        // 20, 50 and 99 bytes.
        for (size_t cut : {size_t{3}, size_t{15}, size_t{20}, in.size() / 2, in.size() - 1})
            if (cut < in.size()) out.emplace_back(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(cut));
        for (size_t step : {size_t{7}, size_t{13}, size_t{29}}) {
            std::vector<uint8_t> d = in;
            // Flips bytes from offset 4 onwards, every 35, 65 or 145 bytes. Each is XORed with
            // 0xA5 plus its offset, truncated to a byte, so byte 4 gets 0xA9.
            for (size_t i = 4; i < d.size(); i += step * 5) d[i] ^= static_cast<uint8_t>(0xA5 + i);
            out.push_back(std::move(d));
        }
        std::vector<uint8_t> big = in;   // every size field as large as it gets
        // Sets the top byte of each 4-byte word from offset 4 up to offset 63. Read as a
        // little-endian u32, each of those words is then at least 0x7F000000.
        for (size_t i = 4; i + 4 <= big.size() && i < 64; i += 4) big[i + 3] = 0x7F;
        out.push_back(std::move(big));
    }
    return out;
}

}  // namespace zkimage
