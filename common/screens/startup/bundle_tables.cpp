// The start-up data of the three bundles: identity strings, version
// records and program tables (names in ascending byte order, ended by a
// pair of nulls).
#include "common/purchasing/contracts/contract_entry.h"
#include "common/screens/startup/programs.h"
#include "common/screens/startup/startup.h"
#include "platform/base/process.h"
#include "platform/screen/popups.h"

extern const char vestrap_identity[] = "vestrap\tVQ5\tVQ";
extern const char vestrad_identity[] = "vestrad\tVQ5\tVQ";
extern const char vestras_identity[] = "vestras\tVQ5\tVQ";

extern const version_record vestrap_version = {"VESTRAP", "No Master Version file", 0, "11/02/18", {'V', 'Q', 'P'}};
extern const version_record vestrad_version = {"VESTRAD", "No Master Version file", 0, "11/02/18", {'V', 'Q', 'D'}};
extern const version_record vestras_version = {"VESTRAS", "No Master Version file", 0, "09/09/09", {'V', 'Q', 'S'}};

extern const program_table_entry vestrap_programs[] = {
    {"vstr_poenq", vstr_poenq},
    {"vstr_poord", vstr_poord},
    {"vstr_poprint", vstr_poprint},
    {nullptr, nullptr},
};

extern const program_table_entry vestrad_programs[] = {
    {"vstr_opack", vstr_opack},
    {"vstr_opdent", vstr_opdent},
    {"vstr_opdesp", vstr_opdesp},
    {"vstr_opdord", vstr_opdord},
    {"vstr_openq", vstr_openq},
    {"vstr_opfmenq", vstr_opfmenq},
    {"vstr_opinv", vstr_opinv},
    {"vstr_opord", vstr_opord},
    {"vstr_oppickle", vstr_oppickle},
    {"vstr_opquote", vstr_opquote},
    {"vstr_opshippr", vstr_opshippr},
    {"vstr_sizcol", vstr_sizcol},
    {nullptr, nullptr},
};

extern const program_table_entry vestras_programs[] = {
    {"vstr_stkcr", vstr_stkcr},
    {"vstr_stkgrn", vstr_stkgrn},
    {"vstr_stkwhcpy", vstr_stkwhcpy},
    {nullptr, nullptr},
};

// Programs of the shared library that a bundle starts by name only (the
// usage lists the program table alone).
extern const program_table_entry vestrap_unlisted[] = {
    {"charge_scheme_entry_main", charge_scheme_entry_main},
    {"contract_display", contract_display_program},
    {"pay_receipt_entry", pay_receipt_entry},
    {"poreq_header_entry", poreq_header_entry_program},
    {"poreq_print_program", poreq_print_program},
    {"posched_action_main", posched_action_main},
    {"posched_entry", posched_entry_program},
    {"scord", scord},
    {"vstr_porecp", vstr_porecp},
    {nullptr, nullptr},
};

extern const program_table_entry vestrad_unlisted[] = {
    {"cash_entry", cash_entry},
    {"charge_scheme_entry_main", charge_scheme_entry_main},
    {"configuration_maint", configuration_maint_program},
    {"desppk_run", desppk_run},
    {"op_release_stopped_orders", op_release_stopped_orders},
    {"pay_receipt_entry", pay_receipt_entry},
    {"rbcont", rbcont},
    {"refund_entry", refund_entry},
    {"tplan_export_main", tplan_export_main},
    {nullptr, nullptr},
};

extern const program_table_entry vestras_unlisted[] = {
    {"mr_orders_run", mr_orders_run_program},
    {"mr_stock_roll", mr_stock_roll_program},
    {"mr_stock_roll_simple", mr_stock_roll_simple_program},
    {"nonstock_archive", nonstock_archive},
    {"ns_archive_create", ns_archive_create},
    {"ns_archive_maint", ns_archive_maint},
    {"sc_new_serial_enq", sc_new_serial_enq},
    {"sc_transaction_rep", sc_transaction_rep},
    {"st_new_serial_enq", st_new_serial_enq},
    {"st_take_card_maint", st_take_card_maint},
    {"st_take_card_print", st_take_card_print},
    {"st_transaction_rep", st_transaction_rep},
    {"st_transfers", st_transfers},
    {"stnl_program", stnl_program},
    {"trial_kit_enquiry", trial_kit_enquiry_program},
    {nullptr, nullptr},
};

void program_not_built(const char* name) {
    fpopmsg("program_not_built", name);
    finish(1);
}
