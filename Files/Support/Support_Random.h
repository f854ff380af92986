#pragma once
// The script random generator: a WELL512 generator (16 words of state) seeded by a linear
// congruential expansion of one 32-bit seed. Everything drawn at random shares it, so a fixed seed
// repeats every random decision.
#include <cstdint>

struct RandomState {
    int32_t seed;
    uint32_t table[16];   // the state words
    int position;         // the current word
    uint32_t mask;        // tempering mask of the step
};

extern RandomState g_Random;

// Stores the seed, refills the table from it and restarts at table position 0.
void Random_SetSeed(int32_t seed);
// The old version's tempering mask; it differs only in a bit the step always clears.
void Random_SetOldVersion(bool old);
// One step: the new word.
uint32_t Random_Next();
// u * x for u = word / 2^32 (x exactly 1: u itself).
double Random_NextReal(double x);
// The word modulo |n|; a draw with 0 gives 0.
uint32_t Random_NextInt(int32_t n);
// A 63-bit draw (two words) modulo |m| with the sign of m; a draw with 0 gives 0.
int64_t Random_NextInt64(int64_t m);
// irandom(n): 0 to n inclusive (n to 0 when negative); two words.
int64_t Random_IRandom(int64_t n);
// irandom_range(a, b): min to max inclusive; two words.
int64_t Random_IRandomRange(int64_t a, int64_t b);
// The seed randomize takes from the clock: its start reading plus the microseconds since.
uint32_t Random_SeedFromClock();
