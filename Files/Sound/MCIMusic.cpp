/*
 * Start, stop and per-frame hooks for the MP3 music player; each does nothing.
 */
#include "Sound/MCIMusic.h"

void MCIMusic_Init() {}
void MCIMusic_Quit() {}
void MCIMusic_Tick() {}
