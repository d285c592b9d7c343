// Starting a command: the runtime's t_link.
#pragma once
#include <string>
#include <vector>

// Starts the program argv[0] with the arguments argv[1...] exactly as
// given: never through a shell, no argument split, joined or expanded.
// A program name without '/' is looked for in the folder that the system
// key VXPROGPATH of the current company names (a relative one inside the
// company's folder), then where the build
// put the system's own programs (the report runtime qmx), then in the
// folder of the running program; never on PATH, nor in a folder of the
// environment. Waits for the program to end; `flag`
// is kept for the callers and changes nothing.
// Returns the program's exit status (0 to 255), 128 + the signal number
// when a signal ended it, or -1 when it could not be started (no program,
// an empty argument list, an argument holding a NUL character); errcode is
// left untouched.
int t_link(const std::vector<std::string>& argv, int flag = 0);

// The path t_link would start for a program name ("" when none is found).
std::string t_link_resolve(const std::string& program);
