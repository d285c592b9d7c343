// Seam of the file-call trace: the trace unit replaces this file.
#include "records/access/record_hooks.h"

void FileTrace(char, int, int, char, int, const char*, int, const void*) {}
