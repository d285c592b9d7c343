// Placeholder: being built.
#include "sales/despatch/despatch_internal.h"

// not built yet
void opdent_line_screen(opdent_state&) {}
