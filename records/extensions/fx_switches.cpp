/*
 * Answers the single terms of extension rules from the site's switches, projects and system keys.
 * During static initialization the unit hands fx_switch_answer to the hook of fx_rule.h, so rules
 * can be evaluated without any set-up in main. fx_switch_answer settles constant, project and
 * system-key terms by itself and resolves a feature switch through fx_switch_find, which searches
 * a constant table of names and functions. That table alone ties a switch name in a rule to its
 * function, so a new switch needs a row there before a rule may name it.
 */
#include "records/extensions/fx_switches.h"

#include <string>

#include "platform/base/process.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

// Project rows come from projects.def: an entry with number 0370 expands to the name
// "using_da0370" and the function using_da0370, and the entry's second argument is dropped here.
struct named_switch {
    const char* name;
    fx_switch_fn fn;
};

// Every switch without arguments of the feature switches and of the
// system-key readers that answer yes or no.
const named_switch switches[] = {
#define PROJECT_SWITCH(number, cache_class) {"using_da" #number, using_da##number},
#include "data/switches/projects.def"
#undef PROJECT_SWITCH
    {"using_master_db", using_master_db},
    {"using_da0388_alias", using_da0388_alias},
    {"using_da0675_alias", using_da0675_alias},
    {"using_da0512_alias", using_da0512_alias},
    {"using_da0526_alias", using_da0526_alias},
    {"using_da0534_alias", using_da0534_alias},
    {"using_da0551_alias", using_da0551_alias},
    {"using_rb_or_da0512_da0514_da0690", using_rb_or_da0512_da0514_da0690},
    {"using_da0331_vl", using_da0331_vl},
    {"using_da0246_po_budget", using_da0246_po_budget},
    {"using_any_da0262_da0526_da0615", using_any_da0262_da0526_da0615},
    {"using_da0361_da0370", using_da0361_da0370},
    {"using_da0460", using_da0460},
    {"using_da0417_da0477", using_da0417_da0477},
    {"using_da0459", using_da0459},
    {"using_ie_da0582", using_ie_da0582},
    {"using_da0619", using_da0619},
    {"using_any_da0403_da0533_da0534", using_any_da0403_da0533_da0534},
    {"using_any_da0403_da0501", using_any_da0403_da0501},
    {"using_da0383_da0421", using_da0383_da0421},
    {"using_pr_da0550", using_pr_da0550},
    {"using_bm_prpost", using_bm_prpost},
    {"using_ws_prpost", using_ws_prpost},
    {"using_ws_rlpost", using_ws_rlpost},
    {"using_da0651", using_da0651},
    {"using_da0746_da0820", using_da0746_da0820},
    {"using_da0659_da0813", using_da0659_da0813},
    {"using_da0659_da0814", using_da0659_da0814},
    {"using_any_da0789_da0838", using_any_da0789_da0838},
    {"using_any_da0789_da0938", using_any_da0789_da0938},
    {"using_da0514_da0864", using_da0514_da0864},
    {"using_pr_da0554", using_pr_da0554},
    {"using_pr_da0554_alias", using_pr_da0554_alias},
    {"using_pr_da0554_alias2", using_pr_da0554_alias2},
    {"using_pr_da0558", using_pr_da0558},
    {"using_da0460_da0525", using_da0460_da0525},
    {"using_da0277", using_da0277},
    {"using_da0282", using_da0282},
    {"using_narrative_type_079", using_narrative_type_079},
    {"using_always_on", using_always_on},
    {"using_rb", using_rb},
    {"using_op_partrel", using_op_partrel},
    {"using_legal_paper_india", using_legal_paper_india},
    {"using_pl_abc_analysis", using_pl_abc_analysis},
    {"using_cb_trans_history", using_cb_trans_history},
    {"using_isuk2001", using_isuk2001},
    {"using_cheque_layout", using_cheque_layout},
    {"using_cheque_layout_yes", using_cheque_layout_yes},
    {"using_legal_paper_doc", using_legal_paper_doc},
    {"using_currency_pair_tables", using_currency_pair_tables},
    {"syskey_slmultcomp_yes", syskey_slmultcomp_yes},
    {"syskey_plmultcomp_yes", syskey_plmultcomp_yes},
    {"syskey_slseqcust_yes", syskey_slseqcust_yes},
    {"syskey_plseqsupp_yes", syskey_plseqsupp_yes},
    {"syskey_nlmultcurr_yes", syskey_nlmultcurr_yes},
    {"syskey_slbforward_yes", syskey_slbforward_yes},
    {"syskey_country_aus", syskey_country_aus},
    {"syskey_slturnover_yes", syskey_slturnover_yes},
    {"syskey_nl_instal_yes", syskey_nl_instal_yes},
    {"syskey_cb_instal_yes", syskey_cb_instal_yes},
    {"syskey_op_instal_yes", syskey_op_instal_yes},
    {"syskey_nl_installed", syskey_nl_installed},
    {"syskey_cheqlang_yes", syskey_cheqlang_yes},
    {"syskey_ponrvat_yes", syskey_ponrvat_yes},
    {"syskey_pobatvat_yes", syskey_pobatvat_yes},
    {"syskey_ei_or_eo_installed", syskey_ei_or_eo_installed},
    {"syskey_ba_local", syskey_ba_local},
    {"stock_queues_on", stock_queues_on},
    {"stock_po_serials_on", stock_po_serials_on},
};

// The hook is in place before main runs, so that no program builds an
// extension context without the site's answers.
const bool connected = (fx_set_term_answer(fx_switch_answer), true);

}  // namespace

// The flag is zero until this unit's initializer has run, so a call from another unit's static
// initializer may still see false; from main on it is true.
bool fx_switches_connected() { return connected; }

// The whole name must match, case included: "using_da0388" does not find the row
// "using_da0388_alias". Were a name listed twice, the earlier row would win.
fx_switch_fn fx_switch_find(std::string_view name) {
    for (const named_switch& s : switches)
        if (name == s.name) return s.fn;
    // Null leaves the decision to the caller: fx_switch_answer ends the program on it.
    return nullptr;
}

int fx_switch_answer(const fx_term& term) {
    switch (term.kind) {
        // Any non-zero answer means on, so callers must test against 0 and not against 1.
        case fx_term_kind::always: return -1;
        case fx_term_kind::project: return using_project(term.name.c_str(), 0);
        case fx_term_kind::syskey_yes: return syskey_yes(term.name.c_str(), "00");
        // Looks at the first character alone, so a value such as "NO" still counts as set. The
        // read must yield an empty string, not null, for a key without a value.
        case fx_term_kind::syskey_set: return *syskey_value(term.name.c_str()) ? 1 : 0;
        case fx_term_kind::feature_switch: break;
    }
    const fx_switch_fn fn = fx_switch_find(term.name);
    // The call below relies on aborterr not returning, since fn is null here.
    if (!fn) aborterr("Extension rule names an unknown switch " + term.name);
    return fn();
}
