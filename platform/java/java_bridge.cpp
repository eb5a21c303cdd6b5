/*
 * Calls Java methods through JNI, given a name, a JNI signature and a list of arguments. Instance
 * and static calls take the same path: the signature is parsed, its result type is compared with
 * what the caller reads, a local reference frame is opened, the arguments become jvalues, the
 * method ID is found and invoke makes the call. Mismatches and Java exceptions come out as
 * JavaError. Objects that must outlast the frame are held by global references in JavaObject, and
 * a bound JavaClass keeps its class and the static method IDs found so far in one State.
 */
#include "platform/java/java_bridge.h"

#include <unordered_map>

#include "platform/java/java_env.h"

namespace platform {

using java_detail::env;
using java_detail::LocalFrame;

// --- exceptions and frames ------------------------------------------------------------------------

namespace java_detail {
namespace {

// Class name and message of a Java exception; its own failures leave the parts empty.
std::pair<std::string, std::string> describe(JNIEnv& e, jthrowable error) {
    std::pair<std::string, std::string> out;
    // Everything looked up here is local to this frame and goes with the pop at the end, whichever
    // parts were found.
    if (e.PushLocalFrame(8) != 0) {
        e.ExceptionClear();
        return out;
    }
    jclass error_class = e.GetObjectClass(error);
    jclass class_class = e.FindClass("java/lang/Class");
    jclass throwable = e.FindClass("java/lang/Throwable");
    jmethodID get_name =
        class_class ? e.GetMethodID(class_class, "getName", "()Ljava/lang/String;") : nullptr;
    jmethodID get_message =
        throwable ? e.GetMethodID(throwable, "getMessage", "()Ljava/lang/String;") : nullptr;
    auto text = [&](jobject target, jmethodID method) -> std::string {
        // A failed lookup arrives here as a null method and just gives an empty part.
        if (!target || !method) return {};
        auto s = static_cast<jstring>(e.CallObjectMethod(target, method));
        if (e.ExceptionCheck()) {
            e.ExceptionClear();
            return {};
        }
        if (!s) return {};
        // Length and region both count UTF-16 units, so surrogate pairs are copied whole and
        // joined in the conversion to UTF-8.
        const jsize length = e.GetStringLength(s);
        std::u16string units(static_cast<std::size_t>(length), u'\0');
        e.GetStringRegion(s, 0, length, reinterpret_cast<jchar*>(units.data()));
        return utf8_from_utf16(units);
    };
    // A failed lookup leaves an exception of its own pending, which has to go before the Java
    // calls below.
    if (e.ExceptionCheck()) e.ExceptionClear();
    out.first = text(error_class, get_name);
    out.second = text(error, get_message);
    e.PopLocalFrame(nullptr);
    return out;
}

}  // namespace

// Returns quietly when nothing is pending, which is why callers holding a null result follow it
// with a throw of their own.
void throw_if_exception(JNIEnv& e, const std::string& context) {
    if (!e.ExceptionCheck()) return;
    // The reference is taken before the clear, since clearing drops the pending exception, and the
    // clear comes before describe, since Java methods must not be called with one pending.
    jthrowable error = e.ExceptionOccurred();
    e.ExceptionClear();
    auto [java_class, java_message] = describe(e, error);
    // Freed by hand because this can run with no LocalFrame open, for instance when pushing one
    // has just failed.
    e.DeleteLocalRef(error);
    // Reads like "context: java.lang.IllegalStateException: message", and is put together before
    // the two parts are moved into the error.
    std::string what = context + ": " + (java_class.empty() ? "a Java exception" : java_class);
    if (!java_message.empty()) what += ": " + java_message;
    throw JavaError(what, std::move(java_class), std::move(java_message));
}

// When the push fails the constructor throws, so the destructor does not run and no pop is made
// for a frame that was not pushed.
LocalFrame::LocalFrame(JNIEnv& e, jint capacity, const std::string& context) : env_(e) {
    if (e.PushLocalFrame(capacity) != 0) {
        throw_if_exception(e, context);
        throw JavaError(context + ": no room for local references");
    }
}

}  // namespace java_detail

// --- calls ------------------------------------------------------------------------------------------

namespace {

// What the C++ caller reads from the call. It picks the JNI call function in invoke and the Reply
// member that gets filled.
enum class Kind { void_, boolean, integer, text, object };

// "(Ljava/lang/String;I)V" split into its parameter types and its result type.
struct Signature {
    // Views into the signature handed to parse_signature, which must stay alive as long as they
    // are used.
    std::vector<std::string_view> params;
    std::string_view result;
};

// Index just past the one type that begins at `at`, or npos if none is well formed. In
// "(Ljava/lang/String;I)V" the type at 1 ends at 19 and the one at 19 ends at 20. Leading '['
// belong to the type that follows, and "L;" is refused for its empty name. 'V' is not accepted, so
// void can't be a parameter or an array element.
std::size_t type_end(std::string_view sig, std::size_t at) {
    std::size_t i = at;
    while (i < sig.size() && sig[i] == '[') ++i;
    if (i >= sig.size()) return std::string_view::npos;
    if (sig[i] == 'L') {
        const std::size_t semi = sig.find(';', i);
        return semi == std::string_view::npos || semi == i + 1 ? std::string_view::npos : semi + 1;
    }
    return std::string_view("ZBCSIJFD").find(sig[i]) != std::string_view::npos ? i + 1
                                                                               : std::string_view::npos;
}

Signature parse_signature(std::string_view sig, const std::string& context) {
    auto bad = [&] { return JavaError(context + ": malformed signature"); };
    if (sig.empty() || sig[0] != '(') throw bad();
    Signature out;
    std::size_t i = 1;
    while (i < sig.size() && sig[i] != ')') {
        const std::size_t end = type_end(sig, i);
        if (end == std::string_view::npos) throw bad();
        out.params.push_back(sig.substr(i, end - i));
        i = end;
    }
    // The loop ran to the end without meeting ')'.
    if (i >= sig.size()) throw bad();
    ++i;
    if (sig.substr(i) == "V") {
        out.result = "V";
    } else {
        const std::size_t end = type_end(sig, i);
        // The result must end exactly where the signature does. This refuses trailing characters
        // as in "()II", and also a missing result, since npos never equals the size.
        if (end != sig.size()) throw bad();
        out.result = sig.substr(i);
    }
    return out;
}

bool is_reference(std::string_view type) { return !type.empty() && (type[0] == 'L' || type[0] == '['); }

// JNI doesn't compare the call function with the method's real return type, so reading an int from
// a method that returns something else has to be stopped here, before the call. No Kind matches
// results such as J or D.
void check_result(const Signature& s, Kind kind, const std::string& context) {
    bool fits = false;
    switch (kind) {
        case Kind::void_:
            fits = s.result == "V";
            break;
        case Kind::boolean:
            fits = s.result == "Z";
            break;
        case Kind::integer:
            fits = s.result == "I";
            break;
        case Kind::text:
        case Kind::object:
            // Text accepts a reference type of any class here; invoke looks at the object itself,
            // so a method declared to return Object can still be read as a string.
            fits = is_reference(s.result);
            break;
    }
    if (!fits)
        throw JavaError(context + ": the result type " + std::string(s.result) + " is not the one read");
}

// The class a reference parameter names, for FindClass ("Ljava/util/HashMap;" -> "java/util/HashMap").
std::string class_of(std::string_view type) {
    // Arrays stay whole because FindClass takes them in signature form, such as
    // "[Ljava/lang/String;". The type must not be empty.
    return type[0] == 'L' ? std::string(type.substr(1, type.size() - 2)) : std::string(type);
}

// Turns the arguments into jvalues, with no conversion between booleans, ints and references. Made
// strings belong to the LocalFrame the caller has open, and objects are borrowed from `args`, so
// both must last until the call is over.
std::vector<jvalue> convert(JNIEnv& e, const Signature& s, const JavaArgs& args, const std::string& context) {
    // JNI takes as many jvalues as the method has parameters, so a shorter array would be read
    // past its end.
    if (args.size() != s.params.size())
        throw JavaError(context + ": takes " + std::to_string(s.params.size()) + " arguments, not " +
                        std::to_string(args.size()));
    std::vector<jvalue> out(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view type = s.params[i];
        const auto& value = args[i].value();
        // Only builds the error, for the caller to throw; arguments are numbered from 1 in the
        // message.
        auto refuse = [&](const char* what) {
            return JavaError(context + ": argument " + std::to_string(i + 1) + " (" + what +
                             ") does not fit " + std::string(type));
        };
        if (type == "Z") {
            if (!std::holds_alternative<bool>(value)) throw refuse("not a boolean");
            out[i].z = std::get<bool>(value) ? JNI_TRUE : JNI_FALSE;
        } else if (type == "I") {
            if (!std::holds_alternative<std::int32_t>(value)) throw refuse("not an int");
            out[i].i = std::get<std::int32_t>(value);
        } else if (!is_reference(type)) {
            // Types such as J and D get through the parser but have no argument form here.
            throw refuse("unsupported parameter type");
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            // A string may also be passed as one of these two supertypes of String; other declared
            // types are refused without asking the JVM.
            if (type != "Ljava/lang/String;" && type != "Ljava/lang/Object;" &&
                type != "Ljava/lang/CharSequence;")
                throw refuse("a text");
            out[i].l = java_detail::new_string(e, *text, context);
        } else if (const auto* object = std::get_if<JavaObject>(&value)) {
            // Null fits every reference type, and each object is an Object, so neither needs a
            // class lookup.
            if (object->get() && type != "Ljava/lang/Object;") {
                jclass wanted = e.FindClass(class_of(type).c_str());
                if (!wanted) java_detail::throw_if_exception(e, context);
                // JNI doesn't check argument classes itself, so a wrong object would otherwise
                // reach the method.
                if (!e.IsInstanceOf(object->get(), wanted)) throw refuse("an object of another class");
            }
            out[i].l = object->get();
        } else {
            throw refuse(std::holds_alternative<bool>(value) ? "a boolean" : "an int");
        }
    }
    return out;
}

// Only the member that belongs to the call's Kind is set; the others keep their defaults.
struct Reply {
    bool flag = false;
    std::int32_t number = 0;
    std::string text;
    JavaObject object;
};

// One call with a method already found; `target` is the class for a static call.
Reply invoke(JNIEnv& e, jobject target, bool is_static, jmethodID id, Kind kind, const jvalue* args,
             const std::string& context) {
    // Used only when is_static; for an instance call the target is not a class in general.
    auto cls = static_cast<jclass>(target);
    Reply r;
    jobject result = nullptr;
    switch (kind) {
        case Kind::void_:
            is_static ? e.CallStaticVoidMethodA(cls, id, args) : e.CallVoidMethodA(target, id, args);
            break;
        case Kind::boolean:
            r.flag = (is_static ? e.CallStaticBooleanMethodA(cls, id, args)
                                : e.CallBooleanMethodA(target, id, args)) != JNI_FALSE;
            break;
        case Kind::integer:
            r.number = is_static ? e.CallStaticIntMethodA(cls, id, args) : e.CallIntMethodA(target, id, args);
            break;
        case Kind::text:
        case Kind::object:
            result =
                is_static ? e.CallStaticObjectMethodA(cls, id, args) : e.CallObjectMethodA(target, id, args);
            break;
    }
    // Must come before the result is touched: after a throw it means nothing, and the JNI calls
    // below need a clear state.
    java_detail::throw_if_exception(e, context);
    // A null string leaves the text empty, so callers can't tell it from "".
    if (kind == Kind::text && result) {
        jclass string_class = e.FindClass("java/lang/String");
        if (!string_class) java_detail::throw_if_exception(e, context);
        if (!e.IsInstanceOf(result, string_class))
            throw JavaError(context + ": the result is not a java.lang.String");
        r.text = java_detail::to_utf8(e, static_cast<jstring>(result));
    } else if (kind == Kind::object) {
        // The result is a local reference that dies with the caller's frame, so it is kept as a
        // global one. Null becomes an empty JavaObject.
        r.object = JavaObject::wrap(e, result);
    }
    return r;
}

// Room for a made string or a looked-up class per argument, plus a fixed share for the target's
// class, the String class and the result: 3 arguments give 14.
jint frame_size(const JavaArgs& args) { return static_cast<jint>(8 + 2 * args.size()); }

}  // namespace

// --- JavaObject --------------------------------------------------------------------------------------

JavaObject::JavaObject(const JavaObject& other) {
    // Each copy takes a global reference of its own, because each destructor deletes one. Copying
    // an empty object doesn't need the JVM.
    if (other.ref_) *this = wrap(env(), other.ref_);
}

JavaObject::~JavaObject() {
    // Off the bridge's thread, or with no JVM, the reference can't be released (only at exit).
    if (ref_)
        if (JNIEnv* e = java_detail::env_if_running()) e->DeleteGlobalRef(ref_);
}

// Adds a global reference and leaves the one passed in to its owner. A null object gives an empty
// JavaObject, not an error.
JavaObject JavaObject::wrap(JNIEnv& e, jobject object) {
    JavaObject out;
    if (!object) return out;
    out.ref_ = e.NewGlobalRef(object);
    if (!out.ref_) {
        java_detail::throw_if_exception(e, "keeping a Java object");
        throw JavaError("keeping a Java object: no room for global references");
    }
    return out;
}

namespace {

template <class Pick>
auto instance_call(jobject self, std::string_view method, std::string_view signature, Kind kind,
                   const JavaArgs& args, Pick pick) {
    // The signature is checked before any reference is made. The frame comes before convert
    // because the made strings live in it, and it closes only after `pick` has taken its part of
    // the reply.
    JNIEnv& e = env();
    const std::string name(method), sig(signature);
    std::string context = name + sig + " on a Java object";
    // GetObjectClass must not be given null.
    if (!self) throw JavaError(context + ": the object is null");
    const Signature s = parse_signature(sig, context);
    check_result(s, kind, context);
    LocalFrame frame(e, frame_size(args), context);
    const std::vector<jvalue> values = convert(e, s, args, context);
    // The method is looked up on the object's runtime class at each call, since one object's ID
    // need not suit another of a different class.
    jclass cls = e.GetObjectClass(self);
    jmethodID id = e.GetMethodID(cls, name.c_str(), sig.c_str());
    if (!id) {
        java_detail::throw_if_exception(e, context);
        throw JavaError(context + ": no such method");
    }
    return pick(invoke(e, self, false, id, kind, values.data(), context));
}

}  // namespace

void JavaObject::call_void(std::string_view method, std::string_view signature) const {
    call_void(method, signature, JavaArgs{});
}
void JavaObject::call_void(std::string_view method, std::string_view signature, const JavaArgs& args) const {
    instance_call(ref_, method, signature, Kind::void_, args, [](Reply) { return 0; });
}
bool JavaObject::call_bool(std::string_view method, std::string_view signature) const {
    return call_bool(method, signature, JavaArgs{});
}
bool JavaObject::call_bool(std::string_view method, std::string_view signature, const JavaArgs& args) const {
    return instance_call(ref_, method, signature, Kind::boolean, args, [](Reply r) { return r.flag; });
}
std::int32_t JavaObject::call_int(std::string_view method, std::string_view signature) const {
    return call_int(method, signature, JavaArgs{});
}
std::int32_t JavaObject::call_int(std::string_view method, std::string_view signature,
                                  const JavaArgs& args) const {
    return instance_call(ref_, method, signature, Kind::integer, args, [](Reply r) { return r.number; });
}
std::string JavaObject::call_string(std::string_view method, std::string_view signature) const {
    return call_string(method, signature, JavaArgs{});
}
std::string JavaObject::call_string(std::string_view method, std::string_view signature,
                                    const JavaArgs& args) const {
    return instance_call(ref_, method, signature, Kind::text, args,
                         [](Reply r) { return std::move(r.text); });
}
JavaObject JavaObject::call_object(std::string_view method, std::string_view signature) const {
    return call_object(method, signature, JavaArgs{});
}
JavaObject JavaObject::call_object(std::string_view method, std::string_view signature,
                                   const JavaArgs& args) const {
    return instance_call(ref_, method, signature, Kind::object, args,
                         [](Reply r) { return std::move(r.object); });
}

std::string JavaObject::class_name() const {
    // Answers for an empty object, where a call would throw a JavaError.
    if (!ref_) return "null";
    // The Class object is a temporary that holds its global reference until getName has returned.
    return call_object("getClass", "()Ljava/lang/Class;").call_string("getName", "()Ljava/lang/String;");
}

std::string JavaObject::to_string() const {
    if (!ref_) return "null";
    return call_string("toString", "()Ljava/lang/String;");
}

// --- JavaClass -----------------------------------------------------------------------------------------

struct JavaClass::State {
    std::string name;
    JavaObject cls;
    std::unordered_map<std::string, jmethodID> statics;  // by name + signature; valid while cls is held
};

JavaClass JavaClass::bind(std::string_view dotted_name) {
    const std::string name(dotted_name);
    const std::string context = "cannot bind Java class " + name;
    // Checked before env(), so a disabled bridge fails here with its own message.
    if (java_detail::java_disabled()) throw JavaError(context + ": Java is disabled (setting java_disable)");
    JNIEnv* e = nullptr;
    try {
        e = &env();
    } catch (const JavaError& error) {
        // Puts the class name in front, so the error tells which binding failed.
        throw JavaError(context + ": " + error.what());
    }
    LocalFrame frame(*e, 4, context);
    jclass cls = e->FindClass(java_detail::slashed(name).c_str());
    if (!cls) {
        java_detail::throw_if_exception(*e, context);
        throw JavaError(context + ": not found");
    }
    auto state = std::make_shared<State>();
    state->name = name;
    // The local reference ends with the frame, while the method IDs cached later need the class to
    // stay loaded.
    state->cls = JavaObject::wrap(*e, cls);
    return JavaClass(std::move(state));
}

const std::string& JavaClass::name() const { return state_->name; }
// Borrowed from the State: it must not be deleted, nor used once the last holder of the State is
// gone.
jclass JavaClass::get() const { return static_cast<jclass>(state_->cls.get()); }

namespace {

template <class Pick>
auto static_call(JavaClass::State& state, jclass cls, const std::string& class_name, std::string_view method,
                 std::string_view signature, Kind kind, const JavaArgs& args, Pick pick) {
    JNIEnv& e = env();
    // Name and signature together keep overloads apart: "get()I" and "get(I)I" are two entries.
    std::string key(method);
    key += signature;
    const std::string context = class_name + "." + key;
    const Signature s = parse_signature(signature, context);
    check_result(s, kind, context);
    LocalFrame frame(e, frame_size(args), context);
    const std::vector<jvalue> values = convert(e, s, args, context);
    jmethodID id = nullptr;
    if (auto it = state.statics.find(key); it != state.statics.end()) {
        id = it->second;
    } else {
        // JNI wants null-terminated strings, which a string_view doesn't promise, hence the
        // copies.
        id = e.GetStaticMethodID(cls, std::string(method).c_str(), std::string(signature).c_str());
        if (!id) {
            java_detail::throw_if_exception(e, context);
            throw JavaError(context + ": no such method");
        }
        // Only found IDs are stored, so a missing method is looked up again, and fails again, at
        // each call.
        state.statics.emplace(std::move(key), id);
    }
    return pick(invoke(e, cls, true, id, kind, values.data(), context));
}

}  // namespace

void JavaClass::call_static_void(std::string_view method, std::string_view signature,
                                 const JavaArgs& args) const {
    static_call(*state_, get(), state_->name, method, signature, Kind::void_, args, [](Reply) { return 0; });
}
bool JavaClass::call_static_bool(std::string_view method, std::string_view signature,
                                 const JavaArgs& args) const {
    return static_call(*state_, get(), state_->name, method, signature, Kind::boolean, args,
                       [](Reply r) { return r.flag; });
}
std::int32_t JavaClass::call_static_int(std::string_view method, std::string_view signature,
                                        const JavaArgs& args) const {
    return static_call(*state_, get(), state_->name, method, signature, Kind::integer, args,
                       [](Reply r) { return r.number; });
}
std::string JavaClass::call_static_string(std::string_view method, std::string_view signature,
                                          const JavaArgs& args) const {
    return static_call(*state_, get(), state_->name, method, signature, Kind::text, args,
                       [](Reply r) { return std::move(r.text); });
}
JavaObject JavaClass::call_static_object(std::string_view method, std::string_view signature,
                                         const JavaArgs& args) const {
    return static_call(*state_, get(), state_->name, method, signature, Kind::object, args,
                       [](Reply r) { return std::move(r.object); });
}

JavaObject JavaClass::new_instance(std::string_view signature, const JavaArgs& args) const {
    JNIEnv& e = env();
    const std::string sig(signature);
    const std::string context = "new " + state_->name + sig;
    const Signature s = parse_signature(sig, context);
    // JNI treats a constructor as a void method named "<init>", though NewObjectA hands back the
    // object. So check_result isn't used here.
    if (s.result != "V") throw JavaError(context + ": a constructor's signature ends in V");
    LocalFrame frame(e, frame_size(args), context);
    const std::vector<jvalue> values = convert(e, s, args, context);
    jmethodID id = e.GetMethodID(get(), "<init>", sig.c_str());
    if (!id) {
        java_detail::throw_if_exception(e, context);
        throw JavaError(context + ": no such constructor");
    }
    jobject made = e.NewObjectA(get(), id, values.data());
    // An exception thrown by the constructor is reported before wrap makes another JNI call.
    java_detail::throw_if_exception(e, context);
    return JavaObject::wrap(e, made);
}

// --- helpers -------------------------------------------------------------------------------------------

JavaObject new_hash_map() {
    JNIEnv& e = env();
    const std::string context = "new java.util.HashMap";
    LocalFrame frame(e, 4, context);
    jclass cls = e.FindClass("java/util/HashMap");
    // Each step runs only if the one before it worked, so the single check below reports whichever
    // failed.
    jmethodID ctor = cls ? e.GetMethodID(cls, "<init>", "()V") : nullptr;
    jobject map = ctor ? e.NewObject(cls, ctor) : nullptr;
    java_detail::throw_if_exception(e, context);
    return JavaObject::wrap(e, map);
}

JavaObject new_java_string(std::string_view utf8) {
    JNIEnv& e = env();
    const std::string context = "new java.lang.String";
    LocalFrame frame(e, 2, context);
    // The global reference is made before the frame closes and takes the local string with it.
    return JavaObject::wrap(e, java_detail::new_string(e, utf8, context));
}

}  // namespace platform
