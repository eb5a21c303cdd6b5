#include "app/startup_profile.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace app::startup {

namespace {

double now_ns(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

struct Launch {
    double monotonic_ns = 0;  // the process's beginning on CLOCK_MONOTONIC
    bool given = false;
};

// The kernel's start time of this process (ticks since boot, field 22 of /proc/self/stat) moved
// onto CLOCK_MONOTONIC through the time since boot; 0 when it cannot be read.
double kernel_start_ns() {
    std::ifstream in("/proc/self/stat");
    std::string text;
    std::getline(in, text);
    // the command's name (field 2) is in parentheses and may hold spaces: count from its end
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return 0;
    const double tick_ns = 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double since_start = now_ns(CLOCK_BOOTTIME) - static_cast<double>(ticks) * tick_ns;
    return now_ns(CLOCK_MONOTONIC) - since_start;
}

const Launch& launch() {
    static const Launch value = [] {
        Launch l;
        if (const char* given = std::getenv("MR_LAUNCH_NS"); given && *given) {
            char* end = nullptr;
            const double ns = std::strtod(given, &end);
            if (end && *end == '\0' && ns > 0 && ns <= now_ns(CLOCK_MONOTONIC)) {
                l.monotonic_ns = ns;
                l.given = true;
                return l;
            }
        }
        l.monotonic_ns = kernel_start_ns();
        if (l.monotonic_ns <= 0) l.monotonic_ns = now_ns(CLOCK_MONOTONIC);
        return l;
    }();
    return value;
}

std::mutex marks_mutex;
std::vector<Mark> all_marks;
// the main thread's id, set before any dynamic initialisation (a std::thread::id would be set to
// none again by it)
pid_t main_thread = 0;

// The program's own code begins: the shared libraries are loaded, relocated and initialised.
__attribute__((constructor(101))) void libraries_loaded() {
    main_thread = ::gettid();
    mark("libraries loaded");
}

}  // namespace

double since_launch_ms() { return (now_ns(CLOCK_MONOTONIC) - launch().monotonic_ns) / 1e6; }

bool launch_time_given() { return launch().given; }

void mark(std::string_view phase) {
    Mark m;
    m.at_ms = since_launch_ms();
    m.cpu_ms = now_ns(CLOCK_PROCESS_CPUTIME_ID) / 1e6;
    m.phase = phase;
    if (main_thread != 0 && ::gettid() != main_thread) {
        m.phase += " (worker)";
        std::lock_guard lock(marks_mutex);
        m.main_cpu_ms = all_marks.empty() ? 0 : all_marks.back().main_cpu_ms;
        all_marks.push_back(std::move(m));
        return;
    }
    m.main_cpu_ms = now_ns(CLOCK_THREAD_CPUTIME_ID) / 1e6;
    std::lock_guard lock(marks_mutex);
    all_marks.push_back(std::move(m));
}

std::vector<Mark> marks() {
    std::lock_guard lock(marks_mutex);
    return all_marks;
}

std::string report() {
    const auto list = marks();
    char began[64];
    std::snprintf(began, sizeof began, "%.0f", launch().monotonic_ns);
    std::string out = std::string("start-up, from the process's beginning at ") + began +
                      " ns of CLOCK_MONOTONIC (" +
                      (launch_time_given() ? "as its launcher gave it" : "the kernel's start time, to 10 ms") +
                      ")\n       at ms   phase ms     cpu ms  main cpu  phase\n";
    double last = 0;
    for (const auto& m : list) {
        char line[256];
        std::snprintf(line, sizeof line, "  %10.1f %10.1f %10.1f %9.1f  %s\n", m.at_ms, m.at_ms - last,
                      m.cpu_ms, m.main_cpu_ms, m.phase.c_str());
        out += line;
        if (m.phase.find("(worker)") == std::string::npos) last = m.at_ms;
    }
    return out;
}

void reset_for_tests() {
    std::lock_guard lock(marks_mutex);
    all_marks.clear();
}

}  // namespace app::startup
