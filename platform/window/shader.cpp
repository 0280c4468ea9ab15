/*
 * Builds GL programs from shader bodies in two steps, so that a caller can do other work while the
 * driver compiles. Requesting puts the dialect's header before each body and issues the compiles
 * and the link, reading no status. Finishing reads the statuses, which waits for the driver, and
 * gives back either a linked program or 0 with an error text. A poll in between can tell whether
 * finishing would still wait.
 */
#include "platform/window/shader.h"

namespace engine::window {

std::string shaderSource(GlslDialect dialect, ShaderStage stage, std::string_view body) {
    std::string s;
    if (dialect == GlslDialect::Core330) {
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

// KHR_parallel_shader_compile's query of a shader's or program's state, which never waits.
constexpr GLenum kCompletionStatus = 0x91B1;

GLuint requestStage(GLenum type, const std::string& source) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    // GL copies the text during this call, so `source` may be a temporary; the null lengths mean
    // it is read up to its terminating zero.
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// The stage's compile status; false with `error` set to the driver's log.
bool stageCompiled(GLenum type, GLuint s, std::string& error) {
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + log;
    return false;
}

}  // namespace

PendingProgram requestProgram(std::string_view vertexBody, std::string_view fragmentBody,
                              GlslDialect dialect) {
    PendingProgram p;
    p.vertex =
        requestStage(GL_VERTEX_SHADER, shaderSource(dialect, ShaderStage::Vertex, vertexBody));
    p.fragment = requestStage(GL_FRAGMENT_SHADER,
                              shaderSource(dialect, ShaderStage::Fragment, fragmentBody));
    p.program = glCreateProgram();
    glAttachShader(p.program, p.vertex);
    glAttachShader(p.program, p.fragment);
    // Linking before the compile statuses are known is allowed: a stage that failed only makes the
    // link fail, and finishProgram names that stage first.
    glLinkProgram(p.program);
    return p;
}

bool programBuilt(const PendingProgram& pending, bool canAsk) {
    // Without the extension the query is a GL error that leaves `done` at 0, and a polling caller
    // would wait forever.
    if (!canAsk || !pending.program) return true;
    GLint done = 0;
    glGetProgramiv(pending.program, kCompletionStatus, &done);
    return done != 0;
}

GLuint finishProgram(PendingProgram& pending, std::string& error) {
    const GLuint p = pending.program;
    // A vertex failure skips the fragment check, so `error` holds the first failing stage's log.
    const bool compiled = stageCompiled(GL_VERTEX_SHADER, pending.vertex, error) &&
                          stageCompiled(GL_FRAGMENT_SHADER, pending.fragment, error);
    // Stages still attached are only marked here; GL frees them along with the program.
    glDeleteShader(pending.vertex);
    glDeleteShader(pending.fragment);
    pending = {};
    if (!compiled) {
        glDeleteProgram(p);
        return 0;
    }
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

GLuint linkProgram(std::string_view vertexBody, std::string_view fragmentBody, std::string& error,
                   GlslDialect dialect) {
    PendingProgram pending = requestProgram(vertexBody, fragmentBody, dialect);
    return finishProgram(pending, error);
}

}  // namespace engine::window
