// Configurations: named, reusable lists of order lines (ophdcon.m headers,
// opdtcon.m lines with the attachment code of comment lines in opdtconc.m
// under DA0431), their maintenance program with the lines screen, copy and
// print, and the browse that order line entry offers on the product field.
#pragma once
#include <cstddef>

#include "platform/screen/tmain.h"

constexpr int CONFIG_HEADER_FILE = 5;  // ophdcon.m
constexpr int CONFIG_LINE_FILE = 6;    // opdtcon.m
constexpr int CONFIG_LINE_X_FILE = 309;  // opdtconc.m

// The program (application op/configuration_maint). A blank code is the
// maintenance of every configuration and ends the process with finish(0);
// a code is a read-only enquiry of that configuration and returns 0.
int configuration_maint(const char* code);
// The entry of the bundle: `vestrad configuration_maint ""`.
int configuration_maint_program(program_params params);

// The browse of the configuration headers from the text in key (a buffer
// of size bytes); F8 opens the enquiry of the row under the cursor. -1 when
// the clerk chose a row with F9 (its code then in key), else 0. The
// caller's application context is kept.
int config_browse(char* key, size_t size);

// The decimals of a configuration line's quantity: STQTYDEC, a product's
// own decimals or, with unit-based decimals (OPMULTUNIT), its unit's.
struct opdtcon_row;
int config_line_decimals(const opdtcon_row& line);
