#pragma once
// The audio debug display: a table of the audio layer's sources drawn through the debug overlay.
void Audio_DrawSourceDebug();
