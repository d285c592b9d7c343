#include "records/services/dir_table.h"

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

dir_table::dir_table(const char* dirkey, const char* table, int mode, int writable) {
    path_ = std::string(rtrim(syskey_get(dirkey, "01")));
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += table;
    AOpen(path_.c_str(), nullptr, mode, &handle, writable, 0);
}

// The object is itself the scope of its handle, kept as a plain number
// because callers read it and may take it over by setting it to -1: it is
// closed with the object unless so taken.
dir_table::~dir_table() { close(); }

void dir_table::close() {
    if (handle >= 0) dbi_close(handle, 0);
    handle = -1;
}
