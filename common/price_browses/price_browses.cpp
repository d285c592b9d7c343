#include "common/price_browses/price_browses.h"

// not built yet
bool price_browse(int, char*, int) { return false; }
// not built yet
bool price_browse_alt(int, char*, int) { return false; }
// not built yet
bool plist_browse_sales_code(char*) { return false; }
// not built yet
bool plist_browse_po(const char*, char*) { return false; }
// not built yet
bool plist_browse_by_account(char*, char*, int, char*, int) { return false; }
// not built yet
bool plist_browse_by_code(char*, char*, int, char*, int) { return false; }
// not built yet
int plist_browse(int, char*, int, int) { return 1; }
// not built yet
int plist_price_browse(const char*, char*, const char*, int, const char*, const char*, const char*, const char*, int) {
    return 0;
}
