#pragma once
// The controller's saved display settings: what "Settings.dat" may hold and how a value read from it
// is taken.
class CInstance;

namespace shell {

struct Settings {
    int fullscreen = 0;
    int filter = -1;   // -1: to be chosen by DefaultFilter
    int vsync = 0;
};

// Full screen and vertical sync are on above 0.5; a filter other than exactly 0, 1 or 2 is -1.
Settings CheckSettings(double fullscreen, double filter, double vsync);
// 2 when both filter shaders compiled and the display holds four times the view, 1 when they
// compiled, else 0.
int DefaultFilter(CInstance* self, CInstance* other);

}  // namespace shell
