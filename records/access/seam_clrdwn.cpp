// Seam of the clear-down: the clear-down unit replaces this file.
#include "records/access/record_hooks.h"

void SetPendingClrDwn(int, int) {}
