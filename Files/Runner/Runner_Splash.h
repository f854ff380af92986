#pragma once
// The splash screen shown while the game starts: "splash.png" from the game's folder, letterboxed
// into the window for five frames. Never shown headless.

// The rectangle an image takes in the window: the image's aspect kept, centred, with equal margins
// on the two sides that are too long (top and bottom, or left and right).
struct SplashRect {
    float left, top, right, bottom;
};
SplashRect Splash_Letterbox(float windowW, float windowH, float imageW, float imageH);

// True when the game's folder holds "splash.png". (The built-in splash image that general-chunk flag
// 0x10000 asks for is not carried by this runner.)
bool Splash_IsAvailable();
// Draws the splash for a frame number; -1 frees what it loaded.
void Splash_Draw(int frame);
void Runner_ShowSplash();

// The settings of script-shown splash screens (the splash_ and show_ built-ins). Nothing on this
// platform shows such a screen or reads them.
struct SplashSettings {
    char* caption;   // own copy, or null
    bool fullscreen;
    bool main;
    int width, height;
    bool adapt, border, top, cursor, interrupt, stopKey, stopMouse;
    int colour;
    double scale;
};
extern SplashSettings g_SplashSettings;
// The start values (the caption freed); Splash_ReleaseSettings frees the caption.
void Splash_ResetSettings();
void Splash_ReleaseSettings();
void Splash_SetCaption(const char* text);
// The script splash back ends: nothing to show on this platform, so each reports success.
bool Splash_ShowVideo(const char* file, bool loop);
bool Splash_ShowImage(const char* file, int delay);
bool Splash_ShowText(const char* file, int delay);
