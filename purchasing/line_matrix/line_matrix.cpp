// The size and colour grid of purchase order lines: opening, build of the
// work tables, entry loop and the creation of the lines.
#include "purchasing/line_matrix/line_matrix.h"

#include "platform/base/globals.h"

int pomatrix_enter(const pohead_row&, const vestra_code_config&, int, const char*, const char*) {
    return -1;  // not built yet
}

void pomatrix_show_page(pomatrix_state&, int, int) {}  // not built yet
