// Test support of the family free-stock enquiry: a company of its own with
// families of 6, sizes and colours of 3 characters (unless told otherwise),
// its stock rows, and runs of the real vestrad bundle on it.
#pragma once
#include <string>
#include <vector>

#include "sales/sizcol/sizcol_test_support.h"

class family_company : public sizcol_company {
public:
    using sizcol_company::sizcol_company;
    // Adds the stock row of product in warehouse with its physical and
    // allocated quantities (and alpha code, when given).
    void stock(const char* warehouse, const char* product, double physical = 0, double allocated = 0,
               const char* description = "", const char* alpha = "");
    // Adds sizes 001 ... n (sequence = the number, described "S<n>").
    void sizes(int n);
    // Runs "vestrad vstr_opfmenq <parameter>" under the script.
    sizcol_run enquire(const std::string& parameter, const std::string& script) const;
    // The paths of the work tables of number n (the enquiry's uniqueno).
    std::vector<std::string> work_tables(long n) const;
};

// The number of times text occurs in s.
int count_of(const std::string& s, const std::string& text);
