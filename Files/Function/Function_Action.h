#pragma once
// The action library's run-wide state and the pieces its tests reach directly.
#include <cstdint>

constexpr int kActionParticleSlots = 16;

// The one particle system the particle actions share (-1 while there is none) and its type and
// emitter slots (-1 when empty).
struct ActionParticles {
    int system = -1;
    int types[kActionParticleSlots];
    int emitters[kActionParticleSlots];
};
extern ActionParticles g_ActionParticles;

// action_if_dice: true for sides of 1 or less, else 1001 chances in round(sides * 1000) (saturated).
bool Action_Dice(double sides);

// The health bar's back colour and its bar colours at empty, half and full health.
struct HealthColours {
    uint32_t back, empty, half, full;
};
HealthColours Action_HealthColours(int back, int bar);

// Opens an address with the desktop's opener; only http://, https:// and mailto: addresses are handed
// on. False for any other text or when the opener could not start.
bool Action_OpenWebpage(const char* address);
// The opener the webpage action starts (Shell_Open); tests put a fake in its place.
using ActionShellOpener = bool (*)(const char* file, const char* parameters, const char* folder);
void Action_SetShellOpener(ActionShellOpener opener);

// Draws and shows the frame, then opens the next one (a sleep that redraws).
void Action_RedrawFrame();
