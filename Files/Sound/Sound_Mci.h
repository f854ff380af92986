#pragma once
// The MP3 music player of the older sound system and the CD audio player, both speaking the
// media-control command language to the host (Sound/Host/Sound_MciHost.h).
#include <string>

// MP3 music player.
void MCIMusic_Init();
void MCIMusic_Quit();
void MCIMusic_Tick();
void MCIMusic_Play(const char* file, bool loop);
void MCIMusic_Stop();
bool MCIMusic_IsOpen();
bool MCIMusic_IsPlaying();
void MCIMusic_SetVolume(float volume);
int MCIMusic_AliasNumber();  // n of the open alias MediaFile<n>, 0 when none

// CD audio player (one operation per cd_* built-in).
void CDAudio_Init();
bool CDAudio_Present();
int CDAudio_TrackCount();
bool CDAudio_IsPlaying();
bool CDAudio_IsPaused();
int CDAudio_Track();
int CDAudio_Length();
int CDAudio_TrackLength(int track);
int CDAudio_Position();
int CDAudio_TrackPosition();
void CDAudio_Play(int first, int last);
void CDAudio_Stop();
void CDAudio_Pause();
void CDAudio_Resume();
void CDAudio_SetPosition(int ms);
void CDAudio_SetTrackPosition(int ms);
void CDAudio_OpenDoor();
void CDAudio_CloseDoor();

// A script's raw command: the answer's text (at most 255 characters), "" when it fails.
std::string MCI_Command(const char* command);
