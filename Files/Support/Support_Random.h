#pragma once
// State of the script random generator: the seed and a table of 16 values drawn from it.
#include <cstdint>

struct RandomState {
    int32_t seed;
    uint32_t table[16];
    int position;
};

extern RandomState g_Random;

// Stores the seed, refills the table from it and restarts at table position 0.
void Random_SetSeed(int32_t seed);
