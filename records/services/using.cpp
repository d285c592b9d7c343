/*
 * Tells callers which site options are on, from the runtime's installed projects and from the
 * system keys. Project questions pass through installed() to using_project(), which turns a code
 * into a number; key questions pass through yes() and key_value(), or through sysdir_row_read(),
 * which fills the shared record syrec. Remembered answers live in function-local kept_answer
 * objects that enter themselves in one list, from which using_forget_kept() resets them. A kept
 * answer is not tied to a company, so it outlives a change of company or keys until that reset.
 */
#include "records/services/using.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"

namespace {

// A switch's kept answer: an int that using_forget_kept puts back to the
// value it started the run with.
class kept_answer {
public:
    // The list holds plain pointers, so an object must live as long as the process; each one here
    // is a function-local static. The conversion from int is implicit so that a switch can write
    // "kept = 1" in its declaration.
    kept_answer(int start) : value_(start), start_(start) { all().push_back(this); }
    // Lets the caching functions take the object as an int& and write the new answer straight into
    // value_; start_ stays untouched for the reset.
    operator int&() { return value_; }
    kept_answer& operator=(int value) {
        value_ = value;
        return *this;
    }
    // Reaches the switches called at least once, since a local static registers on its function's
    // first call. The others have nothing to forget.
    static void forget_all() {
        for (kept_answer* k : all()) k->value_ = k->start_;
    }

private:
    // The list is itself a local static, so it exists before the first object registers.
    static std::vector<kept_answer*>& all() {
        static std::vector<kept_answer*> answers;
        return answers;
    }
    int value_;
    int start_;
};

int installed(const char* code) { return using_project(code, 0); }
int yes(const char* key) { return syskey_yes(key, "00"); }
std::string_view key_value(const char* key) { return rtrim(syskey_get(key, "00")); }

// The caching classes of the project switches. Each switch owns its cache;
// ask() decides from it whether the runtime is asked.
namespace cache {
// start exists only because PROJECT_SWITCH names it for whichever class it is given; the kept
// value is never read.
struct every_call {
    static constexpr int start = 0;
    static int ask(int&, const char* code) { return installed(code); }
};
// Starting at 1 forces the first question. An answer of 1 is asked again at the next call; 0 fails
// the "> 0" test and stays, and so does a negative answer.
struct kept_unless_positive {
    static constexpr int start = 1;
    static int ask(int& kept, const char* code) {
        if (kept > 0) kept = installed(code);
        return kept;
    }
};
// Start doubles as the "not asked yet" mark, so a runtime answer equal to it is not held: with
// Start -1, an answer of -1 leads to a new question at the next call.
template <int Start>
struct first_call {
    static constexpr int start = Start;
    static int ask(int& kept, const char* code) {
        if (kept == Start) kept = installed(code);
        return kept;
    }
};
using first_call_m99 = first_call<-99>;
using first_call_m3 = first_call<-3>;
using first_call_m1 = first_call<-1>;
}  // namespace cache

// A combined switch whose "off" is kept: evaluates while kept is above 0.
template <class F>
int kept_unless_positive(int& kept, F evaluate) {
    if (kept > 0) kept = evaluate();
    return kept;
}

// Reads one system key's row into syrec through a handle of its own on
// sysdir.m (read once per run by the two switches that need the whole row).
// True when the row was read.
bool sysdir_row_read(const char* key) {
    dbi_handle sysdir;
    if (AOpen("sysdirm", nullptr, 0, sysdir.out(), 0, 0) < 0 || !sysdir.ok()) return false;
    const int handle = sysdir.get();
    // The buffer is zeroed and one byte longer than the copy, so the key stays terminated. The
    // copy also lets a caller pass syrec.key, although the read below writes over syrec.
    char keybuf[RECORD_KEY_MAX + 1] = {};
    std::strncpy(keybuf, key, RECORD_KEY_MAX);
    const bool found = ARead(handle, DBI_EQUAL, keybuf, 1, 0, &syrec, sizeof syrec) >= 0;
    return found;
}

// A view into syrec, valid only until the next read changes that record.
std::string_view syrec_value() { return rtrim(field_text(syrec.value)); }

}  // namespace

// "DA0388" gives the digits "0388" and asks for project 388. At most four characters are taken,
// and a null code or one of two characters or fewer asks for project 0.
int using_project(const char* code, int) {
    const errcode_kept kept;
    char digits[5] = {};
    if (code && std::strlen(code) > 2) std::strncpy(digits, code + 2, 4);
    return IsProjectInstalled(std::atoi(digits));
}

int using_master_db() { return ismasterdb(); }

void using_forget_kept() { kept_answer::forget_all(); }

// The same list declares the switches in the header and defines them here, so one entry there
// makes both. #number keeps leading zeros: 0388 becomes "DA0388".
#define PROJECT_SWITCH(number, cache_class)                     \
    int using_da##number() {                                    \
        static kept_answer kept = cache::cache_class::start;    \
        return cache::cache_class::ask(kept, "DA" #number);     \
    }
#include "data/switches/projects.def"
#undef PROJECT_SWITCH

// This entry and the next ask the runtime at every call, past any answer the project's own switch
// keeps; the four after them share the cache of the switch they call.
int using_da0388_alias() { return installed("DA0388"); }
int using_da0675_alias() { return installed("DA0675"); }
int using_da0512_alias() { return using_da0512(); }
int using_da0526_alias() { return using_da0526(); }
int using_da0534_alias() { return using_da0534(); }
int using_da0551_alias() { return using_da0551(); }

// ---------------------------------------------------------------- combined

int using_rb_or_da0512_da0514_da0690() {
    return (using_rb() || using_da0512() || using_da0514() || using_da0690()) ? 1 : 0;
}

int using_da0331_vl() {
    // Tested before the cache, so a call from "vl" answers 0 without making that 0 permanent.
    if (std::strcmp(_module, "vl") == 0) return 0;
    static kept_answer kept = 1;
    return cache::kept_unless_positive::ask(kept, "DA0331");
}

// Any non-zero project answer is reduced to 1 or 0 by the budget test. With the project installed,
// NL_INSTAL on, POCOMMST set, POBUDGEXCD empty and POUSERBUDG off, kept becomes 0, and setting
// POBUDGEXCD later in the run changes nothing.
int using_da0246_po_budget() {
    static kept_answer kept = 1;
    if (kept > 0) {
        kept = installed("DA0246");
        if (kept != 0) {
            const bool budgets = (yes("NL_INSTAL") && !key_value("POCOMMST").empty() &&
                                  !key_value("POBUDGEXCD").empty()) ||
                                 yes("POUSERBUDG");
            kept = budgets ? 1 : 0;
        }
    }
    return kept;
}

int using_any_da0262_da0526_da0615() {
    // -99 marks "not asked yet". Once the chain has run, even a 0 from all three projects is
    // final.
    static kept_answer kept = -99;
    if (kept == -99) {
        kept = installed("DA0262");
        if (kept == 0) kept = installed("DA0526");
        if (kept == 0) kept = installed("DA0615");
    }
    return kept;
}

int using_da0361_da0370() { return (using_da0370() && installed("DA0361")) ? 1 : 0; }

int using_da0460() {
    // Asked at every call, ahead of the cache, so this 0 lasts only while using_da0417 is on.
    if (using_da0417()) return 0;
    static kept_answer kept = 1;
    return cache::kept_unless_positive::ask(kept, "DA0460");
}

int using_da0417_da0477() {
    static kept_answer kept = 1;
    // Here using_da0417 is part of the cached evaluation, so finding it off once fixes the result
    // at 0.
    return kept_unless_positive(kept, [] { return (using_da0417() && installed("DA0477")) ? 1 : 0; });
}

int using_da0459() {
    static kept_answer kept = 1;
    return kept_unless_positive(kept, [] { return (using_master_db() || installed("DA0459")) ? 1 : 0; });
}

int using_ie_da0582() { return (yes("IE_INSTAL") && installed("DA0582")) ? 1 : 0; }

int using_da0619() {
    static kept_answer kept = 1;
    const int answer = cache::kept_unless_positive::ask(kept, "DA0619");
    // Stands outside the cached question so that the conflict is tested whenever the answer is on;
    // with DA0619 off, using_da0514 is not consulted.
    if (answer != 0 && using_da0514()) aborterr(fmsg("da0514_da619_not_tog"));
    return answer;
}

int using_any_da0403_da0533_da0534() {
    return (using_da0403() || using_da0533() || using_da0534()) ? 1 : 0;
}

int using_any_da0403_da0501() { return (using_da0403() || using_da0501()) ? 1 : 0; }

int using_da0383_da0421() {
    // Both switches are read before either is judged. 383 alone falls through to 0.
    const bool with_383 = using_da0383() != 0;
    const bool with_421 = using_da0421() != 0;
    if (with_383 && with_421) return -1;
    if (with_421) aborterr(fmsg("need_421_and_383"));
    return 0;
}

int using_pr_da0550() {
    static kept_answer kept = 1;
    // Key reads may change errcode, unlike installed(), which restores it itself; this guard
    // covers the whole evaluation.
    const errcode_kept saved;
    return kept_unless_positive(kept, [] { return (yes("PR_INSTAL") && installed("DA0550")) ? 1 : 0; });
}

int using_bm_prpost() {
    static kept_answer kept = 1;
    const errcode_kept saved;
    return kept_unless_positive(kept, [] { return (using_pr_da0550() && yes("BM_INSTAL") && yes("BMPRPOST")) ? 1 : 0; });
}

int using_ws_prpost() {
    static kept_answer kept = 1;
    const errcode_kept saved;
    return kept_unless_positive(kept, [] { return (using_bm_prpost() && yes("WS_INSTAL") && yes("WSPRPOST")) ? 1 : 0; });
}

// Top of a chain: ws_rlpost asks ws_prpost, which asks bm_prpost, which asks pr_da0550, each with
// its own kept value. If BMPRPOST is off at the first call, the upper three all keep 0 while
// pr_da0550 keeps 1 and goes on being evaluated.
int using_ws_rlpost() {
    static kept_answer kept = 1;
    const errcode_kept saved;
    return kept_unless_positive(kept, [] { return (using_ws_prpost() && yes("WSRLPOST")) ? 1 : 0; });
}

int using_da0651() {
    static kept_answer kept = 1;
    return kept_unless_positive(kept, [] { return (using_master_db() || installed("DA0651")) ? 1 : 0; });
}

int using_da0746_da0820() { return (installed("DA0746") && installed("DA0820")) ? 1 : 0; }
int using_da0659_da0813() { return (using_da0659() && installed("DA0813")) ? 1 : 0; }
int using_da0659_da0814() { return (using_da0659() && installed("DA0814")) ? 1 : 0; }
int using_any_da0789_da0838() { return (installed("DA0838") || installed("DA0789")) ? 1 : 0; }
int using_any_da0789_da0938() { return (installed("DA0938") || installed("DA0789")) ? 1 : 0; }
// Asks the runtime for DA0514 directly, so an answer kept by using_da0514 plays no part.
int using_da0514_da0864() { return (installed("DA0514") && installed("DA0864")) ? 1 : 0; }

int using_pr_da0554() {
    static kept_answer kept = 1;
    return kept_unless_positive(kept, [] { return (yes("PR_INSTAL") && installed("DA0554")) ? 1 : 0; });
}
int using_pr_da0554_alias() { return using_pr_da0554(); }
int using_pr_da0554_alias2() { return using_pr_da0554(); }

int using_pr_da0558() {
    static kept_answer kept = 1;
    return kept_unless_positive(kept, [] { return (yes("PR_INSTAL") && installed("DA0558")) ? 1 : 0; });
}

int using_da0460_da0525() { return using_da0460() ? installed("DA0525") : 0; }

int using_da0277() {
    if (!installed("DA0277")) return 0;
    // Looks only at whether DA0282 is installed, not at using_da0282(), so that switch's conflict
    // pop-ups do not arise here.
    if (installed("DA0282")) return -1;
    fpopmsg("need_282_for_277");
    return 0;
}

// The conflicts are tested in turn: with DA0514 and DA0619 both installed, only the first pop-up
// appears.
int using_da0282() {
    if (!installed("DA0282")) return 0;
    if (installed("DA0514")) {
        fpopmsg("not_282_and_514");
        return 0;
    }
    if (installed("DA0619")) {
        fpopmsg("not_282_and_619");
        return 0;
    }
    return -1;
}

int using_narrative_type_079() {
    char path[256] = {};
    std::strncpy(path, syskey_get("CEFILESDD", "00"), 31);
    s_rspace(path);
    PathEndSlash(path);
    // Checked before the table is opened, so an unknown type costs no open.
    if (!narr_type_check("079", 0)) return 0;
    std::strncat(path, "cenacode.m", sizeof path - std::strlen(path) - 1);
    dbi_handle codes;
    if (AOpen(path, nullptr, 0, codes.out(), 0, 0) < 0 || !codes.ok()) return 0;
    const int handle = codes.get();
    char key[RECORD_KEY_MAX + 1] = "079";
    char row[75] = {};
    // Only sets the position for the next read, so its result is not tested and no row is fetched.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The next row may belong to another type, hence the prefix test: a row starting "079" answers
    // -1, one starting "080" or a failed read answers 0.
    const bool found = ARead(handle, DBI_NEXT, key, 1, 0, row, sizeof row) >= 0 &&
                       std::memcmp(row, "079", 3) == 0;
    return found ? -1 : 0;
}

int using_always_on() { return 1; }

// ---------------------------------------------------------------- system keys

int using_rb() {
    // The return value is worked out before this object is destroyed, so the key is read first and
    // errcode restored after.
    const errcode_kept kept;
    return yes("RB_INSTAL");
}

int using_op_partrel() {
    const errcode_kept kept;
    return (yes("OP_INSTAL") && yes("OPPARTREL")) ? 1 : 0;
}

// The comparison is exact once trailing blanks are gone: "INDIA  " matches, "India" does not.
int using_legal_paper_india() {
    const errcode_kept kept;
    return key_value("LEGALPAPER") == "INDIA" ? 1 : 0;
}

int using_pl_abc_analysis() {
    const errcode_kept kept;
    return yes("PLABCANAL");
}

int using_cb_trans_history() {
    const errcode_kept kept;
    return yes("CBTRHIST");
}

int using_isuk2001() { return yes("ISUK2001") ? -1 : 0; }

int using_cheque_layout() {
    // No branch below yields -2, so the table is read once, and a failed read is kept as 1 too.
    // Later calls leave syrec alone.
    static kept_answer kept = -2;
    if (kept == -2) {
        const errcode_kept saved;
        if (!sysdir_row_read("CHEQLAYOUT")) kept = 1;
        else kept = syrec_value() == "YES" ? 2 : 0;
    }
    return kept;
}

int using_cheque_layout_yes() { return using_cheque_layout() == 2 ? 1 : 0; }

int using_legal_paper_doc() {
    static kept_answer kept = 3;
    if (kept == 3) {
        const errcode_kept saved;
        field_set(syrec.key, "LEGALPAPER");
        // Set before the read so that a missing key is kept as 0 and not asked again. A value of
        // "INDIA" also gives 0 here, though using_legal_paper_india() answers 1 for it.
        kept = 0;
        if (sysdir_row_read(syrec.key)) {
            const std::string_view value = syrec_value();
            if (value == "INVOICE") kept = 1;
            else if (value == "COMMERCIAL") kept = 2;
        }
    }
    return kept;
}

int using_currency_pair_tables() { return using_da0848(); }
int using_currency_pair_tables_for(const char*) { return using_currency_pair_tables(); }

void* using_block_alloc() {
    void* block = dy_alloc(1249);
    if (block) std::memset(block, 0, 1249);
    return block;
}
