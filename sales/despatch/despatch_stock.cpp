// Placeholder: being built.
#include "sales/despatch/despatch_internal.h"

// not built yet
int opdent_despatch_all(opdent_state&) { return 0; }
// not built yet
int opdent_load_cos_settings(opdent_state&) { return 0; }
