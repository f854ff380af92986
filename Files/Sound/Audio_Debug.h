#pragma once
// The audio debug display: a table of the audio layer's sources drawn through the debug overlay.
void Audio_DrawSourceDebug();
// The report of the sync group chosen by audio_sync_group_debug (overlay flag 0x20).
void Audio_DrawSyncGroupDebug();
