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

// The same in two halves, for a start that must not wait on the GL: requestProgram hands the
// stages' sources to the GL and asks for the link without reading any status back (a GL that
// builds programs away from the caller, as a browser's does, then works on it meanwhile), and
// finishProgram waits for it and checks it as linkProgram does, releasing the stages.
struct PendingProgram {
    GLuint program = 0, vertex = 0, fragment = 0;
};
PendingProgram requestProgram(std::string_view vertexBody, std::string_view fragmentBody,
                              GlslDialect dialect = kBuildDialect);
GLuint finishProgram(PendingProgram& pending, std::string& error);
// Whether the GL has done building the program, asked without waiting where the GL can tell
// (`canAsk`: it offers KHR_parallel_shader_compile's completion status); true where it cannot.
bool programBuilt(const PendingProgram& pending, bool canAsk);

}  // namespace engine::window
