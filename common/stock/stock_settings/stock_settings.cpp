/*
 * Loads the stock system keys of the open company into one block that the process reaches through
 * st_settings. The load first reads and checks the keys in local strings, filling the caller's
 * buffers on the way, then tests the stock lock, and only then overwrites the block. The memo and
 * history tables are tried last, since their paths come from the directories in the block. Opening
 * a company blanks the block, so its settings mean nothing until the next load; st_table_path
 * bridges that gap by reading the directory key itself. Invalid keys end the program instead of
 * returning an error.
 */
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_settings/stock_movement.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"

namespace {

constexpr int SYSDIR_FILE = 0;
constexpr int LOCK_READ_SLOT = 1;
constexpr int LOCK_WRITE_SLOT = 2;
// copy_out writes at most this many bytes, NUL included, so a longer value reaches the caller cut
// to 31 characters.
constexpr size_t KEY_BUFFER = 32;  // the callers' value buffers
constexpr size_t LOCK_DESCRIPTION = 50;

// A key's value as the runtime gives it, kept before the next read
// overwrites the runtime's buffer.
std::string key_raw(const char* name, const char* options) {
    // A null result becomes an empty string, so the checks below test for emptiness and never for
    // null.
    const char* v = syskey_get(name, options);
    return v ? std::string(v) : std::string();
}

std::string trimmed(const std::string& value) { return std::string(rtrim(value)); }

// The precision bounds the read, because a string_view need not end in a NUL.
void copy_out(char* buffer, std::string_view value) {
    if (buffer) std::snprintf(buffer, KEY_BUFFER, "%.*s", static_cast<int>(value.size()), value.data());
}

// The width counts the NUL: with width 11, ten characters of value are kept.
void copy_cut(char* field, size_t width, std::string_view value) {
    field_set(field, width, value.substr(0, width - 1));
}

// Copies the first characters of value into a field that has no NUL.
void copy_chars(char* field, size_t width, std::string_view value) {
    // Zeroed first, so a short value is followed by NULs. A value of full width leaves none: "@#"
    // fills both bytes of serial_chars, and readers must go by length.
    std::memset(field, 0, width);
    std::memcpy(field, value.data(), value.size() < width ? value.size() : width);
}

// Takes the untrimmed value and trims it for the message. Callers rely on it not returning.
[[noreturn]] void bad_key(const char* name, const std::string& value) {
    aborterr(fmsg("bad_system_key", name, trimmed(value)));
}

[[noreturn]] void bad_combo(const char* first, const char* second) {
    aborterr(fmsg("bad_key_combo", first, second));
}

// The letter a value stands for among the accepted words; bad_system_key
// when it is none of them.
char one_of(const char* name, const std::string& value, std::initializer_list<std::string_view> words) {
    // The whole word must match once trailing blanks are dropped, so "Y" is refused where "YES" is
    // accepted. The words of one list need different first letters, since the first letter is all
    // the caller gets back.
    const std::string v = trimmed(value);
    for (std::string_view w : words)
        if (v == w) return w[0];
    bad_key(name, value);
}

bool starts_with(const std::string& value, char c) { return !value.empty() && value[0] == c; }

// Opens the table at dir/table by path and closes it at once; false when
// it cannot be opened.
bool table_opens(const char* dir, const char* table) {
    char path[256];
    std::snprintf(path, sizeof path, "%s", dir);
    PathEndSlash(path);
    // The limit is the room left after the directory and its slash, less one byte for the NUL.
    std::strncat(path, table, sizeof path - std::strlen(path) - 1);
    dbi_handle opened;
    AOpen(path, nullptr, 0, opened.out(), 0, 0);
    const int handle = opened.get();
    if (errcode < 0 || handle < 0) return false;
    return true;
}

// The text of a message as a stock lock description holds it: at most 50
// characters, trailing blanks dropped.
std::string lock_text(const char* key) {
    const std::string text = fmsg(key);
    // Cut first, trimmed second: a cut at 50 can leave a blank at the end, which would spoil the
    // comparison with the trimmed description.
    return std::string(rtrim(std::string_view(text).substr(0, LOCK_DESCRIPTION)));
}

// Rewrites the STLOCK row's description to the text of
// "stock_lock_ignore", waiting while another user holds the row.
void stock_lock_clear() {
    const int handle = FileOpen(SYSDIR_FILE, LOCK_WRITE_SLOT);
    // If the table cannot be opened, the mark stays and the load goes on.
    if (handle < 0) return;
    char key[16] = "STLOCK";
    sysdir_rec row{};
    // The row is read again under a lock, so the rewrite changes the description alone and keeps
    // the date in its value.
    if (read_locked_waiting(handle, key, &row, sizeof row, "STLOCK", false) >= 0) {
        field_set(row.descr, LOCK_DESCRIPTION + 1, lock_text("stock_lock_ignore"));
        if (ARewrite(handle, &row, sizeof row, 0) < 0) fpopmsg("stock_lock_not_cleared", errcode);
    }
    // Reached after a failed read or rewrite as well. A failed rewrite is shown to the clerk but
    // does not stop the load.
    FileUnlock(SYSDIR_FILE, LOCK_WRITE_SLOT);
}

// The stock lock test: a STLOCK row whose description is the text of
// "stock_imbalance" marks stock as locked since the date in its value.
void stock_lock_test() {
    const int handle = FileOpen(SYSDIR_FILE, LOCK_READ_SLOT);
    if (handle < 0) return;
    char key[16] = "STLOCK";
    sysdir_rec row{};
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return;
    // The lock is recognised by its text alone, so a row written under another wording of the
    // message no longer counts as a lock.
    if (rtrim(field_text(row.descr, LOCK_DESCRIPTION)) != lock_text("stock_imbalance")) return;
    openform("stock_locked");
    putfield("stock_locked", "date", rtrim(field_text(row.value)));
    // The keys are F1 to end the program, F4 to go on and F8 to clear the mark. F4 needs no branch
    // below.
    allowkey({1, 4, 8, 0});
    const int key_pressed = poplist({fmsg("stock_lock_list_148")});
    allowkey({0});
    closform("stock_locked");
    if (key_pressed == 1) finish(0);
    if (key_pressed == 8) stock_lock_clear();
}

}  // namespace

namespace {

stock_settings block{};

// The block holds the company's keys: a company opened anew starts without
// them, as a program does, until they are loaded from it.
void forget_company_settings() { block = stock_settings{}; }

// The constant exists only so that its initialiser registers the callback at program start; the
// comma expression gives it a value.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("stock settings", forget_company_settings), true);

}  // namespace

stock_settings& st_settings() { return block; }

std::string st_table_path(const char* name) {
    char path[256];
    // The key is read only while the block has no directory, as after a company has been opened.
    // With "st" and "stock.m" the result is "st/stock.m".
    const char* dir = st_settings().st_dir;
    std::snprintf(path, sizeof path, "%.255s", *dir ? dir : syskey_get("STFILESDD", "01"));
    s_rspace(path);
    PathEndSlash(path);
    return std::string(path) + name;
}

// Several letters share one key, and case matters: 'A' is a type, 'a' is not. Callers must test
// for null before comparing the result with " ".
const char* st_nl_account_key(char letter) {
    switch (letter) {
        case 'A': return "STNLOPIACC";
        case 'B': case 'R': return "STNLDEKACC";
        case 'C': return "STNLADJACC";
        case 'D': return "STNLSTIACC";
        case 'E': return "STNLDSPACC";
        case 'H': return "STNLOPRACC";
        case 'I': return "STNLCRTACC";
        case 'J': return "STNLPRACC";
        case 'K': return "STNLTRNACC";
        case 'L': return "STNLBADACC";
        case 'M': return "STNLOFFACC";
        case 'N': return "STNLPORACC";
        case 'O': return "STNLGRNACC";
        case 'P': case 'G': return "STNLFINACC";
        case 'Q': case 'F': case '1': case '2': return "STNLWOIACC";
        case 'S': return "STNLREWACC";
        case 'T': return "STNLAPVACC";
        case 'U': return "STNLAAVACC";
        case 'V': return "STNLSPVACC";
        case 'W': return "STNLSAVACC";
        case 'X': return "STNLNPVACC";
        case 'Y': return "STNLNAVACC";
        case '3': return "SCNLADJACC";
        case '4': return "SCNLOFFACC";
        case ' ': case 'Z': return " ";
        default: return nullptr;
    }
}

void st_nl_account_check(const char* name, const int* lengths) {
    const std::string value = key_raw(name, "01");
    // The split works on a writable copy, so the message can still quote the value as it was read.
    char code[KEY_BUFFER + 8];
    std::snprintf(code, sizeof code, "%s", value.c_str());
    if (op_split_code(code, sizeof code, lengths) != 0) bad_key(name, value);
}

void st_nl_accounts_check() {
    // Without the ledger not even the type letters are checked, so an unknown one such as "5"
    // passes.
    if (trimmed(key_raw("NL_INSTAL", "00")) != "YES") return;
    int lengths[5];
    for (int i = 0; i < 5; ++i) lengths[i] = nl_codestr_part(i);
    // Only trailing blanks are dropped. "AZ T" gives 'A', 'Z', a blank and 'T', and the blank is a
    // type without an account.
    const std::string types = trimmed(key_raw("STNLMOVTYP", "01"));
    bool valuation_type = false;
    for (char letter : types) {
        const char* name = st_nl_account_key(letter);
        if (!name) bad_key("STNLMOVTYP", types);
        if (letter >= 'T' && letter <= 'Y') valuation_type = true;
        if (std::strcmp(name, " ") == 0) continue;
        st_nl_account_check(name, lengths);
    }
    // For "AZ T" the order is STNLOPIACC, STNLAPVACC, STNLBSACC and, because of the 'T',
    // STNLWOIACC. For "A" the last is left out.
    if (!types.empty()) st_nl_account_check("STNLBSACC", lengths);
    if (valuation_type) st_nl_account_check(st_nl_account_key('Q'), lengths);
}

// The parameter hides the settings block of the same name; here block is the caller's movement.
// Its values, purchase order and cost of sale are left alone.
void prcost_work_clear(stock_movement& block) {
    std::memset(block.project, 0, sizeof block.project);
    std::memset(block.exp_material, 0, sizeof block.exp_material);
    std::memset(block.exp_overhead, 0, sizeof block.exp_overhead);
    std::memset(block.exp_labour, 0, sizeof block.exp_labour);
    std::memset(block.exp_outwork, 0, sizeof block.exp_outwork);
    std::memset(block.ref_material, 0, sizeof block.ref_material);
    std::memset(block.ref_overhead, 0, sizeof block.ref_overhead);
    std::memset(block.ref_labour, 0, sizeof block.ref_labour);
    std::memset(block.ref_outwork, 0, sizeof block.ref_outwork);
}

void st_settings_load(int, char* qty_decimals, char* value_decimals, char* st_dir, char* bm_dir, char* op_dir,
                      char* lifo_fifo, char* batch_info, char* inspect, char* cost_type, char* weighted_average,
                      char* reject_cost, char* bin_control, char* bin_format, char* bin_chars,
                      char* serial_chars) {
    // Must be taken before setapp, which replaces the application id it looks at.
    const bool called_from_stock = std::strncmp(c_appid, "st/", 3) == 0;
    // Paired with restapp at the end. The messages of the checks are looked up under st/lifo_fifo,
    // so the checks have to stay between the two.
    saveapp();
    setapp("st", "lifo_fifo", 10);

    const std::string batch_manager = key_raw("STBATMAN", "00");
    // Only the first letter is tested, an empty value passes, and nothing of this key goes into
    // the block.
    if (!batch_manager.empty() && !std::strchr("LESB", batch_manager[0])) bad_key("STBATMAN", batch_manager);

    const std::string st_instal = trimmed(key_raw("ST_INSTAL", "01"));
    const std::string st_files = key_raw("STFILESDD", "01");
    const std::string qty_dec = key_raw("STQTYDEC", "01");
    const std::string val_dec = key_raw("STVALDEC", "01");
    const std::string serial = key_raw("STSNCHAR", "01");
    copy_out(st_dir, st_files);
    copy_out(qty_decimals, qty_dec);
    copy_out(value_decimals, val_dec);
    copy_out(serial_chars, serial);

    // The order of the checks decides which key the message names when several are invalid.
    st_nl_accounts_check();

    const std::string bin_ctrl = key_raw("STBINCTRL", "01");
    std::string word1, word2;
    {
        // "FULL CREATE" splits into "FULL" and "CREATE". After "NONE" the second word is dropped,
        // so "NONE OTHER" is accepted while "FULL OTHER" is refused below.
        const std::string_view v = trim(bin_ctrl);
        const size_t gap = v.find(' ');
        word1 = std::string(v.substr(0, gap));
        if (gap != std::string_view::npos) word2 = std::string(trim(v.substr(gap)));
        if (word1 == "NONE") word2.clear();
    }
    copy_out(bin_control, word1);
    // This also refuses an empty value, so word1 has a first letter when the block takes it.
    if (word1 != "NONE" && word1 != "WARNING" && word1 != "FULL") bad_key("STBINCTRL", bin_ctrl);
    if (using_da0771() && word1 == "NONE") aborterr(fmsg("bad_system_key_0771", "STBINCTRL", trimmed(bin_ctrl)));
    if (!word2.empty() && word2 != "CREATE") bad_key("STBINCTRL", bin_ctrl);

    const std::string bin_fmt = key_raw("STBINFMT", "00");
    std::string bin_char;
    // Without a bin format STBINCHAR is not read, and both the caller's buffer and the block get
    // an empty value.
    if (!trimmed(bin_fmt).empty()) {
        bin_char = key_raw("STBINCHAR", "01");
        if (trimmed(bin_char).empty()) bad_key("STBINCHAR", bin_char);
    }
    copy_out(bin_format, bin_fmt);
    copy_out(bin_chars, bin_char);

    const std::string cost = key_raw("STCOSTTYPE", "01");
    const char cost_letter = one_of("STCOSTTYPE", cost, {"STANDARD", "CURRENT", "EXPECTED"});
    const std::string wtav = key_raw("STWTAVCOST", "01");
    const char wtav_letter = one_of("STWTAVCOST", wtav, {"YES", "NO"});
    const int period = syskey_int("STPERIOD", "11");
    const std::string queue = key_raw("STLIFOFIFO", "01");
    const std::string queue_word = trimmed(queue);
    // Empty is valid here and means no stock queue, which is why one_of is not used.
    if (!queue_word.empty() && queue_word != "LIFO" && queue_word != "FIFO") bad_key("STLIFOFIFO", queue);
    const std::string batch = key_raw("STBATINFO", "01");
    const char batch_letter = one_of("STBATINFO", batch, {"YES", "NO"});
    const std::string inspection = key_raw("STINSPECT", "01");
    const char inspect_letter = one_of("STINSPECT", inspection, {"NONE", "WARNING", "FORBIDDEN"});
    copy_out(cost_type, cost);
    copy_out(weighted_average, wtav);
    copy_out(lifo_fifo, queue);
    copy_out(batch_info, batch);
    copy_out(inspect, inspection);

    const std::string bm_instal = trimmed(key_raw("BM_INSTAL", "01"));
    const std::string bm_files = key_raw("BMFILESDD", "01");
    const std::string wobo_mode = key_raw("BMWOBOMODE", "01");
    const std::string rejcost = key_raw("BMREJCOST", "01");
    const char reject_letter = one_of("BMREJCOST", rejcost, {"YES", "NO"});
    const std::string op_instal = trimmed(key_raw("OP_INSTAL", "01"));
    const std::string op_files = key_raw("OPFILESDD", "01");
    const std::string back_orders = key_raw("OPBACKORD", "01");
    copy_out(bm_dir, bm_files);
    copy_out(op_dir, op_files);
    copy_out(reject_cost, rejcost);

    // A stock queue excludes an 'N' in BMWOBOMODE or OPBACKORD, while inspection and batch
    // information both need a queue, and inspection needs batch information too. Only first
    // letters count, so "NO" and "NONE" act alike and an unset key passes. With no queue,
    // STINSPECT "WARNING" and STBATINFO "NO", two rules are broken and the message names
    // STLIFOFIFO and STINSPECT, the pair tested first.
    if (starts_with(wobo_mode, 'N') && !queue_word.empty()) bad_combo("STLIFOFIFO", "BMWOBOMODE");
    if (starts_with(back_orders, 'N') && !queue_word.empty()) bad_combo("STLIFOFIFO", "OPBACKORD");
    if (!starts_with(inspection, 'N') && queue_word.empty()) bad_combo("STLIFOFIFO", "STINSPECT");
    if (starts_with(batch, 'Y') && queue_word.empty()) bad_combo("STLIFOFIFO", "STBATINFO");
    if (starts_with(batch, 'N') && !starts_with(inspection, 'N')) bad_combo("STINSPECT", "STBATINFO");

    const int batch_select_off = trimmed(key_raw("POBATCHSEL", "00")) == "YES" ? 0 : -1;
    int cost_mode = 0;
    // STWTAVCOST decides which key is looked at: with "YES", STWTCOST "NO" and STSTOCOST "YES" the
    // mode stays 0.
    if (starts_with(wtav, 'Y')) {
        if (trimmed(key_raw("STWTCOST", "00")) == "YES") cost_mode = 1;
    } else if (trimmed(key_raw("STSTOCOST", "00")) == "YES") {
        cost_mode = 2;
    }

    // Placed after the key checks, so a clerk is not asked about a lock when the load is going to
    // be refused for a key, and before the block is touched.
    stock_lock_test();

    stock_settings& s = st_settings();
    // Clears the work fields too, such as run_mode and the allocation values left by earlier
    // movements.
    s = stock_settings{};
    s.qty_dp = std::atoi(qty_dec.c_str());
    s.value_dp = std::atoi(val_dec.c_str());
    s.stock_period = period;
    copy_cut(s.st_dir, sizeof s.st_dir, st_files);
    copy_cut(s.bm_dir, sizeof s.bm_dir, bm_files);
    copy_cut(s.op_dir, sizeof s.op_dir, op_files);
    s.lifo_fifo = queue_word.empty() ? 0 : queue_word[0];
    s.batch_info = batch_letter;
    s.inspect = inspect_letter;
    s.cost_type = cost_letter;
    s.weighted_average = wtav_letter;
    s.reject_cost = reject_letter;
    s.bin_control = word1[0];
    s.bin_create = word2 == "CREATE" ? 'C' : 0;
    // Width 11 in a field of 12 keeps ten characters and a NUL.
    copy_cut(s.bin_format, 11, bin_fmt);
    copy_chars(s.bin_chars, sizeof s.bin_chars, bin_char);
    copy_chars(s.serial_chars, sizeof s.serial_chars, serial);
    s.cost_update_mode = cost_mode;
    s.po_batch_select_off = batch_select_off;

    // A stock program needs these tables even when ST_INSTAL is not "YES"; other callers need them
    // only when it is.
    if (st_instal == "YES" || called_from_stock) {
        if (!table_opens(s.st_dir, "stmem.m")) aborterr(fmsg("no_memo_file", "stmem.m"));
        if (!table_opens(s.st_dir, "stkhst.m")) aborterr(fmsg("no_hist_file", "stkhst.m"));
    }
    if (op_instal == "YES" && !table_opens(s.op_dir, "opmem.m")) aborterr(fmsg("no_memo_file", "opmem.m"));
    if (bm_instal == "YES" && !table_opens(s.bm_dir, "bmmem.m")) aborterr(fmsg("no_memo_file", "bmmem.m"));

    restapp();
}
