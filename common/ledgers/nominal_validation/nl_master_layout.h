// Where the fields of the nominal rows lie that the validation, the access
// checks and the generation of posting codes read and build, besides the
// columns the table definitions name (nominal.tbl, nominal_validation.tbl).
// One place for these offsets: the image of a code that may be created
// and the generated row are made from them alike.
#pragma once

namespace nl_layout {

// nlmast.m, posting codes (1192 bytes).
constexpr int MAST_FILE = 244;
constexpr int MAST_ROW = 1192;
constexpr int MAST_CODE_WIDTH = 17;
constexpr int MAST_ELEMENTS[5] = {17, 34, 49, 62, 73};      // the code's five elements
constexpr int MAST_ELEMENT_WIDTHS[5] = {17, 15, 13, 11, 9};
constexpr int MAST_DESCRIPTION = 88;
constexpr int MAST_DESCRIPTION_WIDTH = 31;
constexpr int MAST_FLAGS = 120;  // type, direct posting, ... up to the suspended flag
constexpr int MAST_DIRECT = 122;
constexpr int MAST_SUSPENDED = 184;
constexpr int MAST_BLANK_FIELDS[3] = {186, 198, 210};  // three 10-character fields
constexpr int MAST_BLANK_WIDTH = 12;
constexpr int MAST_CC_FIELD = 222;  // three characters: the account currency
constexpr int MAST_SECURITY = 226;
constexpr int SECURITY_WIDTH = 5;
constexpr int PROJECT_EXTENSION = 628;  // nlprx.m: the post type of a code
// The eighteen periods of last year (doubles), base and account currency.
constexpr int MAST_LAST_YEAR = 416;
constexpr int MAST_LAST_YEAR_REP = 1024;

// nlacc.m, accounts (1190 bytes): the fields from the type to the
// suspended flag lie as in nlmast.m from MAST_FLAGS.
constexpr int ACC_FILE = 245;
constexpr int ACC_ROW = 1190;
constexpr int ACC_DESCRIPTION = 90;
constexpr int ACC_FLAGS = 138;
constexpr int ACC_SUSPENDED = 202;
constexpr int ACC_CREATE = 1142;
constexpr int ACC_SECURITY = 1180;
constexpr int ACC_CURRENCY = 1186;
constexpr int ACC_LAST_YEAR = 516;
constexpr int ACC_LAST_YEAR_REP = 980;
constexpr int FLAGS_SPAN = MAST_SUSPENDED + 1 - MAST_FLAGS;
static_assert(ACC_FLAGS + FLAGS_SPAN == ACC_SUSPENDED + 1);

// nlcost.m, cost centres (244 bytes).
constexpr int COST_FILE = 246;
constexpr int COST_ROW = 244;
constexpr int COST_DESCRIPTION = 90;
constexpr int COST_CC_FIELD = 172;
constexpr int COST_SUSPENDED = 184;
constexpr int COST_CREATE = 224;

// nlcode.m, short codes (340 bytes): ten posting codes of 18 bytes from 40.
constexpr int SHORT_ROW = 340;
constexpr int SHORT_CODE_WIDTH = 10;
constexpr int SHORT_DESCRIPTION = 16;
constexpr int SHORT_DESCRIPTION_WIDTH = 21;
constexpr int SHORT_TARGETS = 40;
constexpr int SHORT_TARGET_WIDTH = 18;
constexpr int SHORT_TARGET_COUNT = 10;

}  // namespace nl_layout
