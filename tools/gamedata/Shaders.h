#pragma once
// The shader programs as the SHDR chunk stores them. The catalogue's programs are written once, in
// the GLSL ES 1.00 dialect (attribute, varying, texture2D, gl_FragColor) against the engine's names
// (in_Position, in_Colour, in_TextureCoord, qv_Matrices, qv_BaseTexture); a header per target makes
// the desktop GLSL 3.30 pair and the GLSL ES pair from them.
#include <string>

#include "gamedata/Catalogue.h"

namespace gamedata {

struct ShaderSources {
    std::string vertex, fragment, esVertex, esFragment;
};

ShaderSources ShaderSourcesFor(const ShaderRec& s);

}  // namespace gamedata
