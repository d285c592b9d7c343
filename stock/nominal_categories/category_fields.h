// The accounts of a category as its forms and its print name them: the
// fields of the category form, of the works-order movements form and of
// the works-order variances form, each with the buffer (18 bytes) that
// holds it.
#pragma once
#include <vector>

#include "stock/nominal_categories/nominal_categories.h"

constexpr int STNL_ACCOUNT = 18;  // bytes of an account: 16 characters, its NUL and one more
constexpr int STNL_FILE = 457;
constexpr int STNL_WORKS_FILE = 458;  // stnlrfx.m: works-order and purchase variance accounts

// True when the extension table of stnlref.m is in use at the site, so that
// its accounts are kept.
bool stnl_extension_installed(int extension_file);

struct stnl_account {
    const char* name;
    char* value;
};

// The accounts of the category form, in the order they are edited: the
// purchase variance accounts while their extension table is in use, the
// single works-order accounts while works-order accounts by cost element
// are not, the intercompany accounts while intercompany orders are.
std::vector<stnl_account> stnl_category_accounts(stnlref_row& row, stnlref_ext& extension);
// The 16 accounts of the movements form and the 24 of the variances form,
// in the order of the form.
std::vector<stnl_account> stnl_movement_accounts(stnlref_ext& extension);
std::vector<stnl_account> stnl_variance_accounts(stnlref_ext& extension);

// Fills the prompts of the category form ("main") for the accounts that the
// installed projects add or take away.
void stnl_show_prompts();
