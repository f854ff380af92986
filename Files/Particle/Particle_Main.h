#pragma once
// Particle systems. First form: nothing is kept yet.

// Matches the embedded images whose names begin with "pt_shape_" to the particle shapes.
void Particle_FindShapeImages();
