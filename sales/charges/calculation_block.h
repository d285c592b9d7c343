// The parameters of the running charge calculation (cgglob) and the values
// of the scheme, rule, charge code and rate detail being processed. Both
// exist once per process, are overwritten by each calculation and keep
// the last one's values after it returns; calculations do not nest.
#pragma once

struct ll_list;
struct CGSchemeList;
struct CGEntityList;

struct cg_calculation_params {
    char option_name[21];
    char calculation_entity[21];  // "sop_order_header", "sop_order_detail", "sop_disc_enquiry"
    char entity_type[6];          // repository entity qualifier
    char entity_key[41];
    CGEntityList* entity_list;
    ll_list* class_list;
    CGSchemeList* scheme_list;    // may be null: loaded from the option
    ll_list* repository_list;     // receives the results
    char effective_date[9];
    char year[5];
    char period[3];
    char currency_type[3];
    int calc_mode;                // 0 normal, 1 enquiry
    char account[9];
    char item[21];
    char line_order[2];           // "O" order level, "L" line level
    char basecurr[4];
    char trancurr[4];             // the base currency when the call gives none
    char system_date[10];
    char current_class[5];
    char current_scheme[5];
    char printing_group[5];
};

struct cg_calculation_state {
    int g_charge_type;            // 0 AMT, 1 PCT, 2 FOC
    double g_base_value;
    char g_basefield[24];
    char g_charge_code[9];
    char g_rule_code[5];
    char g_charge_class[5];
    char g_scheme_code[5];
    char g_scheme_priority[8];
    char g_charge_detail_seq[5];
    char g_rate_code[13];
    char g_rate_detail_seq[5];
    char g_rate_qualifier[24];
    char g_rate_value[24];
    char g_base_qualifier[20];
    char g_gl_code[17];
    int g_invalid_base;           // -1 when an enquiry's base failed as unknown
    int g_charge_count;
};

extern cg_calculation_params cgglob;
extern cg_calculation_state cgstate;
// -1 at the start of each calculation; the missing-conversion pop-up
// clears it, so that it shows at most once per calculation.
extern int unit_conv_warning;

// The arguments of one calculation call, in their order.
struct cg_calculation_call {
    const char* option_name;
    const char* calculation_entity;
    const char* entity_type;
    CGEntityList* entity_list;
    ll_list* class_list;
    CGSchemeList* scheme_list;
    ll_list* repository_list;
    const char* effective_date;
    const char* year;
    const char* period;
    const char* currency_type;
    int calc_mode;
    const char* account;
    const char* item;
    const char* entity_key;
    const char* line_order;
    const char* basecurr;
    const char* trancurr;
};

// Starts a calculation: clears the block and the state, copies the call's
// arguments in (texts cut to their widths), stamps today's date and sets
// unit_conv_warning to -1.
void CGStartCalculation(const cg_calculation_call& call);
