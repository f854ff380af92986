#pragma once
// Sample game data files and damaged copies of them, for the loader's corpus test and the fuzz
// target's seeds. Everything is deterministic: the same arguments give the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zkdata {

// A small game using every chunk the loader reads: general settings, scripts, code with variable
// and function chains (shared bytecode from version 15), strings, texture pages and textures,
// global initialisation code and chunks the loader skips. Its functions "abs" and "sign" are
// built-ins the loader's caller registers; "scr_walk" is one of its scripts.
// With newAudio the options ask for the audio system and the game carries sounds of every kind
// (WAV, Ogg in memory, Ogg decoded when prepared, streamed) with their audio files.
std::vector<uint8_t> SampleGame(uint8_t version, uint32_t major, bool newAudio = false);

// Built-in names the sample games call.
inline const char* const kSampleBuiltIns[] = {"abs", "sign"};

// `count` damaged copies of a block made with a seeded generator: cut short (with the FORM length
// left as it was, or made to match), single and multiple bit flips, and words overwritten with
// values that reach edges (0, all ones, the block size, offsets just past the end).
struct DamagedBlock {
    enum Kind { Cut, CutWithMatchingLength, BitFlips, WordOverwrite } kind;
    std::vector<uint8_t> bytes;
};
std::vector<DamagedBlock> DamagedCopies(const std::vector<uint8_t>& block, uint32_t seed, size_t count);

}  // namespace zkdata
