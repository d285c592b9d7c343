/*
 * Splits the value of a stock movement into material, overhead, labour and outwork, collects the
 * amounts in two in-memory lists, and turns a list into stock-to-project rows. prcost_lists_init
 * has to run first; prcost_add_movement then feeds both lists through prcost_list_add, and
 * prcost_post_list writes one of them out. For each posted entry stprtr_init builds the row from a
 * template and stprtr_write_next gives it its final sequence. The lists, the item code text and
 * the posting hook are shared by the whole process, so movements cannot be collected side by side.
 */
#include "common/stock/project_costs/project_costs.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/stock/stock_posting/stock_posting.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/projects_works.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/using.h"
#include "table_modules/project.h"
#include "table_modules/project_costs.h"
#include "tables/projects.h"
#include "tables/works_bills.h"
#include "tables/stock.h"
#include "tables/stock_posting.h"
#include "tables/stock_queue.h"

namespace {

constexpr int STOCKPR_FILE = 832;    // the project extension of stock.m
constexpr int BMMAT_FILE = 476;      // bill-of-materials items
constexpr int BMMATPR_FILE = 846;    // their project extension
constexpr int READ_SLOT = 1;         // item and project lookups
constexpr int SEQ_SLOT = 3;          // the sequence lookup of stprtr.m
// The highest number that fits the six digits "%06d" gives in the key; a seventh digit would not
// fit the row's sequence field.
constexpr int SEQ_LIMIT = 999999;

// Template fields (the movement posting record).
constexpr int T_CODE = 0;
constexpr int T_REFERENCE = 18;
constexpr int T_DESCRIPTION = 30;
constexpr int T_DESCRIPTION_SIZE = 61;
constexpr int T_DATE = 92;
constexpr int T_DATE_SIZE = 9;
constexpr int T_FLAG = 102;
constexpr int T_FLAG_SIZE = 2;
constexpr int T_AMOUNT = 104;

// The template arrives as plain bytes and is read through the T_ offsets, so a change to the
// layout of stnlmov_row must stop the build here instead of shifting the fields read.
static_assert(sizeof(stnlmov_row) == PRCOST_TEMPLATE_SIZE && offsetof(stnlmov_row, nl_account) == T_CODE &&
              offsetof(stnlmov_row, reference) == T_REFERENCE && offsetof(stnlmov_row, description) == T_DESCRIPTION &&
              offsetof(stnlmov_row, move_date) == T_DATE && offsetof(stnlmov_row, project_flag) == T_FLAG &&
              offsetof(stnlmov_row, amount) == T_AMOUNT);

// A project row as its reader fills it: the base row and the extension
// columns that follow it.
struct project_record {
    prpj_row row;
    // Sized to bring row and extension to 798 bytes together, so that the reader has room for the
    // extension columns and does not write past the row.
    char extension[798 - sizeof(prpj_row)];
};

ll_list layer_list{};
ll_list move_list{};
prcost_pbom_post_fn pbom_post = nullptr;
char item_code_text[PRCOST_CODE_SIZE];

std::string text_of(const char* s, size_t width) {
    if (!s) return std::string();
    return std::string(rtrim(field_text(s, width)));
}

bool is_blank(const char* s, size_t width) { return text_of(s, width).empty(); }

bool total_only() { return rtrim(syskey_get("BMPRMATBRK", "00")) == "TOTAL"; }

// A blank code takes the default of key; a set code stays.
void default_code(char* code, const char* key) {
    if (!code || !is_blank(code, PRCOST_CODE_SIZE)) return;
    field_set(code, PRCOST_CODE_SIZE, rtrim(syskey_get(key, "00")));
}

// Clears all PRCOST_CODE_SIZE bytes, so the caller's buffer must have that full size.
void blank_code(char* code) {
    if (code) std::memset(code, 0, PRCOST_CODE_SIZE);
}

void make_list(ll_list& list) {
    // Dropping the old content first lets prcost_lists_init run again without a call to
    // prcost_lists_free. On the first call the list is still zeroed.
    ll_destroy(&list);
    list = ll_list{};
    list.data_size = sizeof(prcost_entry);
    list.dup_mode = 'U';
    list.key_count = 1;
    // The list key is the first 56 bytes of an entry, so prcost_entry.key must stay its first
    // member and keep the length PRCOST_KEY.
    list.key_offset[0] = 0;
    list.key_length[0] = PRCOST_KEY;
    ll_create(&list);
}

// True when the project exists and its type is 'P' or 'O' in either case,
// or blank.
bool project_takes_costs(const std::string& project) {
    project_record record{};
    prpj_row& row = record.row;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-20.20s", project.c_str());
    // A project that cannot be read takes no costs, and the caller then books the layer's value
    // under a blank key.
    if (prpj_read(&record, 0, READ_SLOT, 'D', 1, key) == 0) return false;
    const std::string type = std::string(rtrim(field_text(row.post_status)));
    // An empty text is found at position 0, which is how a blank type passes; a type such as "C"
    // is not found and is refused.
    return std::string_view("POpo").find(type) != std::string_view::npos;
}

// The four parts of a movement: material is what the other three leave.
struct parts {
    double material, overhead, labour, outwork;
};

parts split_of(const stock_movement& block) {
    // For a value of 100 with overhead 20, labour 15 and outwork 5, material is 60. Because
    // material is the remainder, the four parts add up to the movement's value before rounding.
    return {block.value - block.overhead - block.labour - block.outwork, block.overhead, block.labour,
            block.outwork};
}

void add_parts(ll_list* list, const std::string& project, const char* const codes[4], const char* const refs[4],
               const parts& p) {
    // Codes, references and amounts are matched by position, so all three arrays must keep the
    // order material, overhead, labour, outwork. A part that rounds to 0 adds no entry.
    const double amounts[4] = {p.material, p.overhead, p.labour, p.outwork};
    for (int i = 0; i < 4; ++i) prcost_list_add(list, project.c_str(), codes[i], refs[i], amounts[i]);
}

void copy_template_text(char* to, size_t width, const char* from, size_t from_width) {
    field_set(to, width, field_text(from, from_width));
}

// The key "%-16.16s%-10.10s%06d" into the row's code, reference and
// sequence fields.
void set_key(stprtr_row& row, const std::string& code, const std::string& reference, int sequence) {
    char key[40];
    // Code "ABC", reference "R1" and sequence 7 give "ABC" with 13 blanks, "R1" with 8 blanks, and
    // "000007". Code and reference are copied without a terminator, so readers must go by their
    // widths.
    std::snprintf(key, sizeof key, "%-16.16s%-10.10s%06d", code.c_str(), reference.c_str(), sequence);
    std::memcpy(row.code, key, 16);
    std::memcpy(row.reference, key + 16, 10);
    std::memcpy(row.sequence, key + 26, 6);
    row.sequence[6] = 0;
}

}  // namespace

void prcost_expense_codes(char* material, char* overhead, char* labour, char* outwork) {
    default_code(material, "STPRMATEXP");
    // The material default is filled before this test because the material code is needed in both
    // modes; under "TOTAL" it carries the whole value.
    if (total_only()) {
        blank_code(overhead);
        blank_code(labour);
        blank_code(outwork);
        return;
    }
    default_code(overhead, "STPROVREXP");
    default_code(labour, "STPRLABEXP");
    default_code(outwork, "STPROUTEXP");
}

const char* prcost_item_expense_code(char item_type, const char* item_code) {
    // Cleared first, so an unknown type or a failed read returns "" and not the code of the
    // previous call.
    item_code_text[0] = 0;
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(item_type)));
    char key[RECORD_KEY_MAX] = {};
    if (type == 'P') {
        stock_row row{};
        stock_x x{};
        std::snprintf(key, sizeof key, "%-22.22s", item_code ? item_code : "");
        FXMarkColumns(STOCK_FILE, STOCKPR_FILE);
        if (FileReadx(STOCK_FILE, READ_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) != 0)
            field_set(item_code_text, sizeof item_code_text, rtrim(field_text(x.material_category)));
    } else if (type == 'S') {
        bmmat_row row{};
        bmmat_x x{};
        const std::string code = item_code ? std::string(item_code) : std::string();
        // "01ABC" is looked up as "ABC"; a code of two characters or fewer leaves a blank key,
        // which is still read.
        const std::string item = code.size() > 2 ? code.substr(2) : std::string();
        std::snprintf(key, sizeof key, "%-20.20s", item.c_str());
        FXMarkColumns(BMMAT_FILE, BMMATPR_FILE);
        if (FileReadx(BMMAT_FILE, READ_SLOT, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x) != 0)
            field_set(item_code_text, sizeof item_code_text, rtrim(field_text(x.material_category)));
    }
    return item_code_text;
}

void prcost_lists_init() {
    make_list(layer_list);
    make_list(move_list);
}

void prcost_lists_free() {
    ll_destroy(&layer_list);
    ll_destroy(&move_list);
}

ll_list* prcost_list_layer() { return &layer_list; }
ll_list* prcost_list_move() { return &move_list; }

// Books the movement's value once in each list. With layer project A, movement project B and a
// value of 100, the layer list gets 100 under A, if A takes costs, and the move list 100 under B.
// When both are A, neither list names the project, but the move list keeps the references.
void prcost_add_movement(const stquepr_row& layer, stock_movement& block) {
    const std::string layer_project = text_of(layer.project, sizeof layer.project);
    const std::string move_project = text_of(block.project, sizeof block.project);
    const bool total = total_only();
    const parts split = split_of(block);
    const char* const no_refs[4] = {"", "", "", ""};

    // The project record is read last, just when the layer has a project and it differs from the
    // movement's.
    if (!layer_project.empty() && layer_project != move_project && project_takes_costs(layer_project)) {
        // The layer's expense codes: material, then overhead, labour and
        // outwork in the three reference columns of the layer row.
        char codes[4][PRCOST_CODE_SIZE] = {};
        // The codes are copied because prcost_expense_codes writes into its buffers and the layer
        // row is const.
        field_set(codes[0], PRCOST_CODE_SIZE, field_text(layer.expense_code));
        field_set(codes[1], PRCOST_CODE_SIZE, field_text(layer.reference_3));
        field_set(codes[2], PRCOST_CODE_SIZE, field_text(layer.reference_4));
        field_set(codes[3], PRCOST_CODE_SIZE, field_text(layer.reference_5));
        prcost_expense_codes(codes[0], codes[1], codes[2], codes[3]);
        if (total) {
            prcost_list_add(&layer_list, layer_project.c_str(), codes[0], "", block.value);
        } else {
            const char* const code_list[4] = {codes[0], codes[1], codes[2], codes[3]};
            add_parts(&layer_list, layer_project, code_list, no_refs, split);
        }
    } else {
        // No project to charge on this side: the whole value is kept unsplit under the blank key.
        prcost_list_add(&layer_list, "", "", "", block.value);
    }

    const char* const refs[4] = {block.ref_material, block.ref_overhead, block.ref_labour, block.ref_outwork};
    if (move_project.empty()) {
        prcost_list_add(&move_list, "", "", "", block.value);
    } else if (move_project != layer_project) {
        // This changes the caller's block: blank codes are filled with the defaults, and under
        // "TOTAL" the overhead, labour and outwork codes are blanked.
        prcost_expense_codes(block.exp_material, block.exp_overhead, block.exp_labour, block.exp_outwork);
        if (total) {
            prcost_list_add(&move_list, move_project.c_str(), block.exp_material, block.ref_material,
                            block.value);
        } else {
            const char* const codes[4] = {block.exp_material, block.exp_overhead, block.exp_labour,
                                          block.exp_outwork};
            add_parts(&move_list, move_project, codes, refs, split);
        }
    } else if (total) {
        // Both sides belong to the same project, so no project or expense code is booked; the
        // material reference still keeps the entries apart.
        prcost_list_add(&move_list, "", "", block.ref_material, block.value);
    } else {
        const char* const no_codes[4] = {"", "", "", ""};
        add_parts(&move_list, "", no_codes, refs, split);
    }
}

int prcost_list_add(ll_list* list, const char* project, const char* expense_code, const char* reference,
                    double amount) {
    if (!list || list->state != LL_CREATED) return 0;
    const double value = movement_value_round(amount);
    // Tested after rounding, so an amount too small for the currency's decimals creates no entry.
    if (value == 0) return 0;
    prcost_entry entry{};
    char key[PRCOST_KEY + 1];
    // The buffer holds exactly the 20 + 20 + 16 key characters and the terminator. The padding
    // makes equal codes give equal keys whatever trailing blanks the caller passed.
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s%-16.16s", text_of(project, PRCOST_CODE_SIZE).c_str(),
                  text_of(expense_code, PRCOST_CODE_SIZE).c_str(), text_of(reference, PRCOST_REFERENCE + 2).c_str());
    std::memcpy(entry.key, key, PRCOST_KEY);
    prcost_entry found{};
    char lookup[PRCOST_KEY + 1];
    std::memcpy(lookup, key, sizeof lookup);
    if (ll_read(list, 'D', 0, lookup, &found) != 0) {
        // Amounts under the same key are summed. 10 followed by -10 leaves an entry of 0 in the
        // list, which prcost_post_list skips.
        found.amount += value;
        ll_rewrite(list, &found);
        return -1;
    }
    entry.amount = value;
    ll_write(list, &entry);
    return -1;
}

int stprtr_next_seq(const char* code, const char* reference) {
    char head[27];
    std::snprintf(head, sizeof head, "%-16.16s%-10.10s", code ? code : "", reference ? reference : "");
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s%06d", head, SEQ_LIMIT);
    stprtr_row row{};
    // An equal read of the highest sequence of the head leaves the table
    // positioned there, so the previous row is the head's last one, if any.
    if (stprtr_read(&row, 0, SEQ_SLOT, 'D', 1, key) != 0) {
        errcode = DUPLICATE;
        return -1;  // the head's last sequence is taken: no room after it
    }
    // No earlier row in the table at all: the head starts at 0.
    if (stprtr_read(&row, 0, SEQ_SLOT, 'P', 1, key) == 0) return 0;
    // The row before may belong to another head, which also means a start at 0. The compare spans
    // 26 bytes from row.code, so reference must follow code directly in the row.
    if (std::memcmp(row.code, head, 26) != 0) return 0;
    // The six digits are copied into a string so that atoi stops after them; "000041" gives 42.
    // The result cannot pass SEQ_LIMIT, as a head that holds 999999 has already returned -1.
    const std::string digits(row.sequence, 6);
    return std::atoi(digits.c_str()) + 1;
}

void stprtr_init(char type, const char* tmpl, stprtr_row& out) {
    std::memset(&out, 0, sizeof out);
    out.movement_type[0] = type;
    copy_template_text(out.description, sizeof out.description, tmpl + T_DESCRIPTION, T_DESCRIPTION_SIZE);
    out.txn_date = static_cast<int32_t>(datchk(field_text(tmpl + T_DATE, T_DATE_SIZE)));
    copy_template_text(out.source_flag, sizeof out.source_flag, tmpl + T_FLAG, T_FLAG_SIZE);
    out.project_flag[0] = ' ';
    // Copied as bytes because the template pointer need not be aligned for a double.
    std::memcpy(&out.amount, tmpl + T_AMOUNT, sizeof out.amount);
    const std::string code(field_text(tmpl + T_CODE, 16));
    const std::string reference(field_text(tmpl + T_REFERENCE, 10));
    const int sequence = stprtr_next_seq(code.c_str(), reference.c_str());
    // For a used-up head the 0 is just a filler. stprtr_write_next looks the number up again,
    // meets the same -1 and does not write.
    set_key(out, code, reference, sequence < 0 ? 0 : sequence);
}

int stprtr_write_next(stprtr_row& row, int slot) {
    // Code and reference are taken out of the row first, because set_key rewrites those fields on
    // each try.
    const std::string code(row.code, 16);
    const std::string reference(row.reference, 10);
    // One pass over the range of sequences at most: each DUPLICATE means
    // another process took the number, so the next free one is looked up.
    for (int tries = 0; tries <= SEQ_LIMIT; ++tries) {
        const int sequence = stprtr_next_seq(code.c_str(), reference.c_str());
        if (sequence < 0) return 0;
        set_key(row, code, reference, sequence);
        if (stprtr_write(&row, slot, 0) != 0) return 1;
        // Just a taken number is worth another try; any other error ends the loop with errcode as
        // the write left it.
        if (errcode != DUPLICATE) return 0;
    }
    return 0;
}

int prcost_post_list(int direction, char type, ll_list* list, const char* tmpl, stprtr_row& out) {
    // A list that was not created counts as nothing to post, which is success.
    if (!list || list->state != LL_CREATED) return 1;
    prcost_entry entry{};
    for (int found = ll_read(list, 'F', 0, nullptr, &entry); found != 0;
         found = ll_read(list, 'N', 0, nullptr, &entry)) {
        if (entry.amount == 0) continue;
        // Each entry starts from a cleared row, so the project and expense code of the entry
        // before cannot carry over.
        stprtr_init(type, tmpl, out);
        out.amount = direction == 1 ? entry.amount : -entry.amount;
        // The three key parts are padded with blanks and have no terminator between them, so they
        // are cut out by width.
        const std::string project(rtrim(std::string_view(entry.key, PRCOST_PROJECT)));
        const std::string expense(rtrim(std::string_view(entry.key + PRCOST_PROJECT, PRCOST_EXPENSE)));
        const std::string reference(
            rtrim(std::string_view(entry.key + PRCOST_PROJECT + PRCOST_EXPENSE, PRCOST_REFERENCE)));
        out.project_flag[0] = ' ';
        if (!project.empty()) {
            field_set(out.project, project);
            field_set(out.expense_code, expense);
            out.project_flag[0] = 'P';
        }
        if (!reference.empty()) {
            const std::string tmpl_reference(field_text(tmpl + T_REFERENCE, 10));
            // The entry's reference takes the place of the code: template code "4000" with
            // reference "GRN12" and an entry reference "JOB7" give the head "JOB7", "GRN12". The
            // sequence found by stprtr_init belongs to the old head, so it goes back to 0 until
            // stprtr_write_next finds the right one.
            set_key(out, reference, tmpl_reference, 0);
        }
        // Rows written before a failure stay written as far as this function goes; it just stops
        // and reports 0.
        if (stprtr_write_next(out, 2) == 0) return 0;
        // The link runs after the write, so the row it gets already holds its final sequence.
        if (using_da0552() != 0) {
            if (pbom_post) {
                pbom_post(out, tmpl);
            } else {
                const errcode_kept kept;
                // The 32 characters are code, reference and sequence read in one piece, the full
                // key of the row.
                printlog(fmsg("pbom_link_unavailable", std::string_view(out.code, 32)));
            }
        }
    }
    return 1;
}

// Passing null removes the link, after which rows are written to the run log instead.
void prcost_set_pbom_post(prcost_pbom_post_fn fn) { hook_note("prcost_set_pbom_post", fn != nullptr); pbom_post = fn; }
