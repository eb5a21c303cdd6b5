/*
 * Builds an OpenGL program from vertex and fragment source and owns its id until destruction. The
 * constructor compiles both shaders, links them and drops them, throwing std::runtime_error with
 * the driver's log if a step fails. A GL context must be current for construction, uniform() and
 * destruction.
 */
#include "platform/gl/gl_program.h"

#include <stdexcept>
#include <vector>

// Must come before the include: it makes the GL headers declare functions such as glCreateShader.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

namespace platform {
namespace {

std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed byte, so text.data() is a terminated string even when there is no log.
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    return text.data();
}

GLuint compile(const std::string& name, GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log is copied first because it goes away with the shader.
        const std::string log = shader_log(shader);
        glDeleteShader(shader);
        throw std::runtime_error(name + ": the " + (kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader does not compile: " + log);
    }
    return shader;
}

}  // namespace

GlProgram::GlProgram(const std::string& name, const char* vertex_source, const char* fragment_source) {
    const GLuint vs = compile(name, GL_VERTEX_SHADER, vertex_source);
    GLuint fs = 0;
    try {
        fs = compile(name, GL_FRAGMENT_SHADER, fragment_source);
    } catch (...) {
        // GL ids are plain numbers that nothing frees on unwinding, so the vertex shader is
        // deleted by hand.
        glDeleteShader(vs);
        throw;
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // The linked program no longer needs the shaders. Deleting one that is still attached would
    // only mark it for later.
    glDetachShader(id_, vs);
    glDetachShader(id_, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = program_log(id_);
        // A constructor that throws gets no destructor call, so the program is deleted here.
        glDeleteProgram(id_);
        id_ = 0;
        throw std::runtime_error(name + ": the program does not link: " + log);
    }
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

// Gives -1 for a name that isn't an active uniform, including one the linker removed as unused;
// glUniform calls ignore that location.
int GlProgram::uniform(const char* name) const { return glGetUniformLocation(id_, name); }

}  // namespace platform
