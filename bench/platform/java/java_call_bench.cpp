// What a call through the Java bridge costs: with the class kept bound (its method lookups cached)
// against binding it for every call, and the java.util.HashMap built for an event's data by size,
// its texts kept as objects first or made inside the call.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/java/java_bridge.h"

namespace {

void BM_StaticCallKeptClass(benchmark::State& state) {
    const auto integer = platform::JavaClass::bind("java.lang.Integer");
    for (auto _ : state)
        benchmark::DoNotOptimize(integer.call_static_int("parseInt", "(Ljava/lang/String;)I", {"12345"}));
}
BENCHMARK(BM_StaticCallKeptClass);

void BM_StaticCallBindEachTime(benchmark::State& state) {
    for (auto _ : state) {
        const auto integer = platform::JavaClass::bind("java.lang.Integer");
        benchmark::DoNotOptimize(integer.call_static_int("parseInt", "(Ljava/lang/String;)I", {"12345"}));
    }
}
BENCHMARK(BM_StaticCallBindEachTime);

void BM_HashMapOfEntries(benchmark::State& state) {
    const char* put = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
    for (auto _ : state) {
        platform::JavaObject map = platform::new_hash_map();
        for (int i = 0; i < state.range(0); ++i)
            map.call_object(
                "put", put,
                {platform::new_java_string("key" + std::to_string(i)), platform::new_java_string("value")});
        benchmark::DoNotOptimize(map.get());
    }
}
BENCHMARK(BM_HashMapOfEntries)->Arg(1)->Arg(8);

// The same, the texts made into Java Strings inside the put call (local references only).
void BM_HashMapOfTextEntries(benchmark::State& state) {
    const char* put = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
    for (auto _ : state) {
        platform::JavaObject map = platform::new_hash_map();
        for (int i = 0; i < state.range(0); ++i)
            map.call_object("put", put, {"key" + std::to_string(i), "value"});
        benchmark::DoNotOptimize(map.get());
    }
}
BENCHMARK(BM_HashMapOfTextEntries)->Arg(1)->Arg(8);

}  // namespace
