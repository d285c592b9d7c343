// The trial kit enquiry (application bm/trial_kit_enquiry).
#pragma once

#include "platform/screen/tmain.h"

// Embedded (module not blank): the trial kit of the assembly with the
// stock key for the quantity in the text (0 when blank: the run options
// are asked first), over the caller's screen; application and key must
// not be blank ("illegal_param"). A blank module runs the program of its
// own (assemblies picked one after another) and returns at its end.
void trial_kit_enquiry(const char* module, const char* application, const char* stock_key, const char* quantity);
// The program of its own, until F1.
void trial_kit_program_run();
// The entry of the bundle: `vestras trial_kit_enquiry`.
int trial_kit_enquiry_program(program_params params);
