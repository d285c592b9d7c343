#include "records/catalogue/company_paths.h"

#include <cstdio>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"

bool co_path(const char* company, const char* dirkey, char* out, size_t size) {
    const int saved = errcode;
    const std::string dir = db_company_dir(trim(company ? company : ""));
    bool found = false;
    if (!dir.empty()) {
        const std::string sysdir = dir + "sysdir.m";
        const int h = dbi_open(sysdir.c_str(), 0, 0, 0);
        if (h >= 0) {
            char value[32] = "";
            if (t_rdsys(h, dirkey, value, 0, 1) >= 0) {
                evalpath(out, size, dir.c_str(), value);
                const size_t n = std::string_view(out).size();
                if (n > 0 && out[n - 1] != '/' && n + 1 < size) {
                    out[n] = '/';
                    out[n + 1] = '\0';
                }
                found = true;
            }
            dbi_close(h, 0);
        }
    }
    errcode = saved;
    return found;
}
