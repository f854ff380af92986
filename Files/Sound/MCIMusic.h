#pragma once
// The MP3 music player of the older sound system. First form: no music is played.
void MCIMusic_Init();
void MCIMusic_Quit();
void MCIMusic_Tick();
