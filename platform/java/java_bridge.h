#pragma once
// The Java bridge: JNI into one JVM per process, started on first use, through which the program
// calls the host application's Java classes (com.nimbo.events.Event, com.nimbo.analytics.EventGenerator).
//
// Main thread only (the thread that first used the bridge, which the JVM knows as its own). Java
// code answers from any thread through com.nimbo.host.SceneMessages.send (see java_messages.h).
//
// The JVM starts with:
//   - the class path: our compiled host classes, then the setting "java_class_path" (':'-separated)
//   - -Xrs: the JVM leaves SIGINT/SIGTERM/SIGQUIT/SIGHUP to the program (without it, Ctrl-C ends
//     the process through Java's shutdown, and the program's own handlers, SDL's quit among them,
//     never run)
//   - -Dnimbo.analytics.record=FILE when the setting "native_log" is set (EventGenerator's record)
//   - the whitespace-separated options of the setting "jvm_options" (e.g. "-Xmx64m -Xcheck:jni")
// libjvm is loaded at run time from the setting "jvm_library", else the JDK found at build time.
// With the setting "java_disable" = "1" the bridge behaves as if there were no JVM (read on every
// bind, so a running JVM can be hidden too). A JVM that failed to start is not retried.
//
// Every failure (no JVM, a missing class or method, arguments that don't fit the signature, a Java
// exception) is a JavaError; a pending Java exception is always cleared first. Local references are
// released at the end of each call.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <jni.h>

namespace platform {

class JavaError : public std::runtime_error {
public:
    explicit JavaError(const std::string& what, std::string java_class = {}, std::string java_message = {})
        : std::runtime_error(what),
          java_class_(std::move(java_class)),
          java_message_(std::move(java_message)) {}
    // The Java exception's class ("java.lang.IllegalStateException"); empty when no Java exception
    // caused the failure.
    const std::string& java_class() const { return java_class_; }
    // The Java exception's message; empty when it had none.
    const std::string& java_message() const { return java_message_; }

private:
    std::string java_class_, java_message_;
};

// Whether the bridge can reach a JVM, starting it if needed; when not, `why_not` receives the reason.
bool jvm_available(std::string* why_not = nullptr);

class JavaArg;

// A reference to a Java object: a JNI global reference, released with it. A copy takes its own
// reference to the same object. A default one is Java's null.
class JavaObject {
public:
    JavaObject() = default;
    JavaObject(const JavaObject& other);
    JavaObject(JavaObject&& other) noexcept : ref_(other.ref_) { other.ref_ = nullptr; }
    JavaObject& operator=(JavaObject other) noexcept {
        std::swap(ref_, other.ref_);
        return *this;
    }
    ~JavaObject();

    // Takes a new global reference to `object` (any kind of reference; the caller keeps its own).
    static JavaObject wrap(JNIEnv& env, jobject object);

    jobject get() const { return ref_; }
    bool is_null() const { return ref_ == nullptr; }
    explicit operator bool() const { return ref_ != nullptr; }

    // Instance calls, looked up by name and JNI signature ("(Ljava/lang/Object;)Z").
    void call_void(std::string_view method, std::string_view signature) const;
    void call_void(std::string_view method, std::string_view signature,
                   const std::vector<JavaArg>& args) const;
    bool call_bool(std::string_view method, std::string_view signature) const;
    bool call_bool(std::string_view method, std::string_view signature,
                   const std::vector<JavaArg>& args) const;
    std::int32_t call_int(std::string_view method, std::string_view signature) const;
    std::int32_t call_int(std::string_view method, std::string_view signature,
                          const std::vector<JavaArg>& args) const;
    // A null String result reads as the empty text.
    std::string call_string(std::string_view method, std::string_view signature) const;
    std::string call_string(std::string_view method, std::string_view signature,
                            const std::vector<JavaArg>& args) const;
    JavaObject call_object(std::string_view method, std::string_view signature) const;
    JavaObject call_object(std::string_view method, std::string_view signature,
                           const std::vector<JavaArg>& args) const;

    // The object's class name ("java.util.HashMap"), and its toString() ("null" for null).
    std::string class_name() const;
    std::string to_string() const;

private:
    jobject ref_ = nullptr;
};

// One argument of a call: a text (passed as a new java.lang.String), a boolean, a 32-bit integer or
// an object. Other types are refused at compile time rather than converted silently.
class JavaArg {
public:
    using Value = std::variant<std::string, bool, std::int32_t, JavaObject>;

    JavaArg(std::string text) : value_(std::move(text)) {}
    JavaArg(std::string_view text) : value_(std::string(text)) {}
    JavaArg(const char* text)
        : value_(text ? Value(std::string(text)) : Value(JavaObject())) {}  // null: Java's null
    JavaArg(bool flag) : value_(flag) {}
    JavaArg(std::int32_t number) : value_(number) {}
    JavaArg(JavaObject object) : value_(std::move(object)) {}
    template <class T>
    JavaArg(T) = delete;

    const Value& value() const { return value_; }

private:
    Value value_;
};

using JavaArgs = std::vector<JavaArg>;

// A Java class bound by its dotted name. Copies share the binding and its cache of method lookups.
class JavaClass {
public:
    // "com.nimbo.analytics.EventGenerator"; JavaError when Java is unavailable or the class is missing.
    static JavaClass bind(std::string_view dotted_name);

    const std::string& name() const;
    jclass get() const;

    void call_static_void(std::string_view method, std::string_view signature,
                          const JavaArgs& args = {}) const;
    bool call_static_bool(std::string_view method, std::string_view signature,
                          const JavaArgs& args = {}) const;
    std::int32_t call_static_int(std::string_view method, std::string_view signature,
                                 const JavaArgs& args = {}) const;
    // A null String result reads as the empty text.
    std::string call_static_string(std::string_view method, std::string_view signature,
                                   const JavaArgs& args = {}) const;
    JavaObject call_static_object(std::string_view method, std::string_view signature,
                                  const JavaArgs& args = {}) const;

    // A new instance through the constructor of this signature ("()V").
    JavaObject new_instance(std::string_view signature = "()V", const JavaArgs& args = {}) const;

    struct State;

private:
    explicit JavaClass(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// A new, empty java.util.HashMap.
JavaObject new_hash_map();
// A new java.lang.String holding this UTF-8 text (invalid bytes become U+FFFD).
JavaObject new_java_string(std::string_view utf8);

}  // namespace platform
