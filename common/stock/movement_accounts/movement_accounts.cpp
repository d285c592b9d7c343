/*
 * Works out the nominal account a stock movement posts to, by choosing an account mask and
 * replacing its '?' characters with the movement's codes. Callers set the context (stock row,
 * department, module) and the work-in-progress sources first; nl_account_from_key then finds the
 * mask and passes it through nl_account_wildcards_apply. Context, sources and cached system keys
 * are static state shared between calls, so what one movement sets stays in force until it is
 * replaced or cleared. The stnlref and scnlref readers do not touch that state; they fetch the
 * reference rows from which accounts can be taken.
 */
#include "common/stock/movement_accounts/movement_accounts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/movement_accounts.h"
#include "tables/stock.h"
#include "tables/stock_nominal.h"

namespace {

constexpr int STNLREF_FILE = 457;
constexpr int SCNLREF_FILE = 867;
constexpr int READ_SLOT = 1;
constexpr int ACCOUNT_CHARS = 16;
constexpr int MASK_BUFFER = 32;  // a mask is at most 31 characters

// The codes the wildcards of the movement under way are filled from; each
// without trailing blanks, so that a blank code fills nothing.
struct wildcard_context {
    std::string analysis[3];
    std::string department;
    // False when the caller passed a null department. A blank one counts as given, but is empty
    // after trimming and fills nothing.
    bool department_given = false;
    std::string warehouse;
    std::string module;
    // A switch for the run and not for one movement, so movement_wildcard_context_clear carries it
    // over.
    int cc_posting = 0;
};

wildcard_context& context() {
    static wildcard_context c;
    return c;
}

// Indexed by source number. Sources 1 to 4 feed wildcard segments; source 0 is stored and
// returned, but no segment is filled from it. Clearing the context leaves these as they are.
std::string wip_sources[5];

bool is_blank(const char* text, size_t width) { return trim(field_text(text, width)).empty(); }

// Moves p to the start of segment n (1 = first) of the account: past n-1
// '-' characters, or to its end.
char* segment_start(char* account, int segment) {
    char* p = account;
    for (int skip = segment - 1; skip > 0 && *p; ++p)
        if (*p == '-') --skip;
    return p;
}

// The system keys of the accounts and wildcards, read once for the company
// open: every line of every movement asks them.
std::map<std::string, std::string>& key_cache() {
    static std::map<std::string, std::string> cache;
    return cache;
}

// Registers the clearing during static initialisation; the comma expression just gives the
// constant a value. key_cache() builds its map on first use, so the order of initialisation
// between files does not matter.
[[maybe_unused]] const bool keys_forgotten_on_open =
    (db_on_company_open("movement account keys", [] { key_cache().clear(); }), true);

// A missing key is cached as an empty string, so it is not looked up again either. The reference
// stays valid while other keys are added, because a std::map does not move its elements, but
// clearing the cache ends it.
const std::string& key_value(const char* name) {
    auto& cache = key_cache();
    auto it = cache.find(name);
    if (it == cache.end()) {
        const char* value = syskey_get(name, "00");
        it = cache.emplace(name, value ? value : "").first;
    }
    return it->second;
}

// The segment number held in the integer system key, 0 when unused.
int segment_of(const char* key) {
    // Text that is not a number gives 0 and negative numbers are turned into 0, so callers can
    // skip an unused wildcard with a plain if.
    const int n = std::atoi(key_value(key).c_str());
    return n > 0 ? n : 0;
}

// The department cut into the segments of the cost-centre structure: each
// segment of non-zero length has its characters up to the next '-' made
// '?' and is then filled with its piece of the code.
void cost_centre_fill(char* account, const std::string& department) {
    char* p = account;
    size_t taken = 0;
    for (int i = 0; i < 5 && *p; ++i) {
        const int length = nl_ccstr_part(i);
        if (length <= 0) continue;
        for (; *p && *p != '-'; ++p) *p = '?';
        if (*p == '-') ++p;
        // substr throws when its start lies past the end, hence the test. A department that is too
        // short gives an empty piece, and the segment keeps its '?' characters.
        std::string piece = taken < department.size() ? department.substr(taken, length) : std::string();
        taken += length;
        if (piece.size() > 19) piece.resize(19);
        nl_wildcard_fill(i + 1, account, piece.c_str());
    }
}

}  // namespace

char movement_account_letter(char type, const char* module, int direction) {
    // Puts errcode back on return, since the key and project queries below may change it.
    errcode_kept kept;
    // A null module becomes an empty view, so 'G' and 'R' then take their branch for other
    // modules.
    const std::string_view mod = module ? field_text(module, 2) : std::string_view();
    switch (type) {
    case '1': case '2': case '3': case '4': case '5': case '6':
        // The digit is the index into the string: '3' gives index 2 and so 'V'.
        return using_da0501() ? static_cast<char>("TUVWXY"[type - '1']) : 0;
    case 'B': return 'L';
    case 'D': return 'E';
    case 'F': return using_da0501() ? 'P' : 'G';
    case 'G': return mod == "po" ? 'N' : 'O';
    case 'I': return 'D';
    case 'J': return syskey_yes("PR_INSTAL", "00") ? 'D' : 0;
    case 'K':
        if (!using_da0501()) return 'B';
        // Just 1 counts as an issue here; 0 and other directions give 'S'.
        return direction == 1 ? 'R' : 'S';
    case 'P': return 'J';
    case 'Q': return 'C';
    case 'R': return mod == "op" ? 'H' : 'I';
    case 'S': case 'V': return 'A';
    case 'T': return 'K';
    case 'W': return using_da0501() ? 'Q' : 'F';
    case 'X': return 'M';
    case 'Y': return using_da0553() ? '1' : 0;
    case 'Z': return using_da0553() ? '2' : 0;
    case 'q': return using_da0553() ? '3' : 0;
    case 'x': return using_da0553() ? '4' : 0;
    // Type letters are case-sensitive: 'w' and 'x' are different movements from 'W' and 'X' above.
    case 'w': return (using_bm_prpost() || using_da0501()) ? 'Z' : 0;
    default: return 0;
    }
}

char* nl_account_from_key(char* account, const char* key_name, int wildcard_type) {
    errcode_kept kept;
    char mask[MASK_BUFFER] = {};
    // The caller's account wins over the system key, so the key is not even looked up when the
    // buffer already holds something.
    if (!is_blank(account, ACCOUNT_CHARS)) {
        std::snprintf(mask, sizeof mask, "%s", std::string(field_text(account, ACCOUNT_BUFFER)).c_str());
    } else {
        const char* value = key_name && *key_name ? key_value(key_name).c_str() : "";
        if (!trim(value).empty()) {
            std::snprintf(mask, sizeof mask, "%.16s", value);
        } else {
            // No account anywhere: the key's name, so that the posting run
            // can say which account is missing.
            char missing[40];
            // Builds 22 characters, of which the next step keeps 16: the key padded to 10, a blank
            // and the first 5 of the message. With the message text "blank", STNLGRNACC gives
            // "STNLGRNACC blank". This path returns before the wildcard step, so the text is not
            // altered.
            std::snprintf(missing, sizeof missing, "%-10.10s%c%-11.11s", key_name ? key_name : "", ' ',
                          fmsg("blank").c_str());
            std::snprintf(account, ACCOUNT_CHARS + 1, "%-16.16s", missing);
            return account;
        }
    }
    // Wildcards are filled in the wider local mask, and the result is then cut or padded to 16
    // characters.
    nl_account_wildcards_apply(mask, wildcard_type);
    std::snprintf(account, ACCOUNT_CHARS + 1, "%-16.16s", mask);
    return account;
}

void nl_account_wildcards_apply(char* account, int wildcard_type) {
    errcode_kept kept;
    const wildcard_context& c = context();
    // Module "st" uses the plain fill; other modules use the department fill, which also takes '!'
    // positions and drops '-' from the code.
    if (int seg = segment_of("STNLWCDEP"); seg && c.department_given) {
        if (c.module == "st")
            nl_wildcard_fill(seg, account, c.department.c_str());
        else
            nl_wildcard_fill_dept(seg, account, c.department.c_str());
    }
    static const char* const analysis_keys[3] = {"STNLWCANA", "STNLWCANB", "STNLWCANC"};
    for (int i = 0; i < 3; ++i)
        if (int seg = segment_of(analysis_keys[i])) nl_wildcard_fill(seg, account, c.analysis[i].c_str());
    if (int seg = segment_of("STNLWCWH")) nl_wildcard_fill(seg, account, c.warehouse.c_str());

    // Type 99 has an effect here just with DA0432. The cost-centre cut needs an issue, the posting
    // switch, a department and STNLDECC equal to "YES"; it comes after the fills above and
    // overwrites what they put into its segments.
    if (using_da0432() && wildcard_type == NL_WILDCARD_DEPT_CC) {
        if (int seg = segment_of("STNLWCCC")) nl_wildcard_fill_dept(seg, account, c.department.c_str());
    } else if (wildcard_type == NL_WILDCARD_ISSUE && c.cc_posting && !c.department.empty() &&
               key_value("STNLDECC") == "YES") {
        cost_centre_fill(account, c.department);
    }

    if (wildcard_type == NL_WILDCARD_WIP && using_da0501()) {
        // Entry i belongs to source i + 1, so STNLWCWC takes source 1 and STNLWCOP source 4.
        // Reordering the list would send codes to the wrong segments.
        static const char* const wip_keys[4] = {"STNLWCWC", "STNLWCMC", "STNLWCSG", "STNLWCOP"};
        for (int i = 0; i < 4; ++i) {
            const std::string& source = wip_sources[i + 1];
            if (source.empty()) continue;
            if (int seg = segment_of(wip_keys[i])) nl_wildcard_fill(seg, account, source.c_str());
        }
    }
}

void nl_wildcard_fill(int segment, char* account, const char* code) {
    if (segment <= 0 || !account || !code) return;
    const bool segment_ends = !using_da0432();
    char* p = segment_start(account, segment);
    for (const char* c = code; *p && *c; ++p) {
        if (*p == '-' && segment_ends) break;
        if (*p == '?') *p = *c++;
    }
}

void nl_wildcard_fill_dept(int segment, char* account, const char* code) {
    if (segment <= 0 || !account || !code) return;
    char* p = segment_start(account, segment);
    const char* c = code;
    while (*p && *c) {
        // Skips the '-' without moving in the account, then tests the code's end again. Code "4-2"
        // turns "!?" into "42" and "!-?" into "4-2".
        if (*c == '-') {
            ++c;
            continue;
        }
        if (*p == '?' || *p == '!') *p = *c++;
        ++p;
    }
}

const char* WiPSource(int source, const char* text) {
    if (source < 0 || source > 4) {
        fpopmsg("stype", source, "WiPSource: argument invalid");
        return nullptr;
    }
    // A blank text is trimmed to empty, which switches the source off for the fills. The pointer
    // returned is into the stored string, so it holds good until that source is set again.
    if (text) wip_sources[source] = std::string(rtrim(field_text(text, 21)));
    return wip_sources[source].c_str();
}

// stock_record must point to a stock_row, as the cast cannot check it. Null empties the analysis
// codes and warehouse left by the previous movement; the module is left alone and has its own
// setter.
void movement_wildcard_context_set(const void* stock_record, const char* department) {
    wildcard_context& c = context();
    const auto* stock = static_cast<const stock_row*>(stock_record);
    c.analysis[0] = stock ? std::string(rtrim(field_text(stock->pgroup_a))) : std::string();
    c.analysis[1] = stock ? std::string(rtrim(field_text(stock->pgroup_b))) : std::string();
    c.analysis[2] = stock ? std::string(rtrim(field_text(stock->pgroup_c))) : std::string();
    c.warehouse = stock ? std::string(rtrim(field_text(stock->warehouse, 2))) : std::string();
    c.department_given = department != nullptr;
    c.department = department ? std::string(rtrim(field_text(department, 64))) : std::string();
}

void movement_wildcard_module_set(const char* module) {
    context().module = module ? std::string(rtrim(field_text(module, 2))) : std::string();
}

void movement_wildcard_context_clear() {
    wildcard_context& c = context();
    const int cc = c.cc_posting;
    c = wildcard_context{};
    c.cc_posting = cc;
}

void movement_accounts_keys_reset() { key_cache().clear(); }

// Returning the old value lets a caller switch posting for a stretch of work and put it back
// afterwards.
int movement_cc_posting_set(int on) {
    const int previous = context().cc_posting;
    context().cc_posting = on;
    return previous;
}

int stnlref_read(const char* code, stnlref_row* row, void* ext) {
    std::memset(row, 0, sizeof *row);
    if (ext) std::memset(ext, 0, STNLREF_EXT_SIZE);
    char key[RECORD_KEY_MAX] = {};
    // Longer codes are cut to 3 characters. A blank code returns before the read, so errcode then
    // keeps its earlier value.
    std::snprintf(key, sizeof key, "%.3s", code ? code : "");
    if (trim(key).empty()) return 0;
    int found;
    if (ext) {
        FXMarkColumns(STNLREF_FILE, -1);
        found = FileReadx(STNLREF_FILE, READ_SLOT, -1, 'D', 1, key, 0, row, ext, 0, 0, STNLREF_EXT_SIZE);
    } else {
        found = FileRead(STNLREF_FILE, READ_SLOT, 'D', 1, key, 0, row, 0);
    }
    if (found && errcode == 0) return 1;
    // Clears whatever a failed read may have left in the buffers, then sets errcode to the read's
    // status again for the caller.
    const int status = errcode;
    std::memset(row, 0, sizeof *row);
    if (ext) std::memset(ext, 0, STNLREF_EXT_SIZE);
    errcode = status;
    return 0;
}

char* stnlref_slot(const stnlref_row& row, int slot, char* account) {
    std::memset(account, 0, ACCOUNT_BUFFER);
    if (slot < 0 || slot >= STNL_SLOT_COUNT) return account;
    // Relies on the 16 accounts lying one after another from stock_bs_acc, 18 bytes apart, in the
    // order of the enum: slot 2 starts at byte 36.
    const char* field = row.stock_bs_acc + slot * ACCOUNT_BUFFER;
    std::snprintf(account, ACCOUNT_BUFFER, "%s", std::string(field_text(field, ACCOUNT_BUFFER)).c_str());
    return account;
}

int stnlref_slot_of_key(const char* key_name) {
    // The position in this list is the slot number returned, so it must stay in step with the
    // STNL_SLOT_ values.
    static const char* const keys[STNL_SLOT_COUNT] = {
        "STNLBSACC",  "STNLSTIACC", "STNLGRNACC", "STNLTRNACC", "STNLPRACC",  "STNLOFFACC",
        "STNLBADACC", "STNLDSPACC", "STNLFINACC", "STNLCRTACC", "STNLWOIACC", "STNLDEKACC",
        "STNLOPIACC", "STNLOPRACC", "STNLPORACC", "STNLADJACC"};
    if (!key_name) return -1;
    const std::string_view key = trim(key_name);
    // A second key name for slot 11, tested apart because the list has room for one name per slot.
    if (key == "STNLREWACC") return STNL_SLOT_DEKIT;
    for (int slot = 0; slot < STNL_SLOT_COUNT; ++slot)
        if (key == keys[slot]) return slot;
    return -1;
}

char* stnlref_ext_slot(const void* ext, int slot, char* account) {
    std::memset(account, 0, ACCOUNT_BUFFER);
    // The limit is 810 / 18 = 45, so slot 44 is the last and covers bytes 792 to 809.
    if (!ext || slot < 0 || slot >= STNLREF_EXT_SIZE / ACCOUNT_BUFFER) return account;
    const char* field = static_cast<const char*>(ext) + slot * ACCOUNT_BUFFER;
    std::snprintf(account, ACCOUNT_BUFFER, "%s", std::string(field_text(field, ACCOUNT_BUFFER)).c_str());
    return account;
}

// Follows stnlref_read without an extension: same 3-character key, same early return for a blank
// code, and a zeroed row with the read's errcode on failure.
int scnlref_read(const char* code, scnlref_row* row) {
    std::memset(row, 0, sizeof *row);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%.3s", code ? code : "");
    if (trim(key).empty()) return 0;
    if (FileRead(SCNLREF_FILE, READ_SLOT, 'D', 1, key, 0, row, 0) && errcode == 0) return 1;
    const int status = errcode;
    std::memset(row, 0, sizeof *row);
    errcode = status;
    return 0;
}
