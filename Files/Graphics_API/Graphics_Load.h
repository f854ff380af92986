#pragma once
// Graphics resources from the data file. First form: shaders are accepted and not kept yet; embedded
// images are read by the texture pages; the default camera is made through the camera manager.
#include <cstddef>

struct DataView;

// Reads the SHDR chunk (block, payload offset, payload length).
bool Shader_Load(const DataView& block, size_t offset, size_t length);
// Reads the EMBI chunk (Graphics_Texture.cpp).
bool GR_EmbeddedImage_Load(const DataView& block, size_t offset, size_t length);
// Makes a camera and stores its id as the default camera.
void GR_Camera_CreateDefault();
