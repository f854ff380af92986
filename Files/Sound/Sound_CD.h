#pragma once
// CD audio. No CD drive is driven on this platform: none is present and nothing plays.
inline void CD_Play(int, int) {}
inline void CD_Stop() {}
inline void CD_Pause() {}
inline void CD_Resume() {}
inline bool CD_Present() { return false; }
inline bool CD_Playing() { return false; }
