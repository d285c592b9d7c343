// The links between the companies of an inter-entity group and the
// settings of a transaction type for a company pair. A link names, for a
// route between two companies (and possibly a third it runs through), the
// mapping company, the period map, the account map and the expense map the
// transaction takes. A pseudo company stands for a real one in the link
// tables: the rows of the pseudo companies serve every real company they
// stand for.
#pragma once

// A company link as the programs hold it: the row of iectcs.m and, behind
// it, the expense map of its extension.
#pragma pack(push, 1)
struct ie_pair_link {
    char source_co[3];
    char target_co[4];
    char next_co[4];
    char mapping_co[4];
    char period_map[3];
    char account_map[5];
    char expense_map[5];
};
// A link through a third company: the row of iectcc.m and its expense map.
struct ie_triple_link {
    char source_co[3];
    char target_co[3];
    char ie_control_co[4];
    char mapping_co[4];
    char period_map[3];
    char account_map[5];
    char short_name[4];
    char expense_map[5];
};
#pragma pack(pop)
static_assert(sizeof(ie_pair_link) == 28);
static_assert(sizeof(ie_triple_link) == 31);

// The settings of a transaction type (78 bytes), each field a terminated
// text.
#pragma pack(push, 1)
struct trans_settings {
    char spare[4];
    char description[31];
    char trans_type[4];
    char auto_post[2];
    char target_proj[2];
    char bulk[2];
    char journal[2];
    char journal_amend[2];
    char authoriser[9];
    char src_journal[4];
    char tgt_journal[4];
    char src_jrn_time[6];
    char tgt_jrn_time[6];
};
#pragma pack(pop)
static_assert(sizeof(trans_settings) == 78);

// The link between source and target for route and type: on the routes
// "T" and "R" the pair is read as (target, source), on any other as
// (source, target); third, when not blank, is the company the route runs
// through. out5 (4 bytes) receives the triple link's short name; by
// route: "S" the triple link's mapping company, account map, period map
// and expense map into out1 to out4 when third is given, else the pair
// link's; "C" with third the pair link's; "T" with third the triple
// link's; otherwise out1 to out4 stay as they were (widths 4, 5, 3, 5).
// With the transaction types of DA0582 the rows are read by type (all in
// slot 1), otherwise by company pair (the links in slot_pair, the
// companies in slot_companies). -1 when the link was found; 0 for a blank
// route, a company that does not exist, no pair link, or no triple link
// when third is given.
int ie_company_link(const char* route, const char* type, const char* source, const char* target,
                    const char* third, char* out1, char* out2, char* out3, char* out4, char* out5,
                    int slot_pair, int slot_companies);

// The settings of type between source and target: from trans.ini (only
// the description and the transaction type unless DA0582 is in use), the
// auto post, target project and bulk flags then taken from the type link
// of the pair (or of their pseudo companies). Fields without settings stay
// blank.
void ie_trans_settings(trans_settings* out, const char* type, const char* source, const char* target);
