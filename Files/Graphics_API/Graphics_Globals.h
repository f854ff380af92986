#pragma once
// Run-wide state of the graphics layer: made by RunWide_Init, released by RunWide_Release.

void Graphics_InitGlobals();
void Graphics_ReleaseGlobals();
