// The line screen of despatch confirmation.
#include "sales/despatch/despatch_lines.h"

int opdent_line_screen(opdent_line_run&) { return 1; }  // not built yet

void opdent_label_prompts(const char*, const opdet_row&, bool) {}  // not built yet

void opdent_line_fields(int&, int, bool, const char*, const opdet_row&, int* a, int* b, int* c, int* d, char*, char*) {
    *a = *b = *c = *d = 0;  // not built yet
}

void opdent_show_line(const opdet_row&, const char*, int, bool, const char*, const opdet_x*) {}  // not built yet

void opdent_line_value_change(const opdet_row&, double, double, double&, double&, double&, const opdetl_row*,
                              const opdet_x*) {}  // not built yet
