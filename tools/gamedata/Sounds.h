#pragma once
// Generated placeholder sounds: deterministic synthesis by name (22,050 Hz mono) and Ogg Vorbis
// encoding through libvorbisenc.
#include <cstdint>
#include <vector>

#include "gamedata/Catalogue.h"

namespace gamedata {

std::vector<float> SynthesiseSound(const SoundRec& s);
// An Ogg Vorbis stream of mono 22,050 Hz samples; `serial` names the stream (deterministic output).
std::vector<uint8_t> EncodeOgg(const std::vector<float>& samples, uint32_t serial);

}  // namespace gamedata
