#include "common/code_browses/code_browses.h"

// not built yet
int nl_code_browse_struct(int, void*, const int*, int, const char*, const char*, const char*, const char*) { return 1; }
// not built yet
bool nl_post_code_browse(char*, int, const int*) { return false; }
// not built yet
bool jc_job_browse(int, char*) { return false; }
// not built yet
bool jc_code_browse(int, char*, char) { return false; }
// not built yet
bool code_name_browse(char*, void*, const char*) { return false; }
// not built yet
int jc_job_browse_order() { return 1; }
