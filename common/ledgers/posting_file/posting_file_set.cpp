#include "common/ledgers/posting_file/posting_file_set.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/nominal.h"

namespace {

constexpr int kNominalMaster = 244;  // nlmast.m in the catalogue

bool is_yes(const char* value) { return value && std::strncmp(value, "YES", 3) == 0; }

// The multi-company switch counts by its first character, as the ledgers
// store it ("Y" or "YES").
bool is_multi_company(const char* value) { return value && value[0] == 'Y'; }

// The two-digit key of a posting year: the year itself when it is short,
// else its third and fourth characters.
std::string year_key(const char* year) {
    const std::string y = year ? year : "";
    return y.size() < 3 ? y.substr(0, 2) : y.substr(2, 2);
}

}  // namespace

void postfile_clear(postfile_set* set) {
    for (auto& row : set->files)
        for (std::FILE*& f : row) f = nullptr;
}

int postfile_open(const char* nl_year, const char* year, const char* period, const char* header_current,
                  const char* header_other, postfile_set* set, postfile_names* names, int* period_index,
                  int* year_index, const char* base) {
    const int month = period ? std::atoi(period) : 0;
    // A period outside the set has no file; the caller learns it here,
    // before any place of the set is touched.
    if (month < 1 || month > POSTFILE_PERIODS) {
        errcode = -1;
        return 0;
    }
    const std::string wanted = year_key(year);
    const std::string current(rtrim(nl_year ? std::string_view(nl_year).substr(0, 2) : std::string_view()));
    const int row = wanted == current ? 0 : 1;
    *period_index = month - 1;
    *year_index = row;
    if (set->files[row][month - 1]) {
        errcode = 0;
        return -1;
    }
    char* name = names->names[row][month - 1];
    std::snprintf(name, POSTFILE_NAME, "%s.%-1.1s%02d", base ? base : "", row == 0 ? "T" : "N", month);
    std::FILE* file = topen(name, "w");
    if (!file) {
        // The files are opened as the postings' runs write their items: the
        // clerk is told after the run's transaction, not while it holds them.
        fpopmsg_after_end("cannot_open", {name});
        errcode = -1;
        return 0;
    }
    set->files[row][month - 1] = file;
    std::fprintf(file, "%s", row == 0 ? (header_current ? header_current : "") : (header_other ? header_other : ""));
    errcode = 0;
    return -1;
}

void postfile_close_all(postfile_set* set) {
    for (auto& row : set->files)
        for (std::FILE*& f : row)
            if (f) {
                tclose(f);
                f = nullptr;
            }
}

int postfile_post_all(postfile_set* set, postfile_names* names, const char* option) {
    int answer = -1;
    for (int row = 0; row < POSTFILE_YEARS; ++row)
        for (int column = 0; column < POSTFILE_PERIODS; ++column) {
            std::FILE*& f = set->files[row][column];
            if (!f) continue;
            tclose(f);
            f = nullptr;
            if (nl_post_file(names->names[row][column], option ? option : "") != 0) answer = 0;
        }
    return answer;
}

int mc_code_check(int nlmast_handle, const char* nominal_posting, char* code, const char* company,
                  const char* multi_company) {
    if (!is_yes(nominal_posting) || !is_multi_company(multi_company)) return -1;
    if (company && company[0]) code[0] = company[0];
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code);
    nlmast_row row{};
    const bool found = nlmast_handle >= 0
                           ? HandleFileRead(kNominalMaster, nlmast_handle, 'D', 1, key, 0, &row, 0)
                           : FileRead(kNominalMaster, 1, 'D', 1, key, 0, &row, 0);
    return found ? -1 : 0;
}

int mc_code_check_log(int nlmast_handle, const char* nominal_posting, char* code, const char* company,
                      const char* multi_company) {
    if (mc_code_check(nlmast_handle, nominal_posting, code, company, multi_company)) return -1;
    printlog(fmsg("multi_comp_err", company ? company : "", code));
    return 0;
}

int mc_code_ok(const char* a1, const char* a2, const char* a3, const char* a4, const char* a5, const char* a6,
               const char* b1, const char* b2, const char* b3, const char* b4, const char* b5, const char* b6) {
    const char* a[] = {a1, a2, a3, a4, a5, a6};
    const char* b[] = {b1, b2, b3, b4, b5, b6};
    for (int i = 0; i < 6; ++i)
        if (std::strcmp(a[i] ? a[i] : "", b[i] ? b[i] : "") != 0) return 0;
    return -1;
}
