// The asset browse menu of the template entry and its lists by contract
// data.
#include "common/postings/fixed_assets/asset_browse.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_asset_internal.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/transaction_entry.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/extensions_projects_works.h"
#include "tables/fixed_assets.h"

namespace {

constexpr int at(size_t offset) { return static_cast<int>(offset); }

// The asset of a contract row, read by its number: its number or its
// description for the columns "key" and "Description".
bool asset_of(const char* row, famast_row& a) {
    famastc_row c{};
    std::memcpy(&c, row, sizeof c);
    const int master = FileOpen(FA_MASTER_FILE, 1);
    if (master < 0) return false;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", c.base_key);
    return dbi_read(master, DBI_EQUAL, key, 1, 0, &a, static_cast<int>(sizeof a)) >= 0;
}

int asset_number_column(char* out, size_t size, const char* row) {
    famast_row a{};
    std::snprintf(out, size, "%s", asset_of(row, a) ? std::string(field_text(a.asset_no, 14)).c_str() : "");
    return 0;
}

int asset_description_column(char* out, size_t size, const char* row) {
    famast_row a{};
    std::snprintf(out, size, "%s", asset_of(row, a) ? std::string(field_text(a.description, 20)).c_str() : "");
    return 0;
}

int model_column(char* out, size_t size, const char* row) {
    famastc_row c{};
    std::memcpy(&c, row, sizeof c);
    std::snprintf(out, size, "%s", std::string(field_text(c.model_ser_no, 10)).c_str());
    return 0;
}

int serial_column(char* out, size_t size, const char* row) {
    famastc_row c{};
    std::memcpy(&c, row, sizeof c);
    std::snprintf(out, size, "%s", std::string(field_text(c.model_ser_no + 10, 20)).c_str());
    return 0;
}

int with_contract(const char* row) {
    famastc_row c{};
    std::memcpy(&c, row, sizeof c);
    return fa_blank(field_text(c.contract_number, sizeof c.contract_number)) ? 0 : 1;
}

// The contract row of number: where the lists start.
bool contract_row(const char* number, famastc_row& c) {
    const int contracts = FileOpen(FA_CONTRACT_FILE, 1);
    if (contracts < 0) return false;
    const errcode_kept kept;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number ? number : "");
    return dbi_read(contracts, DBI_EQUAL, key, 1, 0, &c, static_cast<int>(sizeof c)) >= 0;
}

enum list_kind { BY_MODEL, BY_SYSTEM, BY_CONTRACT };

bool contract_list(list_kind kind, char* number) {
    const int contracts = FileOpen(FA_CONTRACT_FILE, 1);
    if (contracts < 0) return false;
    const app_context_scope app("fa", "fa_integration", 10);
    famastc_row current{};
    const bool found = contract_row(number, current);
    std::string start;
    int columns = 0;
    int keyno = 2;
    int length = 32;
    if (kind == BY_MODEL) {
        brformat(++columns, "Model No  Serial No", BR_TEXT, 31, at(offsetof(famastc_row, model_ser_no)));
        if (found) start = field_text(current.model_ser_no, 31);
    } else {
        if (kind == BY_SYSTEM) {
            brformat(++columns, "System Number", BR_TEXT, 11, at(offsetof(famastc_row, system_number)));
            keyno = 4;
            length = 12;
            if (found) start = field_text(current.system_number, 11);
        } else {
            brformat(++columns, "Contract Number", BR_TEXT, 15, at(offsetof(famastc_row, contract_number)));
            keyno = 6;
            length = 16;
            BrSelrec(with_contract);
            if (found) start = field_text(current.contract_number, 15);
        }
    }
    brformat(++columns, fmsg("key"), BR_TEXT, 15, 0);
    brfmtfld(columns, asset_number_column);
    brformat(++columns, "Description", BR_TEXT, 21, 0);
    brfmtfld(columns, asset_description_column);
    if (kind != BY_MODEL) {
        brformat(++columns, "Model Number", BR_TEXT, 11, 0);
        brfmtfld(columns, model_column);
        brformat(++columns, "Serial Number", BR_TEXT, 21, 0);
        brfmtfld(columns, serial_column);
    }
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", std::string(rtrim(start)).c_str());
    famastc_row row{};
    browse(columns, contracts, key, length, keyno, &row, static_cast<int>(sizeof row));
    if (gotkey != 9) return false;
    std::snprintf(number, 15, "%-14.14s", row.base_key);
    return true;
}

}  // namespace

bool fa_contract_list_by_model(char* number) { return contract_list(BY_MODEL, number); }
bool fa_contract_list_by_system(char* number) { return contract_list(BY_SYSTEM, number); }
bool fa_contract_list_by_contract(char* number) { return contract_list(BY_CONTRACT, number); }

bool fa_asset_browse(int master, famast_row& record, famast_x& x, char* number) {
    const app_context_scope app("fa", "fa_integration", 10);
    if (openform("fa_asset_browse") < 0) return false;
    char options[4][31] = {"Model/Serial Number", "Asset Number", "System Number", ""};
    if (using_rb()) std::snprintf(options[3], sizeof options[3], "%s", "Contract Number");
    for (int i = 0; i < 4; ++i) {
        usefield(i + 1, "option", i + 1, options[i]);
        putarray("fa_asset_browse", "option", i + 1, options[i]);
    }
    putfield("fa_asset_browse", "fkeys", fnkey_prompt({"1", "9"}));
    WRecordSourceLocation("MENU", "fatcom");
    allowkey({1, 9});
    bool chosen = false;
    for (;;) {
        const int key = menu(using_rb() ? 4 : 3, 1, 0);
        if (key != 9) break;
        const int option = fieldnum;
        if (option == 1) chosen = fa_contract_list_by_model(number);
        else if (option == 2) chosen = fa_asset_list(master, number);
        else if (option == 3) chosen = fa_contract_list_by_system(number);
        else if (option == 4 && using_rb()) chosen = fa_contract_list_by_contract(number);
        if (chosen) break;
        openform("fa_asset_browse");
    }
    closform("fa_asset_browse");
    if (!chosen) return false;
    record = famast_row{};
    x = famast_x{};
    const errcode_kept kept;
    fa_read_asset(master, number, &record, &x, 0);
    return true;
}
