#pragma once
// Graphics resources from the data file: shaders (kept in the shader table, GR_Shader.h), embedded
// images (read by the texture pages) and the default camera (made through the camera manager).
#include <cstddef>

struct DataView;

// Reads the SHDR chunk (block, payload offset, payload length), replacing the shaders loaded before;
// an entry that does not fit the block or cannot be compiled stays in the table as unusable.
bool Shader_Load(const DataView& block, size_t offset, size_t length);
// Reads the EMBI chunk (Graphics_Texture.cpp).
bool GR_EmbeddedImage_Load(const DataView& block, size_t offset, size_t length);
// Makes a camera and stores its id as the default camera.
void GR_Camera_CreateDefault();
