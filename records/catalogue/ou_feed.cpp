// The organisation-unit interface feed: deciding, building the rows,
// numbering.
#include "records/catalogue/ou_feed.h"


#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/db/table_defs.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"

namespace {

// The ten digits fill bytes 0 to 9. Byte 10 stays zero and ends the text, the action letter stands
// at 11, byte 12 is zero again and the fields begin at 13.
constexpr int OU_SEQ_WIDTH = 10;
constexpr int OU_ACTION_AT = 11;
constexpr int OU_STOCK_FILE = 8;
constexpr int OU_QUEUE_FILE = 65;
// Characters at the start of a movement that serve as the key of its queue layer.
constexpr int OU_QUEUE_KEY = 28;
// A locked last row is tried again once a second for about a minute.
// Buffers for rows of the stock tables read here: room for the base row
// and the rolled extension columns the record layer reads behind it.
constexpr size_t OU_SOURCE_BUFFER = 8192;
// Texts compared between the two images are read up to this length (the
// compared texts are shorter, and no read passes the end of a record).
constexpr size_t OU_TEXT_MAX = 64;

// Row lengths of the interface tables 953 to 960.
constexpr int ou_row_length[] = {581, 142, 341, 280, 183, 160, 209, 157};

// The table is indexed from 953, so 958 takes entry 5, which is 160. There is no range check here:
// ou_feed_write turns other file numbers away first.
int row_length(int file) { return ou_row_length[file - OU_FIRST_FILE]; }

// How a field of an interface row is filled from the source record.
enum class fill { text, cut, real };

// A cut field gets no terminator of its own. It relies on the zeroed row and on a free byte behind
// it: in the line table, 4 characters at 13 leave byte 17 zero before the field at 18. For a real
// the width is not used; eight bytes are copied.
struct field_copy {
    int at;      // offset in the row
    fill how;
    int source;  // offset in the source record
    int width;   // text: room in the row with its terminator; cut: characters
};

// The fields that are plain copies of the source, per table; the
// computed ones are filled in ou_feed_write.
const std::vector<field_copy>& copies(int file) {
    // The lists are built on the first call and live until the program ends, so the returned
    // reference stays valid. A file without a list gets this empty one.
    static const std::vector<field_copy> none;
    // The gaps at 382, 390, 403, 405 and 465 are filled by fill_computed.
    static const std::vector<field_copy> customer = {
        {13, fill::text, 0, 15},   {28, fill::text, 20, 51},   {79, fill::cut, 54, 30},   {110, fill::cut, 88, 30},
        {141, fill::cut, 122, 30}, {172, fill::cut, 156, 30},  {239, fill::cut, 769, 10}, {250, fill::cut, 348, 3},
        {254, fill::text, 834, 71}, {325, fill::cut, 190, 18}, {344, fill::cut, 865, 18}, {363, fill::cut, 803, 18},
        {386, fill::cut, 658, 3},  {392, fill::cut, 680, 10},  {426, fill::text, 224, 3}, {429, fill::text, 691, 21},
        {450, fill::text, 262, 15},
    };
    static const std::vector<field_copy> credit = {{13, fill::text, 0, 15}};
    // The movement's first 22 characters go into the row twice, at 51 and 99. The texts from 126
    // on come from the stock record instead.
    static const std::vector<field_copy> movement = {
        {13, fill::text, 36, 15}, {28, fill::text, 36, 15}, {43, fill::real, 134, 8},
        {51, fill::cut, 0, 22},   {78, fill::cut, 108, 20}, {99, fill::cut, 0, 22},
    };
    static const std::vector<field_copy> stock = {
        {13, fill::text, 0, 27},    {40, fill::text, 386, 61},  {101, fill::cut, 24, 8},   {110, fill::text, 430, 2},
        {112, fill::text, 430, 2},  {114, fill::text, 592, 15}, {129, fill::text, 1667, 11}, {140, fill::real, 1410, 8},
        {152, fill::cut, 332, 4},   {157, fill::cut, 1602, 4},
    };
    // The text at 58 comes first and the record's own key second.
    static const std::vector<field_copy> stock_dates = {{13, fill::text, 58, 27}, {40, fill::text, 0, 27}};
    static const std::vector<field_copy> line = {{13, fill::cut, 0, 4}, {18, fill::text, 22, 25}, {43, fill::cut, 86, 4}};
    static const std::vector<field_copy> layer = {
        {13, fill::cut, 0, 22}, {40, fill::cut, 0, 2}, {55, fill::text, 94, 13}, {68, fill::real, 180, 8}, {76, fill::cut, 50, 20},
    };
    // The computed number takes bytes 13 to 23 with its terminator, so this field starts at 24.
    static const std::vector<field_copy> returns = {{24, fill::cut, 14, 10}};
    switch (file) {
    case 953: return customer;
    case 954: return credit;
    case 955: return movement;
    case 956: return stock;
    case 957: return stock_dates;
    case 958: return line;
    case 959: return layer;
    case 960: return returns;
    default: return none;
    }
}

// The room includes the terminator: a room of 4 keeps at most three characters. The source may
// lack a terminator within that length, as no more than room - 1 bytes are looked at.
void put_text(char* row, int at, int room, const char* text) {
    // Without this test a room of 0 would turn into a huge unsigned length below.
    if (room <= 0) return;
    const size_t n = strnlen(text, static_cast<size_t>(room - 1));
    std::memcpy(row + at, text, n);
    row[at + static_cast<int>(n)] = '\0';
}

// Writes no terminator and does not pad: bytes behind a shorter text keep what the row held, which
// is zero in ou_feed_write.
void put_cut(char* row, int at, int count, const char* text) { std::memcpy(row + at, text, strnlen(text, static_cast<size_t>(count))); }

// Copied bytewise because offsets such as 391 are not aligned for a double.
double get_double(const char* record, int at) {
    double d;
    std::memcpy(&d, record + at, sizeof d);
    return d;
}

void put_int32(char* row, int at, long value) {
    const int32_t v = static_cast<int32_t>(value);
    std::memcpy(row + at, &v, sizeof v);
}

// The comparison ends at the first zero byte, so leftovers behind a terminator do not count as a
// change.
bool text_differs(const char* a, const char* b, int at) {
    return std::strncmp(a + at, b + at, OU_TEXT_MAX) != 0;
}

bool any_text_differs(const char* a, const char* b, std::initializer_list<int> offsets) {
    for (int at : offsets)
        if (text_differs(a, b, at)) return true;
    return false;
}

// Trailing blanks would otherwise have to match in the invoice text. A key of blanks becomes
// empty, which switches the returns table off.
std::string ou_prefix() {
    std::string p = syskey_value("OUPREFIX");
    while (!p.empty() && p.back() == ' ') p.pop_back();
    return p;
}

// Decides from the new image and the old one (null for none) whether a row is due. Reading keys,
// layers and warehouses here may change errcode; ou_feed_change puts it back.
bool wants(int file, const char* n, const char* o) {
    switch (file) {
    case 953:
        // The amount is compared after rounding to 6 places, so noise in the last binary digits
        // does not feed a row.
        return !o || any_text_differs(n, o, {20, 54, 88, 122, 156, 769, 834, 190, 865, 803, 234, 658}) ||
               pellround(get_double(n, 391), 6) != pellround(get_double(o, 391), 6) || text_differs(n, o, 680) ||
               n[457] != o[457] || any_text_differs(n, o, {372, 691, 262});
    case 954: {
        // Only a step to or from -1 counts: 0 to -1 and -1 to 5 are fed, 5 to 6 is not. A new
        // record is fed only when it starts at -1.
        const double a = get_double(n, 391);
        if (!o) return a == -1;
        const double b = get_double(o, 391);
        return a != b && (a == -1 || b == -1);
    }
    case 955: {
        // Without a stock queue table there is no layer to feed.
        if (!table_defs_by_file(table_defs_home(), FileName(OU_QUEUE_FILE))) return false;
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, n, OU_QUEUE_KEY);
        std::vector<char> layer(OU_SOURCE_BUFFER, '\0');
        // The movement does not hold the warehouse code itself; it is taken from the layer found
        // here, and without a layer nothing is fed.
        if (!FileRead(OU_QUEUE_FILE, 1, 'D', 1, key, 0, layer.data(), 0)) return false;
        char code[13] = {};
        std::memcpy(code, layer.data() + 94, 12);
        return ou_wh_allowed(n, code) != 0;
    }
    case 956:
        // With a blank code one assignment of the warehouse is enough, whatever its code.
        if (!ou_wh_allowed(n, "")) return false;
        return !o || any_text_differs(n, o, {386, 24, 430, 592, 1667}) || get_double(n, 1410) != get_double(o, 1410) ||
               text_differs(n, o, 332) || n[450] != o[450] || text_differs(n, o, 1602);
    case 957:
        if (!ou_wh_allowed(n, "")) return false;
        return !o || text_differs(n, o, 58) || date_order(n + 82, o + 82) != 0;
    case 958: return !o || text_differs(n, o, 86) || text_differs(n, o, 22);
    // The old image plays no part. A quantity that rounds to zero at 9 places is dropped:
    // 0.0000000001 is not fed, 2.5 is.
    case 959: {
        char code[13] = {};
        std::memcpy(code, n + 94, 12);
        return ou_wh_allowed(n, code) && pellround(get_double(n, 180), 9) != 0;
    }
    case 960: {
        const std::string prefix = ou_prefix();
        // The empty prefix has to be ruled out first, since comparing zero characters would match
        // every invoice.
        return !prefix.empty() && std::strncmp(n + 30, prefix.c_str(), prefix.size()) == 0;
    }
    default: return false;
    }
}

// One state for the whole process: a suspension set by one caller holds for all until it is
// cleared. The codes have room for 11 characters and the terminator.
struct ou_state {
    bool suspended = false;
    char unit[12] = {};
    char unit2[12] = {};
};

ou_state& state() {
    static ou_state s;
    return s;
}

// Stores only for flag -1, a null code as an empty text. The answer points into the shared state,
// so a text received earlier changes with the next remembered code.
const char* remember(char* slot, int flag, const char* code) {
    if (flag == -1) std::snprintf(slot, 12, "%.11s", code ? code : "");
    return slot;
}

// The stock record of a movement (by its first 22 characters) into out
// (zeros when missing).
void read_stock(const char* movement, std::vector<char>& out) {
    out.assign(OU_SOURCE_BUFFER, '\0');
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, movement, 22);
    // Cleared again after a failed read, so that nothing a read may have left reaches the row.
    if (!FileRead(OU_STOCK_FILE, 1, 'D', 1, key, 0, out.data(), 0)) std::fill(out.begin(), out.end(), '\0');
}

// The fields that are worked out rather than copied.
void fill_computed(int file, char* row, const char* source, int flag) {
    switch (file) {
    case 953: {
        char currency[4] = {};
        std::snprintf(currency, sizeof currency, "%.3s", source + 234);
        // A customer without a currency gets the company's base currency.
        if (currency[0] == '\0' || currency[0] == ' ') std::snprintf(currency, sizeof currency, "%.3s", syskey_basecurr());
        put_text(row, 382, 4, currency);
        const double credit = get_double(source, 391);
        row[390] = credit == -1 ? 'Y' : 'N';
        row[403] = source[457] == 'O' ? 'Y' : 'N';
        char amount[32];
        // Left-aligned in 20 characters: -1 becomes "-1.00000" and twelve blanks.
        std::snprintf(amount, sizeof amount, "%-20.5f", credit);
        put_text(row, 405, 21, amount);
        // Only a creation carries the day; for a change the four bytes stay zero.
        if (flag == 0) put_int32(row, 465, today());
        break;
    }
    case 954: row[28] = get_double(source, 391) == -1 ? 'Y' : 'N'; break;
    case 955: {
        std::vector<char> stock;
        read_stock(source, stock);
        char text[64];
        // Two halves of ten characters, the first left-aligned and the second right-aligned, so
        // the second always ends at the 20th character.
        std::snprintf(text, sizeof text, "%-10.10s%10.10s", stock.data() + 452, stock.data() + 36);
        put_text(row, 126, 21, text);
        std::snprintf(text, sizeof text, "%-20.20s", stock.data() + 2);
        put_text(row, 147, 21, text);
        // The text may use the rest of the 341-byte row: 173 bytes with the terminator.
        put_text(row, 168, 341 - 168, stock.data() + 386);
        break;
    }
    case 956:
        put_int32(row, 148, today());
        row[166] = source[450] == 'S' ? 'Y' : 'N';
        break;
    // The length limit keeps a date without terminator from running into the field behind it.
    case 957: put_int32(row, 67, datchk(std::string(source + 82, strnlen(source + 82, 10)))); break;
    case 960: {
        const std::string prefix = ou_prefix();
        char number[16];
        // Takes the number behind the prefix: with RMA, "RMA123" gives "123" and "RMA0042" gives
        // "42", as leading zeros are lost. Text without digits gives "0".
        std::snprintf(number, sizeof number, "%d", std::atoi(source + 30 + prefix.size()));
        put_text(row, 13, 11, number);
        break;
    }
    default: break;
    }
}

// Four tables have a fixed letter whatever the flag; in the others it tells a creation from a
// change.
char action_of(int file, int flag) {
    switch (file) {
    case 954: return 'U';
    case 956:
    case 957: return 'X';
    case 960: return 'C';
    default: return ou_action_letter(flag)[0];
    }
}

}  // namespace

int OuInstalled() {
    // Reading the key may set errcode, so a caller can ask this between an operation and the check
    // of its status.
    const int saved = errcode;
    const int yes = syskey_yes("OU_INSTAL", "00");
    errcode = saved;
    return yes ? -1 : 0;
}

const char* ou_action_letter(int flag) { return flag ? "U" : "C"; }

int ou_feed_suspended(int mode, int value) {
    ou_state& s = state();
    // Mode -1 with a value other than -1 or 0 changes nothing and just answers.
    if (mode == -1 && value == -1) s.suspended = true;
    if (mode == -1 && value == 0) s.suspended = false;
    return s.suspended ? -1 : 0;
}

const char* ou_sel_unit(int flag, const char* code) { return remember(state().unit, flag, code); }
const char* ou_sel_unit2(int flag, const char* code) { return remember(state().unit2, flag, code); }

char* ou_seq_plus1(char* seq) {
    const long long n = std::atoll(seq);
    // The text can hold ten nines, more than an int, hence the wider type. 2147483646 gives
    // 2147483647, and that gives 0, as does a negative number.
    const long long next = n >= INT_MAX || n < 0 ? 0 : n + 1;
    std::snprintf(seq, OU_SEQ_WIDTH + 1, "%010lld", next);
    return seq;
}

int ou_last_row(int file, char* key, char* row) {
    // Higher than the largest number given out, 2147483647, so the step back from here lands on
    // the table's last row.
    std::snprintf(key, OU_SEQ_WIDTH + 1, "%s", "9999999999");
    FileFindKey(file, 2, 'D', 1, key);
    FileRead(file, 2, 'P', 1, key, 1, row, 0);
    return errcode;
}

int ou_next_seq(int file, int length, char* seq) {
    std::vector<char> row(static_cast<size_t>(length), '\0');
    char key[RECORD_KEY_MAX + 1];
    row_lock_policy policy;
    policy.give_up = [file] { printlog(fmsg("ou_seq_locked", FileName(file))); };
    // Repeats the read while another process holds the row; key and row are filled by the attempt
    // that succeeds.
    const int status = wait_for_row_lock([&] { return ou_last_row(file, key, row.data()); }, policy);
    if (status == LOCKED) {
        seq[0] = '\0';
        return 0;
    }
    // A negative status here is taken as a table without rows. The number is set directly, because
    // counting on from an empty text would give 1.
    if (status < 0) {
        std::snprintf(seq, OU_SEQ_WIDTH + 1, "%010d", 0);
        return 1;
    }
    // The lock on this row is kept on purpose: another process asking now must wait, and so cannot
    // take the same number before the new row is written.
    std::snprintf(seq, OU_SEQ_WIDTH + 1, "%.10s", row.data());
    ou_seq_plus1(seq);
    return 1;
}

int ou_wh_allowed(const char* record, const char* code) {
    char key[RECORD_KEY_MAX + 1];
    const std::string c = code ? std::string(code, strnlen(code, 12)) : std::string();
    // Both parts are padded with blanks: warehouse W1 without a code looks up "W1" and twelve
    // blanks.
    std::snprintf(key, sizeof key, "%-2.2s%-12.12s", record, c.c_str());
    char row[256] = {};
    if (!FileRead(OU_WAREHOUSE_FILE, 1, 'D', 1, key, 0, row, 0) &&
        !FileRead(OU_WAREHOUSE_FILE, 1, 'N', 1, key, 0, row, 0))
        return 0;
    // The second read may land on a row of another warehouse, so the row found is checked and not
    // just the success of the read.
    if (std::strncmp(row, record, 2) != 0) return 0;
    const bool blank = c.find_first_not_of(' ') == std::string::npos;
    // A given code must match in full: when only LAYER1 is assigned, LAYER2 is refused.
    if (!blank && std::strncmp(row + 2, key + 2, 12) != 0) return 0;
    return -1;
}

int ou_feed_write(int file, const char* source, int flag) {
    if (file < OU_FIRST_FILE || file > OU_LAST_FILE) {
        // An invalid file number is not passed on to the unlock.
        if (FileNumberValid(file)) FileUnlock(file, 2);
        return 0;
    }
    const int length = row_length(file);
    // The zeros matter: they end the cut fields and the sequence number and are the value of
    // fields nothing fills.
    std::vector<char> row(static_cast<size_t>(length), '\0');
    char seq[OU_SEQ_WIDTH + 1] = {};
    if (!ou_next_seq(file, length, seq)) {
        FileUnlock(file, 2);
        return 0;
    }
    std::memcpy(row.data(), seq, OU_SEQ_WIDTH);
    row[OU_ACTION_AT] = action_of(file, flag);
    for (const field_copy& f : copies(file)) {
        switch (f.how) {
        case fill::text: put_text(row.data(), f.at, f.width, source + f.source); break;
        case fill::cut: put_cut(row.data(), f.at, f.width, source + f.source); break;
        case fill::real: std::memcpy(row.data() + f.at, source + f.source, sizeof(double)); break;
        }
    }
    fill_computed(file, row.data(), source, flag);
    const int written = FileWrite(file, 2, row.data(), 1);
    // Kept before the unlock and the log call, which may both change errcode, and put back at the
    // end.
    const int status = errcode;
    // Done whether or not the write succeeded, or the last row would stay locked for other
    // processes.
    FileUnlock(file, 2);
    if (!written) printlog(fmsg("ou_write_failed", FileName(file), status));
    errcode = status;
    return written ? 1 : 0;
}

// Does not read OU_INSTAL; a caller that depends on it asks OuInstalled first. The result of the
// write is not passed on, so a failed one shows only in the run log.
void ou_feed_change(int file, const char* new_image, const char* old_image, int flag) {
    if (state().suspended || !new_image) return;
    const int saved = errcode;
    if (file >= OU_FIRST_FILE && file <= OU_LAST_FILE && wants(file, new_image, old_image))
        ou_feed_write(file, new_image, flag);
    errcode = saved;
}
