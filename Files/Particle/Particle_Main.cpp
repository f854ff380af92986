#include "Particle/Particle_Main.h"

void Particle_FindShapeImages() {}

void Particle_Init() {}
void Particle_ResetList() {}
void Particle_CreateShapeTextures() {}
void Particle_FreeAll() {}
