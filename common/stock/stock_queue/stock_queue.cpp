/*
 * Works out the sequence that completes the key of a stock layer in stque.m, so that key order
 * follows first-in-first-out or, with the setting L, last-in-first-out. A sequence is either a
 * six-digit number counted up or down, or five base-93 digits of a moment and a counter digit.
 * fifo_seqdate_mode chooses the form from the keys on file and remembers it until
 * fifo_seqdate_reset. fifo_seqdate_next proposes a sequence, while fifo_seq_next_key makes sure
 * the caller's sequence is free. The encoder remembers the last stock key, moment and counter
 * between calls. Storing the layer is left to the caller.
 */
#include "common/stock/stock_queue/stock_queue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/stock_queue.h"

namespace {

constexpr int STOCK_KEY_LENGTH = 22;
constexpr int SEQ_LENGTH = 6;
// The printable range from ! to ~ has 94 characters, one more than the base. Encoded digits
// therefore run from ! to } in first-in order and from ~ down to the double quote in last-in
// order.
constexpr int BASE = 93;
constexpr char FIRST_CHAR = '!';
constexpr char LAST_CHAR = '~';
constexpr int KEY_TRIES = 100;

// The moment's days count from 31/12/1899, so that the moments of the
// next hundred years fit the five base-93 digits of a sequence (the
// runtime's own day numbers, from 1800, outgrow them in 2020).
long moment_day(long day) { return day - daynum(1899, 12, 31); }

struct encoder_state {
    char last_key[STOCK_KEY_LENGTH + 2] = {};
    bool have_moment = false;
    double last_moment = 0;
    int counter = 0;
};
encoder_state& encoder() {
    static encoder_state s;
    return s;
}

// -1 means not yet decided, 0 the numeric form and 1 the date form.
int& cached_mode() {
    static int mode = -1;
    return mode;
}


// The caller's handle, or the one kept here.
int queue_handle(int handle) {
    if (handle >= 0) return handle;
    static int kept = -1;
    const std::string path = st_table_path("stque.m");
    AOpen(path.c_str(), nullptr, 0, &kept, 0, 1);
    return kept;
}

// Asks for the key alone, without a record. The read also positions the handle, and numeric_next
// relies on that for its neighbour read.
bool layer_exists(int handle, const char* stock_key, const char* sequence) {
    char key[STQUE_KEY_SIZE + 1];
    stque_key(key, stock_key, sequence);
    return dbi_read(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

bool fifo_order() { return st_settings().lifo_fifo != 'L'; }

// Seconds of the day of an "HH:MM:SS" or "HH:MM" text; 0 when blank.
long time_seconds(const char* text) {
    int h = 0, m = 0, s = 0;
    // At least hours and minutes must be readable: 08:30 gives 30600, and a single number gives 0.
    if (!text || std::sscanf(text, "%d:%d:%d", &h, &m, &s) < 2) return 0;
    return h * 3600L + m * 60L + s;
}

const char* numeric_next(int handle, const char* stock_key, char* out) {
    char padded[STOCK_KEY_LENGTH + 1];
    std::snprintf(padded, sizeof padded, "%-22.22s", stock_key ? stock_key : "");
    const bool fifo = fifo_order();
    // Looks for the far end of the range. If that number is taken there is no further one; if not,
    // the position reached lets the next read find the nearest layer. First-in order turns 000041
    // into 000042, last-in order turns 999958 into 999957.
    if (layer_exists(handle, padded, fifo ? "999999" : "000000")) return nullptr;
    char found[STQUE_KEY_SIZE + 1] = {};
    // The neighbour may belong to another stock key, so the first 22 characters must match;
    // otherwise numbering starts at its first value.
    const bool neighbour = dbi_read(handle, fifo ? DBI_PREVIOUS : DBI_NEXT, found, 1, 0, nullptr, 0) >= 0 &&
                           std::strncmp(found, padded, STOCK_KEY_LENGTH) == 0;
    if (!neighbour) {
        std::snprintf(out, STQUE_SEQ_SIZE, "%s", fifo ? "000000" : "999999");
        return out;
    }
    char sequence[SEQ_LENGTH + 1] = {};
    std::memcpy(sequence, found + STOCK_KEY_LENGTH, SEQ_LENGTH);
    const int next = std::atoi(sequence) + (fifo ? 1 : -1);
    std::snprintf(out, STQUE_SEQ_SIZE, "%06d", next);
    return out;
}

const char* date_based_next(int handle, const char* stock_key, const char* receipt_date, const char* receipt_time,
                            char* out) {
    // With DA0526 on, the date and time of the receipt are used; otherwise today and the clock.
    const bool given = using_da0526() != 0;
    const long day = given && receipt_date ? datchk(field_text(receipt_date, 8)) : today();
    long extra_seconds = 0;
    // One try at a sequence: 0 when made, -2 beyond the encoding, LOCKED
    // while every sequence of the clock's second is used (the next second
    // is waited for as a lock is: a clock that stands still gives up after
    // about a minute). A given time moves on to its next second at once.
    const auto encode = [&] {
        for (;;) {
            const long seconds = given ? time_seconds(receipt_time) + extra_seconds : systimn(eff_time());
            const double moment = static_cast<double>(moment_day(day)) * 86400.0 + static_cast<double>(seconds);
            const int made = fifo_seq_encode(out, stock_key, moment, fifo_order() ? 1 : 0);
            if (made != -1) return made;
            if (!given) return LOCKED;
            ++extra_seconds;
        }
    };
    // A sequence already on file costs one try. The next try at the same moment gets the following
    // counter digit, so it differs from the last.
    for (int tries = 0; tries < KEY_TRIES; ++tries) {
        // The wait may change errcode, so the caller's value is put back.
        const int kept = errcode;
        const int made = wait_for_row_lock(encode, row_lock_policy{});
        errcode = kept;
        if (made == -2) {
            fpopmsg("fifoseqdate_error_1");
            return nullptr;
        }
        if (made == LOCKED) break;
        if (!layer_exists(handle, stock_key, out)) return out;
    }
    fpopmsg("fifoseqdate_error_2");
    return nullptr;
}

}  // namespace

void stque_key(char* out, const char* stock_key, const char* sequence) {
    std::snprintf(out, STQUE_KEY_SIZE, "%-22.22s%-6.6s", stock_key ? stock_key : "", sequence ? sequence : "");
}

void stque_date_key(char* out, const char* stock_key, const char* date) {
    const long day = date ? datchk(rtrim(field_text(date, 8))) : 0;
    // The day number is padded to six digits so that text order is date order.
    std::snprintf(out, STQUE_KEY_SIZE, "%-22.22s%06ld", stock_key ? stock_key : "", day);
}

// The sell-by and best-before dates are filled from the expiry date first, because the keys below
// are built from them. Dates and keys already present are kept.
void stque_layer_dates(stque_row& row) {
    const std::string_view expiry = rtrim(field_text(row.expiry_date));
    if (rtrim(field_text(row.sellby_date)).empty()) field_set(row.sellby_date, expiry);
    if (rtrim(field_text(row.bestbefore_date)).empty()) field_set(row.bestbefore_date, expiry);
    char stock_key[STOCK_KEY_LENGTH + 1];
    std::memcpy(stock_key, row.stock_key, STOCK_KEY_LENGTH);
    stock_key[STOCK_KEY_LENGTH] = 0;
    struct date_key {
        char* key;
        size_t width;
        const char* date;
    };
    const date_key keys[] = {{row.expiry_key, sizeof row.expiry_key, row.expiry_date},
                             {row.sellby_key, sizeof row.sellby_key, row.sellby_date},
                             {row.bestbefore_key, sizeof row.bestbefore_key, row.bestbefore_date}};
    for (const date_key& k : keys) {
        if (!rtrim(field_text(k.key, k.width)).empty()) continue;
        char text[STQUE_KEY_SIZE];
        char date[9];
        std::snprintf(date, sizeof date, "%.*s", 8, k.date);
        stque_date_key(text, stock_key, date);
        field_set(k.key, k.width, text);
    }
}

// Returns 0 when made, -1 when the 93 counters of a moment are used up and -2 when the moment
// needs more than five digits. Moment 100 is 1 * 93 + 7, so first-in order gives three !, a double
// quote, an opening bracket and the counter !. Last-in order counts down from ~, so later moments
// sort earlier.
int fifo_seq_encode(char* out, const char* key, double moment, int fifo) {
    encoder_state& s = encoder();
    const char* k = key ? key : "";
    // Another stock key starts its counter afresh. Going back to an earlier key within the same
    // moment can repeat a sequence, which date_based_next catches by looking on file.
    if (std::strncmp(k, s.last_key, STOCK_KEY_LENGTH + 1) != 0) {
        std::snprintf(s.last_key, sizeof s.last_key, "%.23s", k);
        s.have_moment = false;
    }
    if (s.have_moment && moment == s.last_moment) {
        if ((s.counter + 1) % BASE == 0) return -1;
        ++s.counter;
    } else {
        s.counter = 0;
        s.last_moment = moment;
        s.have_moment = true;
    }
    const auto digit_char = [fifo](int digit) {
        return static_cast<char>(fifo ? FIRST_CHAR + digit : LAST_CHAR - digit);
    };
    char digits[SEQ_LENGTH];
    int count = 0;
    double rest = moment;
    while (rest > 0) {
        if (count == SEQ_LENGTH - 1) return -2;
        const int digit = static_cast<int>(std::fmod(rest, BASE));
        digits[count++] = digit_char(digit);
        rest = std::floor(rest / BASE);
    }
    int at = 0;
    for (; at < SEQ_LENGTH - 1 - count; ++at) out[at] = fifo ? FIRST_CHAR : LAST_CHAR;
    for (int i = count - 1; i >= 0; --i) out[at++] = digits[i];
    out[at++] = digit_char(s.counter % BASE);
    out[at] = 0;
    return 0;
}

int fifo_seqdate_mode() {
    int& mode = cached_mode();
    if (mode >= 0) return mode;
    const std::string path = st_table_path("stque.m");
    dbi_handle queue;
    AOpen(path.c_str(), nullptr, 0, queue.out(), 0, 0);
    const int handle = queue.get();
    int read = 0;
    bool date_based = false;
    if (handle >= 0) {
        char key[STQUE_KEY_SIZE + 1] = {};
        // At most five keys are read, and one non-digit in a sequence settles the date form. With
        // no keys read, using_master_db decides.
        for (int mode_read = DBI_FIRST; read < 5; mode_read = DBI_NEXT) {
            if (dbi_read(handle, mode_read, key, 1, 0, nullptr, 0) < 0) break;
            ++read;
            for (int i = STOCK_KEY_LENGTH; i < STOCK_KEY_LENGTH + SEQ_LENGTH; ++i)
                if (!std::isdigit(static_cast<unsigned char>(key[i]))) date_based = true;
            if (date_based) break;
        }
        queue.reset();
    }
    if (read == 0 && using_master_db()) date_based = true;
    mode = date_based ? 1 : 0;
    return mode;
}

void fifo_seqdate_reset() { cached_mode() = -1; }

const char* fifo_seqdate_next(int handle, const char* stock_key, const char* receipt_date,
                              const char* receipt_time) {
    // The result points into this buffer, so the next call overwrites it.
    static char sequence[STQUE_SEQ_SIZE];
    const int h = queue_handle(handle);
    if (h < 0) return nullptr;
    char padded[STOCK_KEY_LENGTH + 1];
    std::snprintf(padded, sizeof padded, "%-22.22s", stock_key ? stock_key : "");
    if (fifo_seqdate_mode())
        return date_based_next(h, padded, receipt_date, receipt_time, sequence);
    return numeric_next(h, padded, sequence);
}

const char* fifo_seq_next_key(int handle, const char* stock_key, char* sequence) {
    // In the numeric form the sequence passed in is ignored and replaced. In the date form it is
    // the starting point and is stepped until no layer has it.
    if (!fifo_seqdate_mode()) {
        const char* next = fifo_seqdate_next(handle, stock_key, nullptr, nullptr);
        if (!next) return nullptr;
        std::snprintf(sequence, STQUE_SEQ_SIZE, "%s", next);
        return sequence;
    }
    const int h = queue_handle(handle);
    if (h < 0) return nullptr;
    while (layer_exists(h, stock_key, sequence))
        if (fifo_seq_step(sequence, fifo_order() ? 1 : 0) != 0) return nullptr;
    return sequence;
}

// Counts like an odometer from the last character: in first-in order a ~ goes back to ! and
// carries to its left. -2 means that all six characters wrapped round.
int fifo_seq_step(char* sequence, int fifo) {
    for (int i = SEQ_LENGTH - 1; i >= 0; --i) {
        if (fifo) {
            if (sequence[i] < LAST_CHAR) {
                ++sequence[i];
                return 0;
            }
            sequence[i] = FIRST_CHAR;
        } else {
            if (sequence[i] > FIRST_CHAR) {
                --sequence[i];
                return 0;
            }
            sequence[i] = LAST_CHAR;
        }
    }
    return -2;
}
