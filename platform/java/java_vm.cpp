// Starting the process's one JVM and reaching its environment.
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_env.h"
#include "platform/java/java_messages.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The leak checker and the JVM: the checker's scan of thread-local storage crashes on the JVM's
// threads ("Tracer caught signal 11"), so it skips that storage; and the JVM keeps its allocations
// for the life of the process (it is never destroyed), so those are not leaks. Our own leaks are
// still reported. LSAN_OPTIONS still overrides.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }
#endif

namespace platform {
namespace {

using CreateJavaVm = jint(JNICALL*)(JavaVM**, void**, void*);
using GetCreatedJavaVms = jint(JNICALL*)(JavaVM**, jsize, jsize*);

struct Vm {
    bool tried = false;
    JavaVM* vm = nullptr;
    std::thread::id thread;  // the one the JVM was started on: the bridge's thread
    std::string error;       // why there is no JVM
};

Vm& vm_state() {
    // Never destroyed: Java references held by other statics are released at exit, after this.
    static union Holder {
        Vm value;
        Holder() : value() {}
        ~Holder() {}
    } holder;
    return holder.value;
}

// What the JVM prints while it starts, so a refused start can say why.
std::mutex g_output_mutex;
std::string g_start_output;
bool g_starting = false;

jint JNICALL jvm_vfprintf(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buffer[1024];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    {
        std::lock_guard lock(g_output_mutex);
        if (g_starting && n > 0) g_start_output.append(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
    }
    return std::vfprintf(stream, format, args);
}

std::vector<std::string> option_texts() {
    std::string class_path = MR_JAVA_CLASS_PATH;
    if (auto extra = settings::get("java_class_path"); extra && !extra->empty()) class_path += ":" + *extra;
    std::vector<std::string> out{"-Djava.class.path=" + class_path, "-Xrs"};
    if (auto record = settings::get("native_log"); record && !record->empty())
        out.push_back("-Dnimbo.analytics.record=" + *record);
    std::istringstream extra(settings::get_or("jvm_options", ""));
    for (std::string word; extra >> word;) out.push_back(word);
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

void start(Vm& state) {
    state.tried = true;
    const std::string library = settings::get_or("jvm_library", MR_JVM_LIBRARY);
    // The handle stays open for the life of the process, as the JVM does.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        state.error = "cannot load the JVM library " + library + ": " + (why ? why : "unknown error");
        return;
    }
    auto create = reinterpret_cast<CreateJavaVm>(dlsym(handle, "JNI_CreateJavaVM"));
    auto created = reinterpret_cast<GetCreatedJavaVms>(dlsym(handle, "JNI_GetCreatedJavaVMs"));
    if (!create || !created) {
        dlerror();  // consumed, so the thread's message buffer is released
        dlclose(handle);
        state.error = library + " is not a JVM library (no JNI_CreateJavaVM)";
        return;
    }

    JNIEnv* env = nullptr;
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (created(&vm, 1, &count) == JNI_OK && count > 0) {
        // Someone in this process started one already: share it.
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            state.error = "cannot attach to the running JVM";
            return;
        }
    } else {
        const std::vector<std::string> texts = option_texts();
        // The output hook first, so it hears complaints about the options after it.
        std::vector<JavaVMOption> options{
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&jvm_vfprintf)}};
        for (const auto& t : texts) options.push_back({const_cast<char*>(t.c_str()), nullptr});
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        args.ignoreUnrecognized = JNI_FALSE;
        {
            std::lock_guard lock(g_output_mutex);
            g_starting = true;
            g_start_output.clear();
        }
        const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
        std::string output;
        {
            std::lock_guard lock(g_output_mutex);
            g_starting = false;
            output.swap(g_start_output);
        }
        if (rc != JNI_OK) {
            state.error = "the JVM did not start (JNI error " + std::to_string(rc) + ")";
            if (!output.empty()) state.error += ": " + trimmed(output);
            return;
        }
    }
    state.vm = vm;
    state.thread = std::this_thread::get_id();
    java_detail::register_scene_messages(*env);
}

}  // namespace

namespace java_detail {

bool java_disabled() { return settings::get_or("java_disable", "") == "1"; }

JNIEnv& env() {
    Vm& state = vm_state();
    if (!state.vm) {
        if (java_detail::java_disabled()) throw JavaError("Java is disabled (setting java_disable)");
        if (!state.tried) start(state);
        if (!state.vm) throw JavaError("no JVM: " + state.error);
    }
    if (std::this_thread::get_id() != state.thread)
        throw JavaError("the Java bridge is used off its thread (the one that started the JVM)");
    void* env = nullptr;
    if (state.vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK || !env)
        throw JavaError("the JVM does not know the bridge's thread");
    return *static_cast<JNIEnv*>(env);
}

JNIEnv* env_if_running() noexcept {
    Vm& state = vm_state();
    if (!state.vm || std::this_thread::get_id() != state.thread) return nullptr;
    void* env = nullptr;
    return state.vm->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK ? static_cast<JNIEnv*>(env) : nullptr;
}

}  // namespace java_detail

bool jvm_available(std::string* why_not) {
    try {
        if (java_detail::java_disabled()) throw JavaError("Java is disabled (setting java_disable)");
        java_detail::env();
        return true;
    } catch (const JavaError& e) {
        if (why_not) *why_not = e.what();
        return false;
    }
}

}  // namespace platform
