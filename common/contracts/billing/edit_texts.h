// The edit texts of the contract-billing screens: the numbers of a row
// (quantities, periods, percentages) are edited as texts kept beside it,
// each at the decimals that belong to it, and each period unit as its
// text. The builders fill them from a row; with numbers_only the unit
// texts are left as they are.
#pragma once

constexpr int RB_NUMBER_TEXT = 21;  // 20 characters and the NUL
constexpr int RB_UNIT_TEXT = 79;    // 78 characters and the NUL

struct rb_charge_texts {
    char charge_lag[RB_NUMBER_TEXT], charge_lag_mess[RB_UNIT_TEXT];
    char charge_term[RB_NUMBER_TEXT], charge_term_mess[RB_UNIT_TEXT];
    char charge_period[RB_NUMBER_TEXT], charge_period_mess[RB_UNIT_TEXT];
    char price_period[RB_NUMBER_TEXT], price_period_mess[RB_UNIT_TEXT];
    char invoice_lag[RB_NUMBER_TEXT], invoice_lag_mess[RB_UNIT_TEXT];
    char charge_quantity[RB_NUMBER_TEXT];
    char minimum_quantity[RB_NUMBER_TEXT], maximum_quantity[RB_NUMBER_TEXT];
    char discount_percent[RB_NUMBER_TEXT];
};

struct rb_price_cat_texts {
    char free_allowance[RB_NUMBER_TEXT];
    char allow_period[RB_NUMBER_TEXT], allow_period_mess[RB_UNIT_TEXT];
};

struct rb_equipment_texts {
    char discount_percent[RB_NUMBER_TEXT];
    char buy_period[RB_NUMBER_TEXT], buy_period_mess[RB_UNIT_TEXT];
    char buy_usage[RB_NUMBER_TEXT];
    char price_term[RB_NUMBER_TEXT], price_unit_mess[RB_UNIT_TEXT];
    char number_of_periods[RB_NUMBER_TEXT];
    char minimum_quantity[RB_NUMBER_TEXT], maximum_quantity[RB_NUMBER_TEXT];
};

struct rb_system_texts {
    char warranty_term[RB_NUMBER_TEXT], warranty_term_mess[RB_UNIT_TEXT];
};

struct rb_section_texts {
    char discount_percent[RB_NUMBER_TEXT];
};

struct rb_activity_texts {
    char quantity[RB_NUMBER_TEXT];
};

struct rb_contract_texts {
    char maximum_usage[RB_NUMBER_TEXT];
    char renewal_term[RB_NUMBER_TEXT], renewal_term_mess[RB_UNIT_TEXT];
    char renewal_notice[RB_NUMBER_TEXT], renewal_notice_mess[RB_UNIT_TEXT];
    char effective_term[RB_NUMBER_TEXT], effective_unit_mess[RB_UNIT_TEXT];
    char discount_percent[RB_NUMBER_TEXT];
};

// Rows: rbcharg.m, rbprcat.m, rbcoveq.m, rbinsys.m, rbconts.m, rbact.m.
void RBChargeTexts(const char* row, rb_charge_texts* texts, int numbers_only);
// usage_type null: the usage type of the row's charge, read once for
// consecutive categories of one charge (blank when the charge is missing).
void RBPriceCatTexts(const char* row, rb_price_cat_texts* texts, const char* usage_type, int numbers_only);
void RBCoveredEquipTexts(const char* row, rb_equipment_texts* texts, int numbers_only);
void RBSystemTexts(const char* row, rb_system_texts* texts, int numbers_only);
void RBLiveSectionTexts(const char* row, rb_section_texts* texts);
void RBActivityTexts(const char* row, rb_activity_texts* texts);
// The maximum usage of a contract coverage row (or a coverage group row of
// that layout) at the decimals of its usage type; blank when zero.
void RBFormatUsageQty(const char* row, char* text);
// The header's texts; a new contract takes its unit texts from the
// initial values of form "enter_contract_head2" (form null: left blank).
void RBContractHeaderTexts(const char* row, rb_contract_texts* texts, int new_contract, const char* form);

// How many charge rows RBPriceCatTexts has read so far (for the check
// that consecutive categories of one charge read it once).
long RBPriceCatChargeReads();
