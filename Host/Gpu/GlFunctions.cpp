/*
 * Fills the function table through SDL's loader from the GL context that is current.
 */
#include "Host/Gpu/GlFunctions.h"

#include <SDL.h>

namespace gpu {

bool GlFunctions::Load(const char** missing) {
// Each entry looks up "gl" plus its name and stops at the first null, naming it; entries after it
// stay null.
#define ZK_GL_LOAD(up, name)                                                           \
    name = reinterpret_cast<PFNGL##up##PROC>(SDL_GL_GetProcAddress("gl" #name));       \
    if (!name) {                                                                       \
        if (missing) *missing = "gl" #name;                                            \
        return false;                                                                  \
    }
    ZK_GL_FUNCTIONS(ZK_GL_LOAD)
#undef ZK_GL_LOAD
    ClipControl = reinterpret_cast<PFNGLCLIPCONTROLPROC>(SDL_GL_GetProcAddress("glClipControl"));
    return true;
}

}  // namespace gpu
