/*
 * Builds a linked OpenGL program from two GLSL bodies that carry no version line. linkProgram
 * passes each through shaderSource for its header and compile for its stage, then links them.
 * Failure returns 0 with the driver's log in error and the GL objects deleted, so the caller owns
 * only a nonzero result.
 */
#include "platform/window/shader.h"

namespace engine::window {

std::string shaderSource(GlslDialect dialect, ShaderStage stage, std::string_view body) {
    std::string s;
    if (dialect == GlslDialect::Core330) {
        // GLSL wants the version line ahead of all other code, so a body must not bring its own.
        s = "#version 330 core\n";
    } else {
        s = "#version 300 es\n";
        // Vertex shaders default to highp already; fragment shaders have no float default.
        if (stage == ShaderStage::Fragment) s += "precision highp float;\n";
        s += "precision highp int;\n";
    }
    s += "#line 1\n";  // driver messages count lines of the body
    s += body;
    return s;
}

namespace {

GLuint compile(GLenum type, const std::string& source, std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    // The null length makes GL read up to the terminating zero.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader does not compile: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint linkProgram(std::string_view vertexBody, std::string_view fragmentBody, std::string& error,
                   GlslDialect dialect) {
    const GLuint vs =
        compile(GL_VERTEX_SHADER, shaderSource(dialect, ShaderStage::Vertex, vertexBody), error);
    // error is written only on failure, so callers should test the returned id.
    if (!vs) return 0;
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              shaderSource(dialect, ShaderStage::Fragment, fragmentBody), error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // An attached shader is only marked for deletion; it goes when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        // The log must be read before the program is deleted.
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace engine::window
