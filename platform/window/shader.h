// Shaders written once and compiled for either GL: the desktop's GLSL 3.30 core and the browser's
// GLSL ES 3.00. A body uses only what both dialects share (in/out, texture(), fwidth,
// gl_VertexID, one fragment output); the header line that differs is put in front of it here.
#pragma once

#include <string>
#include <string_view>

#include "platform/window/gl.h"

namespace engine::window {

enum class GlslDialect { Core330, Es300 };
enum class ShaderStage { Vertex, Fragment };

// The dialect of the GL this build talks to.
#ifdef SHOE_RUNNER_GL_ES
inline constexpr GlslDialect kBuildDialect = GlslDialect::Es300;
#else
inline constexpr GlslDialect kBuildDialect = GlslDialect::Core330;
#endif

// The complete source of one stage: the dialect's version line (and, for ES, the default
// precisions), then `body`.
std::string shaderSource(GlslDialect dialect, ShaderStage stage, std::string_view body);

// Compiles and links a program from two bodies in the build's dialect; 0 with `error` set (the
// driver's log, naming the stage) when either fails.
GLuint linkProgram(std::string_view vertexBody, std::string_view fragmentBody, std::string& error,
                   GlslDialect dialect = kBuildDialect);

}  // namespace engine::window
