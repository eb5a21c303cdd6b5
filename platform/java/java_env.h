#pragma once
// Inner workings of the Java bridge shared by its source files: the JVM, pending exceptions, texts
// between UTF-8 and Java's UTF-16, and local frames.
#include <string>
#include <string_view>

#include <jni.h>

namespace platform::java_detail {

// The calling thread's JNI environment; starts the JVM on first use. JavaError when Java is
// unavailable or the thread is unknown to the JVM.
JNIEnv& env();
// The setting "java_disable" = "1": the bridge refuses to bind classes or start a JVM.
bool java_disabled();
// The environment when a JVM runs and knows this thread, else null; never starts one (for releases).
JNIEnv* env_if_running() noexcept;

// A pending Java exception becomes a JavaError "context: class: message" (it is cleared first).
void throw_if_exception(JNIEnv& env, const std::string& context);

// Java's text of a java.lang.String (null: empty), and a new String from UTF-8.
std::string to_utf8(JNIEnv& env, jstring text);
jstring new_string(JNIEnv& env, std::string_view utf8, const std::string& context);

// UTF-8 <-> UTF-16; malformed input becomes U+FFFD rather than failing.
std::u16string utf16_from_utf8(std::string_view utf8);
std::string utf8_from_utf16(std::u16string_view utf16);

// Frees the local references made while it lives.
class LocalFrame {
public:
    LocalFrame(JNIEnv& env, jint capacity, const std::string& context);
    ~LocalFrame() { env_.PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv& env_;
};

// "com.nimbo.X" <-> "com/nimbo/X".
std::string slashed(std::string_view dotted);

}  // namespace platform::java_detail
