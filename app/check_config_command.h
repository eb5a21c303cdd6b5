#pragma once
// `mosaic-realm --check-config DIR`: reads "vox_builds.txt" and "vox_project.txt" from DIR (a
// folder, or a file:// / http(s) address of one) with the game's own configuration reader, on an
// engine with the simulated clock, and prints every line the reader logs with its level, the
// trace of each field included. For content makers checking their files before a build.
#include <iosfwd>
#include <string>

// 0 when both files load; 1 after a fatal configuration error (or when the reader does not finish
// within 15 seconds of real time). The lines go to `out` (standard output) as "Level: message";
// the engine log's echo to standard error is off while the command runs, and on afterwards.
int run_check_config(const std::string& dir);
int run_check_config(const std::string& dir, std::ostream& out);
