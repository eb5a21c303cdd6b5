#pragma once
// A linked GLSL program made from a vertex and a fragment shader. Our shaders are part of the
// code, so one that does not compile or link is a bug: the constructor throws std::runtime_error
// with GL's log. Needs a current context; destroy it while that context is current.
#include <string>

namespace platform {

class GlProgram {
public:
    // `name` labels the errors ("scene mesh shader: ...").
    GlProgram(const std::string& name, const char* vertex_source, const char* fragment_source);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    unsigned int id() const { return id_; }
    // The location of a uniform; -1 when the program has none of that name (GL ignores -1).
    int uniform(const char* name) const;

private:
    unsigned int id_ = 0;
};

}  // namespace platform
