// The equipment systems of an order's despatched models (contract
// billing): installed systems with their components, covered rows, model
// serials and component history made from the order lines that sell
// systems ('S') and equipment ('E'), and the usage rows of the
// contract-usage lines ('C').
#pragma once
#include <string>

#include "sales/despatch/despatch_internal.h"

struct opdet_row;
struct opdet_x;

// The key of a line's system: contract (15), coverage group (10),
// temporary system number (10) and, with flag, the main-component flag.
std::string opdent_equipment_key(const opdet_x& x, bool with_flag);

// The whole build for the order in r.o, registered through
// opdent_set_equipment. Each system is installed with its components, its
// covered row, the serials of its model and the component history in one
// transaction, together with the system numbers its order lines keep: a
// failure undoes that system only, is counted and told (a pop-up with a
// clerk, a run-log line otherwise), and the other systems go on. A later
// build of the same order installs only the units its lines do not hold
// yet.
void opdent_build_equipment_systems(opdent_state& r, bool interactive);
struct opdent_equipment_counts {
    int systems = 0;
    int components = 0;
    int errors = 0;
};
// The counters of the last build of the process.
opdent_equipment_counts opdent_equipment_last_counts();

// The equipment kind of a line for the ASCII despatch file: the
// contracted flag of its extension when it is 'S' or 'E', else blank.
char opdent_line_equipment_kind(const opdet_row& line);


// The usage-history row of a despatched contract-usage line ('C'), with
// the next sequence of its key: 1 written, 0 nothing written (the usage
// type is unknown or metered, or the line's model and serial are not
// covered equipment of its contract; told), else the failing status of
// the write. The build calls it once for each such line of the order.
int opdent_usage_record(const opdent_state& r, const opdet_row& line, const opdet_x& x, bool interactive);
