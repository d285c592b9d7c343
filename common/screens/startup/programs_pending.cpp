// Entries of the programs that are not built yet. Each ends the program
// with the pop-up "program_not_built" and status 1. The issue that builds a
// program defines its entry in its own area and removes its line here.
#include "common/screens/startup/programs.h"
#include "common/screens/startup/startup.h"

