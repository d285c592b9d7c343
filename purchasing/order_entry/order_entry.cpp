// Placeholder until the program is built.
#include "common/startup/programs.h"
#include "common/startup/startup.h"

int vstr_poord(program_params) { program_not_built("vstr_poord"); }
