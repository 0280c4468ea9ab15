// The one seam to OpenGL: the renderer and the 2D layer include this and nothing else of GL, so
// that the desktop (OpenGL 3.3 core from the system's libGL) and the browser (WebGL 2, that is
// OpenGL ES 3.0) build the same drawing code. Only calls that both have are used.
#pragma once

#if defined(__EMSCRIPTEN__) || defined(SHOE_RUNNER_GLES3)
#include <GLES3/gl3.h>
#define SHOE_RUNNER_GL_ES 1
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif
