// The actual and proposed charges of a selection (charge run, contract,
// customer, coverage group, charge, price category, system, component) in
// a browse, a line a charge, with the full detail of one charge on F9.
// Every contract-billing screen offers it on F12 for the record in hand.
#pragma once

#include <string>

struct rb_charge_selection {
    std::string run, contract, customer, group, charge, price_cat, system, component;
    char letter = 'C';          // 'R' also takes the charges the run reversed
    bool section_level = false; // only charges without a system
};

// kind "A" actual, "P" proposed, else asked (actual without asking when the
// selection has no proposed charges). True when the browse ended with F9;
// without details_on_f9 the chosen row (369 bytes) goes to row_out.
bool RBChargeEnquiry(int details_on_f9, int section_level, char* row_out, const char* kind,
                     const char* selection_letter, const char* run, const char* contract, const char* customer,
                     const char* group, const char* charge, const char* price_cat, const char* system,
                     const char* component);
// The detail of one charge row on form "charge_enquiry" (of the current
// application, else of the contract-billing forms).
void RBChargeDetails(const char* row);

// The parts of the enquiry, for its callers and checks.
void RBChargeEnquiryRange(const rb_charge_selection& s, std::string& start, std::string& end);
bool RBChargeEnquiryRow(const rb_charge_selection& s, const char* row);
std::string RBChargeEnquiryTitle(const rb_charge_selection& s, char kind);
