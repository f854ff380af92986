/*
 * Declares the table of OpenGL function pointers the device calls, generated from one list of
 * entries. The same list expands into the struct's members here and into the loading steps in
 * Load, so adding an entry to the list is enough to declare it and load it. Every pointer starts
 * null and is set only by Load, which needs a current context and stops at the first function the
 * context lacks. ClipControl is kept apart from the list because a missing one is allowed.
 */
#pragma once
// The OpenGL entry points the device uses, loaded through SDL from the current context.
#include <GL/glcorearb.h>

// Each X(UP, Name) pair needs glcorearb.h to define PFNGL<UP>PROC; Name becomes both the member
// and, prefixed with "gl", the symbol looked up. X(GETSTRING, GetString) gives the member
// GetString of type PFNGLGETSTRINGPROC, loaded from "glGetString". List order decides which
// missing function Load reports, since it stops at the first one.
#define ZK_GL_FUNCTIONS(X)                                                                        \
    X(GETSTRING, GetString) X(GETSTRINGI, GetStringi) X(GETINTEGERV, GetIntegerv)                \
    X(GETERROR, GetError) X(ENABLE, Enable) X(DISABLE, Disable) X(VIEWPORT, Viewport)            \
    X(DEPTHRANGE, DepthRange) X(SCISSOR, Scissor) X(CLEARCOLOR, ClearColor)                      \
    X(CLEARDEPTH, ClearDepth) X(CLEARSTENCIL, ClearStencil) X(CLEAR, Clear)                      \
    X(COLORMASK, ColorMask) X(DEPTHMASK, DepthMask) X(STENCILMASK, StencilMask)                  \
    X(DEPTHFUNC, DepthFunc) X(STENCILFUNC, StencilFunc) X(STENCILOP, StencilOp) X(BLENDFUNC, BlendFunc) X(BLENDCOLOR, BlendColor)                    \
    X(BLENDEQUATION, BlendEquation) X(CULLFACE, CullFace) X(FRONTFACE, FrontFace)                \
    X(POLYGONMODE, PolygonMode) X(PROVOKINGVERTEX, ProvokingVertex) X(PIXELSTOREI, PixelStorei)  \
    X(READPIXELS, ReadPixels) X(READBUFFER, ReadBuffer) X(DRAWBUFFERS, DrawBuffers)              \
    X(DRAWBUFFER, DrawBuffer) X(FINISH, Finish) X(FLUSH, Flush) X(POINTSIZE, PointSize)          \
    X(GENTEXTURES, GenTextures) X(DELETETEXTURES, DeleteTextures) X(BINDTEXTURE, BindTexture)    \
    X(ACTIVETEXTURE, ActiveTexture) X(TEXIMAGE2D, TexImage2D) X(TEXSUBIMAGE2D, TexSubImage2D)    \
    X(TEXPARAMETERI, TexParameteri) X(GENSAMPLERS, GenSamplers) X(DELETESAMPLERS, DeleteSamplers) \
    X(BINDSAMPLER, BindSampler) X(SAMPLERPARAMETERI, SamplerParameteri)                          \
    X(GENFRAMEBUFFERS, GenFramebuffers) X(DELETEFRAMEBUFFERS, DeleteFramebuffers)                \
    X(BINDFRAMEBUFFER, BindFramebuffer) X(FRAMEBUFFERTEXTURE2D, FramebufferTexture2D)            \
    X(FRAMEBUFFERRENDERBUFFER, FramebufferRenderbuffer)                                          \
    X(CHECKFRAMEBUFFERSTATUS, CheckFramebufferStatus) X(BLITFRAMEBUFFER, BlitFramebuffer)        \
    X(GENRENDERBUFFERS, GenRenderbuffers) X(DELETERENDERBUFFERS, DeleteRenderbuffers)            \
    X(BINDRENDERBUFFER, BindRenderbuffer) X(RENDERBUFFERSTORAGE, RenderbufferStorage)            \
    X(RENDERBUFFERSTORAGEMULTISAMPLE, RenderbufferStorageMultisample)                            \
    X(GENBUFFERS, GenBuffers) X(DELETEBUFFERS, DeleteBuffers) X(BINDBUFFER, BindBuffer)          \
    X(BUFFERDATA, BufferData) X(BUFFERSUBDATA, BufferSubData)                                    \
    X(GENVERTEXARRAYS, GenVertexArrays) X(DELETEVERTEXARRAYS, DeleteVertexArrays)                \
    X(BINDVERTEXARRAY, BindVertexArray) X(VERTEXATTRIBPOINTER, VertexAttribPointer)              \
    X(ENABLEVERTEXATTRIBARRAY, EnableVertexAttribArray)                                          \
    X(DISABLEVERTEXATTRIBARRAY, DisableVertexAttribArray) X(VERTEXATTRIB4F, VertexAttrib4f)      \
    X(CREATESHADER, CreateShader) X(SHADERSOURCE, ShaderSource) X(COMPILESHADER, CompileShader)  \
    X(GETSHADERIV, GetShaderiv) X(GETSHADERINFOLOG, GetShaderInfoLog)                            \
    X(CREATEPROGRAM, CreateProgram) X(ATTACHSHADER, AttachShader) X(LINKPROGRAM, LinkProgram)    \
    X(GETPROGRAMIV, GetProgramiv) X(GETPROGRAMINFOLOG, GetProgramInfoLog)                        \
    X(DELETESHADER, DeleteShader) X(DELETEPROGRAM, DeleteProgram) X(USEPROGRAM, UseProgram)      \
    X(GETUNIFORMLOCATION, GetUniformLocation) X(UNIFORM1I, Uniform1i) X(UNIFORM1F, Uniform1f)    \
    X(UNIFORM2F, Uniform2f) X(UNIFORM3F, Uniform3f) X(UNIFORM4F, Uniform4f) X(UNIFORMMATRIX4FV, UniformMatrix4fv)        \
    X(DRAWARRAYS, DrawArrays) X(BINDATTRIBLOCATION, BindAttribLocation)                          \
    X(GETACTIVEUNIFORM, GetActiveUniform) X(UNIFORM1FV, Uniform1fv) X(UNIFORM2FV, Uniform2fv)       \
    X(UNIFORM3FV, Uniform3fv) X(UNIFORM4FV, Uniform4fv) X(UNIFORM1IV, Uniform1iv)                   \
    X(UNIFORM2IV, Uniform2iv) X(UNIFORM3IV, Uniform3iv) X(UNIFORM4IV, Uniform4iv)                   \
    X(UNIFORMMATRIX2FV, UniformMatrix2fv) X(UNIFORMMATRIX3FV, UniformMatrix3fv)                     \
    X(UNIFORMMATRIX2X3FV, UniformMatrix2x3fv) X(UNIFORMMATRIX3X2FV, UniformMatrix3x2fv)             \
    X(UNIFORMMATRIX2X4FV, UniformMatrix2x4fv) X(UNIFORMMATRIX4X2FV, UniformMatrix4x2fv)             \
    X(UNIFORMMATRIX3X4FV, UniformMatrix3x4fv) X(UNIFORMMATRIX4X3FV, UniformMatrix4x3fv)

namespace gpu {

// Filled only by Load; pointers stay null until then and are the ones for the context current at
// that call.
struct GlFunctions {
// Declares one typed pointer per list entry, null until loaded.
#define ZK_GL_MEMBER(up, name) PFNGL##up##PROC name = nullptr;
    ZK_GL_FUNCTIONS(ZK_GL_MEMBER)
#undef ZK_GL_MEMBER
    PFNGLCLIPCONTROLPROC ClipControl = nullptr;   // optional (4.5 or ARB_clip_control)

    // Loads every entry point from the current context; false names the first one missing.
    bool Load(const char** missing);
};

}  // namespace gpu
