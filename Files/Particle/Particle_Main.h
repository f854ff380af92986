#pragma once
// Particle systems. First form: nothing is kept yet.

// Matches the embedded images whose names begin with "pt_shape_" to the particle shapes.
void Particle_FindShapeImages();

// Particle start-up; the list of particle systems emptied; the built-in shape textures (made once
// the device exists); every system and type freed (shut-down).
void Particle_Init();
void Particle_ResetList();
void Particle_CreateShapeTextures();
void Particle_FreeAll();
