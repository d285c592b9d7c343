#include "sales/line_entry/line_step.h"

line_run_values& line_run() {
    static line_run_values values{};
    return values;
}
