#pragma once
// The rules by which a section's text modifiers turn their text into what they hand over: a number,
// a destination split from its section, and the stretch between a modifier and its marker.
#include <string>
#include <utility>

namespace modifiers {

// The largest number a modifier's text gives: a level file cannot ask for a speed or a rope length
// that throws the game off its map.
constexpr double kNumberCap = 65535;

// The digits of `text` read as one whole number ("2.5" is 25, "-3" is 3), at most kNumberCap; false
// when the text holds no digit, and then nothing is written.
bool TextNumber(const char* text, double* value);

// "DOOR2,BONUS" is {"DOOR2", "BONUS"}: the part before the first comma, and the rest without its
// commas; a text without a comma stays whole with an empty second part.
std::pair<std::string, std::string> SplitAtComma(const char* text);

// The stretch a ranged object works in: from the smaller to the larger of the two x positions.
std::pair<double, double> Range(double modifierX, double markerX);

// The left limit: a marker left of the modifier moves `xmin` to it; any other leaves it.
double LeftLimit(double modifierX, double markerX, double xmin);

}  // namespace modifiers
