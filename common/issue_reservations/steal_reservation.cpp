/*
 * Blanks FIFO_RESV_PROJECT_SIZE - 1 bytes of project, writes no terminator, returns 0.
 */
#include <cstring>

#include "common/issue_reservations/issue_reservations.h"

int fifo_steal_reservation(char* project, const stock_row&, int) {
    if (project) std::memset(project, ' ', FIFO_RESV_PROJECT_SIZE - 1);  // not built yet
    return 0;
}
