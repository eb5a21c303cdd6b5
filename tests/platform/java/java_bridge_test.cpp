// The Java bridge against a running JVM: binding, static and instance calls of every kind, texts,
// failures, local references, and the paths without a JVM.
#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>

#include "java_fixture.h"

namespace platform::testing {
namespace {

using ::testing::HasSubstr;

// A failed bind must leave no Java exception pending on the thread, because JNI allows hardly any
// calls while one is. The add call after the catch proves it: the same thread calls straight into
// Java again and gets 5.
TEST_F(JavaTest, AMissingClassIsAJavaErrorAndTheBridgeGoesOn) {
    try {
        JavaClass::bind("com.nimbo.test.Missing");
        FAIL() << "bound a class that does not exist";
    } catch (const JavaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("com.nimbo.test.Missing"));
        // This is the error class that JNI's own lookup raises. Class.forName would raise
        // ClassNotFoundException, so a change in how bind finds classes shows up here.
        EXPECT_EQ(e.java_class(), "java.lang.NoClassDefFoundError");
    }
    EXPECT_EQ(probe().call_static_int("add", "(II)I", {2, 3}), 5);
    EXPECT_TRUE(jvm_available());
}

TEST_F(JavaTest, StaticCallsTakeAndAnswerEveryKind) {
    const JavaClass p = probe();
    EXPECT_EQ(p.name(), "com.nimbo.test.BridgeProbe");

    p.call_static_void("store", "(Ljava/lang/String;)V", {"kept"});
    EXPECT_EQ(p.call_static_string("stored", "()Ljava/lang/String;"), "kept");
    EXPECT_FALSE(p.call_static_bool("negate", "(Z)Z", {true}));
    EXPECT_TRUE(p.call_static_bool("negate", "(Z)Z", {false}));
    // The largest int has to cross unharmed, and the opposite signs keep the Java sum from
    // wrapping: -7 + 2147483647 = 2147483640.
    EXPECT_EQ(p.call_static_int("add", "(II)I", {-7, std::int32_t{2147483647}}), 2147483640);
    EXPECT_EQ(p.call_static_string("nothing", "()Ljava/lang/String;"), "");  // null reads as empty

    // One signature covers a text, a boolean, an int and an object, in that order, and the braced
    // arguments must follow it. The answer joins what Java received, so a swapped or converted
    // argument changes the text.
    const char* mix = "(Ljava/lang/String;ZILjava/lang/Object;)Ljava/lang/String;";
    EXPECT_EQ(p.call_static_string("mix", mix, {"a", true, 7, new_hash_map()}),
              "a|true|7|java.util.HashMap:{}");
    // A default-constructed JavaObject crosses as Java null, which is the last part of the answer.
    EXPECT_EQ(p.call_static_string("mix", mix, {"b", false, -1, JavaObject()}), "b|false|-1|null");
    // A C++ text is accepted where the parameter is a plain Object and arrives as a
    // java.lang.String. A narrower class such as HashMap refuses it, as the refusal cases further
    // down show.
    EXPECT_EQ(p.call_static_string("mix", mix, {"c", false, 0, "as object"}),
              "c|false|0|java.lang.String:as object");

    // The returned object has to stay usable across the later calls: it is queried twice and then
    // passed back to Java as a HashMap argument.
    JavaObject map =
        p.call_static_object("pair", "(Ljava/lang/String;Ljava/lang/String;)Ljava/util/HashMap;", {"k", "v"});
    EXPECT_EQ(map.class_name(), "java.util.HashMap");
    EXPECT_EQ(map.to_string(), "{k=v}");
    EXPECT_EQ(p.call_static_int("size", "(Ljava/util/HashMap;)I", {map}), 1);
}

// JNI's own UTF functions use a modified UTF-8 that writes a nul as two bytes and an emoji as two
// three-byte surrogates, so the emoji and nul texts fail if bytes are handed over unconverted. In
// the malformed text, 0xC3 lacks its second byte and the closing F0 9F lacks two. Each broken run
// becomes one U+FFFD (EF BF BD), so F0 9F gives one replacement, not two, and the "(" after 0xC3
// survives.
TEST_F(JavaTest, TextsCrossInUtf8BothWays) {
    const JavaClass p = probe();
    // The text with the nul needs its length, 3 + 1 + 6 = 10. Built from the literal alone it
    // would end at the nul and test only "nul".
    const std::string texts[] = {"",
                                 "plain",
                                 "Был удален эвент: ключ",
                                 "emoji \xF0\x9F\x98\x80 end",
                                 std::string("nul\0inside", 10),
                                 "quote \" and \\ back"};
    for (const auto& t : texts)
        EXPECT_EQ(p.call_static_string("echo", "(Ljava/lang/String;)Ljava/lang/String;", {t}), t);
    // one code point beyond the basic plane is a surrogate pair in Java, as it must be
    EXPECT_EQ(p.call_static_int("codeUnits", "(Ljava/lang/String;)I", {"\xF0\x9F\x98\x80"}), 2);
    // malformed UTF-8 is replaced, not passed on
    EXPECT_EQ(p.call_static_string("echo", "(Ljava/lang/String;)Ljava/lang/String;", {"a\xC3(b\xF0\x9F"}),
              "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
}

// what() is built as class, dot, method and signature, then the Java class, then the message,
// joined by ": ". java_class() and java_message() give the last two parts separately, so callers
// needn't take the text apart.
TEST_F(JavaTest, AJavaExceptionBecomesAJavaErrorWithItsClassAndMessage) {
    const JavaClass p = probe();
    try {
        p.call_static_void("fail", "(Ljava/lang/String;)V", {"boom"});
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(e.java_class(), "java.lang.IllegalStateException");
        EXPECT_EQ(e.java_message(), "boom");
        EXPECT_EQ(
            std::string(e.what()),
            "com.nimbo.test.BridgeProbe.fail(Ljava/lang/String;)V: java.lang.IllegalStateException: boom");
    }
    try {
        p.call_static_int("failWithoutMessage", "()I");
        FAIL() << "no error";
    } catch (const JavaError& e) {
        EXPECT_EQ(e.java_class(), "java.lang.UnsupportedOperationException");
        // An exception without a message reads as an empty text, just as null strings do elsewhere
        // in the bridge.
        EXPECT_EQ(e.java_message(), "");
    }
    // the exception was cleared: the next call runs normally
    EXPECT_EQ(p.call_static_int("add", "(II)I", {1, 1}), 2);
}

TEST_F(JavaTest, FailedLookupsAndMisfittingArgumentsAreRefusedBeforeJavaRuns) {
    // The expected text needs to be only a part of what(), so the cases don't depend on the whole
    // wording.
    struct Case {
        const char* method;
        const char* signature;
        JavaArgs args;
        const char* expected;
    };
    const Case cases[] = {
        {"noSuchMethod",
         "()I",
         {},
         "com.nimbo.test.BridgeProbe.noSuchMethod()I: java.lang.NoSuchMethodError"},
        {"add", "(II)I", {1}, "takes 2 arguments, not 1"},
        {"add", "(II)I", {1, true}, "argument 2 (not an int) does not fit I"},
        {"pick", "(ZII)I", {1, 2, 3}, "argument 1 (not a boolean) does not fit Z"},
        {"size", "(Ljava/util/HashMap;)I", {"text"}, "argument 1 (a text) does not fit Ljava/util/HashMap;"},
        {"size", "(Ljava/util/HashMap;)I", {new_java_string("x")}, "(an object of another class)"},
        {"add", "(II", {1, 2}, "malformed signature"},
        {"add", "(JJ)I", {1, 2}, "unsupported parameter type"},
    };
    const JavaClass p = probe();
    for (const auto& c : cases) {
        try {
            p.call_static_int(c.method, c.signature, c.args);
            // ADD_FAILURE records the miss and lets the loop go on, where FAIL would leave the
            // test and hide the remaining cases.
            ADD_FAILURE() << c.method << c.signature << ": no error";
        } catch (const JavaError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.expected)) << c.method << c.signature;
        }
    }
    // reading a result of another type than the signature's
    EXPECT_THROW(p.call_static_bool("add", "(II)I", {1, 2}), JavaError);
    // The method exists and the arguments fit, so only the kind of result asked for is wrong. An
    // int result is never quietly turned into a text.
    EXPECT_THROW(p.call_static_string("add", "(II)I", {1, 2}), JavaError);
    // a null instance
    EXPECT_THROW(JavaObject().call_int("size", "()I"), JavaError);
}

TEST_F(JavaTest, HashMapPutAndGetRoundTrip) {
    JavaObject map = new_hash_map();
    const char* put = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
    // HashMap.put answers the value it replaced, so the first put of a key gives a Java null, seen
    // here as a null JavaObject.
    EXPECT_TRUE(map.call_object("put", put, {new_java_string("level"), new_java_string("spring")}).is_null());
    // The key is now a C++ text instead of a JavaObject, yet it finds the same entry because Java
    // compares strings by content. That is why three puts leave a size of 2.
    EXPECT_EQ(map.call_object("put", put, {"level", "japan"}).to_string(), "spring");  // the previous value
    map.call_object("put", put, {"ключ", "значение"});
    EXPECT_EQ(map.call_int("size", "()I"), 2);
    EXPECT_EQ(map.call_object("get", "(Ljava/lang/Object;)Ljava/lang/Object;", {"level"}).to_string(),
              "japan");
    EXPECT_EQ(map.call_object("get", "(Ljava/lang/Object;)Ljava/lang/Object;", {"ключ"}).to_string(),
              "значение");
    EXPECT_TRUE(map.call_bool("containsKey", "(Ljava/lang/Object;)Z", {"ключ"}));
    EXPECT_TRUE(map.call_object("get", "(Ljava/lang/Object;)Ljava/lang/Object;", {"absent"}).is_null());

    JavaObject copy = map;  // a second reference to the same map
    copy.call_void("clear", "()V");
    EXPECT_EQ(map.call_int("size", "()I"), 0);
}

// A native thread that stays attached never returns to Java, so JNI frees none of its local
// references by itself; the bridge has to release each one. The tracked state is static in the
// Java class and outlives a single test, hence the clearing before and after.
TEST_F(JavaTest, TenThousandCallsLeaveNoReferenceBehind) {
    const JavaClass p = probe();
    p.call_static_void("clearTracked", "()V");
    const char* put = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
    for (int i = 0; i < 10000; ++i) {
        // The map is declared inside the loop so that its reference goes with each pass. When the
        // survivors are counted, no C++ object holds one.
        JavaObject map = new_hash_map();
        map.call_object("put", put, {"key " + std::to_string(i), "value"});
        // ASSERT stops at the first wrong answer instead of reporting up to ten thousand.
        ASSERT_EQ(p.call_static_string("track", "(Ljava/lang/Object;)Ljava/lang/String;", {map}),
                  "{key " + std::to_string(i) + "=value}!");
        // This pass covers the Java string made for a text argument and the one returned, even
        // though the caller ignores the result.
        p.call_static_string("track", "(Ljava/lang/Object;)Ljava/lang/String;",
                             {"text " + std::to_string(i)});
    }
    // a leaked local or global reference would keep its object alive through the collections
    EXPECT_EQ(p.call_static_int("trackedAlive", "()I"), 0);
    p.call_static_void("clearTracked", "()V");
}

TEST_F(JavaTest, DisabledJavaRefusesToBindAndTheProgramGoesOn) {
    // The setting takes effect even if earlier tests have already started the JVM in this process,
    // and the bind at the end shows that the refusal isn't remembered once it is unset.
    settings::set("java_disable", "1");
    std::string why;
    EXPECT_FALSE(jvm_available(&why));
    EXPECT_THAT(why, HasSubstr("java_disable"));
    try {
        JavaClass::bind("com.nimbo.analytics.EventGenerator");
        FAIL() << "bound while Java is disabled";
    } catch (const JavaError& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot bind Java class com.nimbo.analytics.EventGenerator"));
        EXPECT_THAT(e.what(), HasSubstr("java_disable"));
        // No Java exception was behind this refusal, so the class is empty. Callers can tell the
        // two kinds of JavaError apart by that.
        EXPECT_EQ(e.java_class(), "");
    }
    // The fixture's destructor unsets it too, which covers an early exit through FAIL; here it is
    // needed for the bind that follows.
    settings::unset("java_disable");
    EXPECT_NO_THROW(JavaClass::bind("com.nimbo.analytics.EventGenerator"));
}

// A JVM that cannot start: in a fresh process (the death-test child), as a JVM starts once per process.
class JavaStartTest : public JavaTest, public ::testing::WithParamInterface<std::array<const char*, 3>> {};

TEST_P(JavaStartTest, AJvmThatCannotStartIsAJavaErrorAndTheProgramGoesOn) {
    // This style runs the test program anew for the child instead of only forking, so the child
    // doesn't inherit a JVM that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto [key, value, reason] = GetParam();
    // The exit codes keep the outcomes apart: 7 when the JVM is unavailable and bind throws, 1
    // when bind throws although the JVM was reported available, 2 when bind succeeds.
    EXPECT_EXIT(
        {
            settings::set(key, value);
            std::string why;
            const bool available = jvm_available(&why);
            try {
                // This class exists in every JVM, so a refusal can only come from the start and
                // not from the lookup.
                JavaClass::bind("java.lang.Object");
            } catch (const JavaError& e) {
                // The death test matches the reason against the child's stderr, so both texts have
                // to be printed there before the exit.
                std::fprintf(stderr, "%s\n%s\n", why.c_str(), e.what());
                std::exit(available ? 1 : 7);  // unavailable and refused: what we expect
            }
            std::exit(2);
        },
        ::testing::ExitedWithCode(7), reason);
}

// The causes follow the stages of a start: a library that can't be loaded, one that loads but
// isn't a JVM, and a JVM that rejects its options. The second needs libz at that path, or it would
// fail at loading like the first.
INSTANTIATE_TEST_SUITE_P(
    Causes, JavaStartTest,
    ::testing::Values(std::array<const char*, 3>{"jvm_library", "/nonexistent/libjvm.so",
                                                 "cannot load the JVM library /nonexistent/libjvm.so"},
                      std::array<const char*, 3>{"jvm_library", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                                                 "is not a JVM library"},
                      std::array<const char*, 3>{"jvm_options", "-Xno-such-option",
                                                 "did not start.*Unrecognized option: -Xno-such-option"}));

}  // namespace
}  // namespace platform::testing
