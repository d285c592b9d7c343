// The edition's daily run log.
#include <cstdio>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "common/screens/edition/edition_paths.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "records/catalogue/system_keys.h"

namespace {

// Bounds the attempts to open the log; they follow one another without a pause, and the loop ends
// at the first success.
constexpr int OPEN_TRIES = 1001;
const std::string DASHES(80, '-');

}  // namespace

void edition_log(const char* text1, const char* text2) {
    // Taken before the first key is read, because the calls below may change errcode; each way out
    // of the function puts it back.
    const int saved = errcode;
    if (syskey_yes("VXLOGGING", "00") == 0) {
        errcode = saved;
        return;
    }
    gettime();
    char directory[32] = {};
    field_set(directory, rtrim(std::string_view(syskey_get("VXLOGDD", "00"))).substr(0, 31));
    char name[32];
    // Takes two characters at offsets 0, 3 and 6 of sysdate, so the separators stay out: 12/34/56
    // gives z9.vestra123456.
    std::snprintf(name, sizeof name, "z9.vestra%-2.2s%-2.2s%-2.2s", sysdate, sysdate + 3, sysdate + 6);
    char path[96];
    edition_path(path, sizeof path, directory, name);
    const std::string file = db_resolve_path(path);
    FILE* out = nullptr;
    // Append mode keeps the entries already written that day.
    for (int i = 0; i < OPEN_TRIES && !out; ++i) out = file_open(file, "a");
    if (!out) {
        errcode = saved;
        return;
    }
    std::fprintf(out, "%s\n", DASHES.c_str());
    std::fprintf(out, "%-10.10s%-14.14s%-12.12s%-32.32s\n", sysdate, systime, ch_getuser().c_str(), getprog().c_str());
    if (text1 && *text1) std::fprintf(out, "%s\n", text1);
    if (text2 && *text2) std::fprintf(out, "%s\n", text2);
    std::fprintf(out, "%s\n", DASHES.c_str());
    std::fclose(out);
    errcode = saved;
}
