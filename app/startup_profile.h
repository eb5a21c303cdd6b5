#pragma once
// The program's start, phase by phase: each mark keeps the time since the process began (the
// wall clock) and the CPU time the process has used so far (all its threads), so the breakdown of
// the start reads "libraries loaded, window and GL context, fonts, pictures, content, plug-ins,
// the first frame" with what each phase cost.
//
// The process's beginning is the moment its launcher gave in MR_LAUNCH_NS (CLOCK_MONOTONIC
// nanoseconds taken just before it started the program, as the start benchmark does), else the
// kernel's start time of the process (to the kernel's tick, 10 ms). Marks are cheap and always
// kept (a few dozen a run); `mosaic-realm --startup-profile FILE` writes them out.
//
// Any thread; marks from other threads than the main one name their thread in the phase.
#include <string>
#include <string_view>
#include <vector>

namespace app::startup {

struct Mark {
    std::string phase;
    double at_ms = 0;   // since the process began
    double cpu_ms = 0;       // the process's CPU time (user and system, every thread) at the mark
    double main_cpu_ms = 0;  // the main thread's own CPU time (a worker's mark repeats the last one)
};

// Notes that `phase` ended now.
void mark(std::string_view phase);
// The marks so far, in the order they were made.
std::vector<Mark> marks();
// Milliseconds since the process began.
double since_launch_ms();
// Whether MR_LAUNCH_NS gave the beginning (else the kernel's start time, to its tick).
bool launch_time_given();

// The breakdown as text: a line a mark, "  at ms  +phase ms  cpu ms  main cpu ms  phase", the first
// line naming where the beginning was taken from.
std::string report();

// Forgets every mark (tests).
void reset_for_tests();

}  // namespace app::startup
