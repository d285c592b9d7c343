// Amounts in words: the word list of a language, the recursive word
// generator and the flow of the words into the print lines.
#include "records/lists/amounts_in_words.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/language_texts.h"
#include "records/services/using.h"

namespace {

// A decomposition deeper than this comes only from word rules that never
// shrink the value: the table is faulty and the amount is not written.
constexpr int LANG_MAX_DEPTH = 40;

// One rule of the word list. The first operators and operands test the count of a multiplier word,
// the second ones test the remainder and decide on the joining word. The two offsets shift the
// divisor and the remainder; words_for shows how.
struct lang_word {
    long long number = 0;
    bool multiplier = false;
    char first_op1 = ' ', first_op2 = ' ';
    long long first_operand1 = 0, first_operand2 = 0, divisor_offset = 0;
    std::string word;
    char second_op1 = ' ', second_op2 = ' ';
    long long second_operand1 = 0, second_operand2 = 0, remainder_offset = 0;
    std::string joining;
};

// Kept for the whole run, so that amounts in the same language do not read the word table again.
struct lang_state {
    bool have_words = false;
    std::string loaded;  // language of the word list
    std::vector<lang_word> words;  // ascending by number
    // Indexed by fixed_slot and filled in the order in which the table delivers its fixed rows.
    std::array<std::string, 5> fixed;
    std::string current;  // language of the last lang_load
    // Survives lang_forget, so forgetting the words does not bring the same pop-up back.
    std::string popped;   // language of the last empty-table pop-up
    // Set while unit_words spells the decimals, which keeps words_for from calling unit_words
    // again without end.
    bool spelling_decimals = false;
};

lang_state& state() {
    static lang_state s;
    return s;
}

// Enumerates the fixed words' slots.
enum fixed_slot { SUB_PLURAL = 0, SUB_SINGLE = 1, SEPARATOR = 2, UNIT_PLURAL = 3, UNIT_SINGLE = 4 };

// The work of one lang_load: lines, their widths and the flow position.
struct spell_run {
    // Holds the caller's lines by reference, so they must outlive the run.
    explicit spell_run(lang_lines& l) : lines(l) {}
    lang_lines& lines;
    // A line without a form field keeps width 0, and no word is placed on it.
    std::array<int, LANG_LINES> widths{};
    int last_line = 0;  // 1-based number of the last line
    int current = 0;    // 0-based index of the current line
    // Once set, emit and words_for do nothing more, so the stars in the lines are not overwritten.
    bool failed = false;
    std::string decimals;  // the decimal part, starting with the separator
    char separator = '.';
};

// A field that fills its whole width has no terminator, hence the bound.
std::string field_text(const char* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n]) ++n;
    return std::string(field, n);
}

long long field_number(const char* field, size_t width) {
    const std::string text = field_text(field, width);
    // A field that starts with a blank counts as 0 whatever follows it.
    if (text.empty() || text[0] == ' ') return 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

char field_op(const char* field) { return field[0] ? field[0] : ' '; }

// Right-trimmed, with a '.' at either end standing for a blank.
std::string word_text(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    // Done after the trimming, so a table can ask for an outer blank that would otherwise be lost:
    // "hundred." becomes "hundred ", and a lone "." becomes one blank.
    if (!text.empty() && text.front() == '.') text.front() = ' ';
    if (!text.empty() && text.back() == '.') text.back() = ' ';
    return text;
}

// The first test is needed because strchr also finds the terminator, which would make a row with
// an empty number a fixed word.
bool is_fixed_word(const lang_word_row& row) { return row.number[0] && std::strchr("WwDdSs", row.number[0]); }

lang_word word_of(const lang_word_row& row) {
    lang_word w;
    w.number = field_number(row.number, sizeof row.number);
    w.multiplier = row.type[0] == 'Y';
    w.first_op1 = field_op(row.first_op1);
    w.first_op2 = field_op(row.first_op2);
    w.first_operand1 = field_number(row.first_operand1, sizeof row.first_operand1);
    w.first_operand2 = field_number(row.first_operand2, sizeof row.first_operand2);
    w.divisor_offset = field_number(row.divisor_offset, sizeof row.divisor_offset);
    w.word = word_text(field_text(row.word, sizeof row.word));
    w.second_op1 = field_op(row.second_op1);
    w.second_op2 = field_op(row.second_op2);
    w.second_operand1 = field_number(row.second_operand1, sizeof row.second_operand1);
    w.second_operand2 = field_number(row.second_operand2, sizeof row.second_operand2);
    w.remainder_offset = field_number(row.remainder_offset, sizeof row.remainder_offset);
    w.joining = word_text(field_text(row.joining, sizeof row.joining));
    return w;
}

// Fills the full line size, not the width on the form.
void fill_stars(lang_lines& lines, int count) {
    for (int i = 0; i < count && i < LANG_LINES; ++i) {
        std::memset(lines[i].data(), '*', LANG_LINE_SIZE - 1);
        lines[i][LANG_LINE_SIZE - 1] = '\0';
    }
}

// Both operators of a part hold (blank ones are no condition); `any` tells
// whether at least one was given.
bool part_holds(char op1, long long operand1, char op2, long long operand2, long long value, bool* any) {
    bool given = false;
    bool holds = true;
    if (op1 != ' ') {
        given = true;
        holds = holds && lang_compare(op1, value, operand1);
    }
    if (op2 != ' ') {
        given = true;
        holds = holds && lang_compare(op2, value, operand2);
    }
    // With no operator given the result is true and any is false, so a caller that wants a real
    // condition must look at both.
    if (any) *any = given;
    return holds;
}

// The word whose number equals the value, else the greatest below it;
// null for a value below every word.
const lang_word* find_word(long long value) {
    const std::vector<lang_word>& words = state().words;
    if (words.empty()) aborterr(fmsg("no_records_in_lang"));
    // Needs the ascending order made by lang_read_words. With words 20 and 30, the value 25 stops
    // at 30 and steps back to 20, while 30 stops behind 30 and gives 30 itself.
    auto it = std::upper_bound(words.begin(), words.end(), value,
                               [](long long v, const lang_word& w) { return v < w.number; });
    if (it == words.begin()) return nullptr;
    return &*(it - 1);
}

void emit(spell_run& run, const std::string& word) {
    if (run.failed || word.empty()) return;
    if (!lang_emit_word(word, run.last_line, run.widths, run.lines, run.current)) run.failed = true;
}

// Declared ahead because unit_words and words_for call each other.
void words_for(spell_run& run, const lang_word* w, long long value, int level, int depth);

// Writes what follows the whole amount: the unit word, the decimals as words or digits, and the
// sub-unit word. Singular forms are taken for exactly 1, so 0 gets the plural.
void unit_words(spell_run& run, long long value) {
    lang_state& s = state();
    emit(run, s.fixed[value == 1 ? UNIT_SINGLE : UNIT_PLURAL]);
    // Skips the separator; the digits are read as they stand, so ".01" gives 1 and ".00" gives 0.
    const std::string digits = run.decimals.size() > 1 ? run.decimals.substr(1) : std::string();
    const long long decimal_value = std::strtoll(digits.c_str(), nullptr, 10);
    if (syskey_yes("CHEQDPTEXT", "00")) {
        s.spelling_decimals = true;
        words_for(run, find_word(decimal_value), decimal_value, 1, 0);
        s.spelling_decimals = false;
    } else {
        std::string d = run.decimals;
        // The separator becomes a blank, so ".50" is written as " 50" and stands apart from the
        // word before it.
        if (!d.empty() && d[0] == run.separator) d[0] = ' ';
        if (using_cheque_layout() != 0) {
            const std::string language = s.current.empty() ? "LOC" : s.current;
            const std::string key = "separator_" + language;
            // A text that starts with '%', as the default does, means no separator words. With the
            // text " and", the decimals " 50" become " and 50".
            std::string text = msg_exists(key) ? fmsg(key) : std::string("%");
            if (text.size() > 10) text.resize(10);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (text.empty() || text[0] != '%') d = text + d;
        }
        emit(run, d);
    }
    emit(run, s.fixed[decimal_value == 1 ? SUB_SINGLE : SUB_PLURAL]);
}

// Splits the value by the word's rule and calls itself for the parts. Level 1 is the outermost
// call, which adds the unit words; nested parts use level 2. A null word, from a value below every
// word of the list, writes nothing, not even units, so spelling zero takes a word with number 0.
void words_for(spell_run& run, const lang_word* w, long long value, int level, int depth) {
    if (!w || run.failed) return;
    if (depth > LANG_MAX_DEPTH) {
        printlog("Language word table does not decompose the amount");
        fill_stars(run.lines, LANG_LINES);
        run.failed = true;
        return;
    }
    long long v = value;
    const long long n = w->number;
    // The divisor must be positive; otherwise the word is treated as a plain one, which also rules
    // out a division by zero.
    if (w->multiplier && n - w->divisor_offset > 0) {
        // The offset lets a word start above its own divisor: number 2000 with offset 1000 divides
        // by 1000, so 3500 gives a count of 3 and a remainder of 500.
        const long long divisor = n - w->divisor_offset;
        const long long count = v / divisor;
        bool any = false;
        const bool k1 = part_holds(w->first_op1, w->first_operand1, w->first_op2, w->first_operand2, count, &any);
        // Adds the word's number back to the remainder, so that the subtraction below serves
        // multiplier and plain words alike. For 345 and the word 100, v becomes 145 and the rest
        // 45.
        v = v - divisor * count + n;
        // Conditions that hold suppress the count: with "= 1" on the word 100, the value 100 is
        // written without a "one" before it, while 200 still gets its "two".
        if (!any || !k1) words_for(run, find_word(count), count, 2, depth + 1);
    }
    emit(run, w->word);
    // The offset makes the rest count from a lower base: a plain word 70 with offset 10 turns 75
    // into a rest of 15, and 70 itself into a rest of 10.
    const long long rest = v + w->remainder_offset - n;
    bool any = false;
    // Unlike the count, the joining word needs a condition: without any operator it is left out.
    if (part_holds(w->second_op1, w->second_operand1, w->second_op2, w->second_operand2, rest, &any) && any)
        emit(run, w->joining);
    if (rest != 0) words_for(run, find_word(rest), rest, 2, depth + 1);
    if (level == 1 && !state().spelling_decimals) unit_words(run, v);
}

std::string table_path(std::string_view language) {
    // Only four characters of the language enter the file name, so longer codes with the same
    // start share a table.
    std::string code(language.substr(0, 4));
    std::string master = _mdpath;
    if (!master.empty() && master.back() != '/') master += '/';
    return master + code + "lang.m";
}

// Widths of the fields "line<i>" of the form from line first on; the last
// line found, 0 when none.
int line_widths(std::string_view form, int first, std::array<int, LANG_LINES>& widths) {
    int last = 0;
    for (int i = std::max(first, 1); i <= LANG_LINES; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%4.4s%d", "line", i);
        field_info info;
        if (fieldenq(form, name, &info) == 1) {
            // Keeps one byte of the line for the terminator.
            widths[i - 1] = std::min(info.width, LANG_LINE_SIZE - 1);
            last = i;
        }
    }
    return last;
}

// Trims the caller's amount in place and may overwrite its decimal mark. With the default
// separator, " 120,50 " becomes "120.50", giving the value 120 and the decimals ".50".
void spell_amount(spell_run& run, char* amount, int first_line) {
    lang_state& s = state();
    const std::string& sep = s.fixed[SEPARATOR];
    const size_t at = sep.find_first_not_of(' ');
    // A table separator of "." has been turned into a blank by word_text, so it arrives here as
    // blank and gets '.' again.
    run.separator = at == std::string::npos ? '.' : sep[at];
    run.current = using_legal_paper_india() ? std::max(first_line - 1, 0) : 0;
    // The amount text, trimmed on both sides in place.
    size_t len = std::strlen(amount);
    while (len && amount[len - 1] == ' ') amount[--len] = '\0';
    size_t lead = 0;
    while (amount[lead] == ' ') ++lead;
    // The extra byte moves the terminator along. An amount of blanks alone is already empty here,
    // so nothing is skipped.
    std::memmove(amount, amount + lead, len - lead + 1);
    // The sign is dropped: -12 is spelled like 12.
    long long value = std::llabs(std::strtoll(amount, nullptr, 10));
    char* mark = amount + std::strspn(amount, "-0123456789");
    if (*mark) {
        *mark = run.separator;
        // At most ten characters are kept, the separator included.
        run.decimals.assign(mark, std::min<size_t>(std::strlen(mark), 10));
    } else {
        // A whole amount is written as one with no sub-units.
        run.decimals = std::string(1, run.separator) + "00";
    }
    words_for(run, find_word(value), value, 1, 0);
}

// The code becomes part of a file name, so a '/', a '.' or a blank in it is refused, as is an
// empty code.
bool plain_code(std::string_view code) {
    if (code.empty()) return false;
    for (char c : code)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

bool lang_compare(char op, long long value, long long operand) {
    switch (op) {
    case '<': return value < operand;
    case '=': return value == operand;
    case '>': return value > operand;
    case 'X':
    case 'x': return value != operand;
    // An unknown operator never holds. On a count this means that the count is still written; on a
    // remainder, that the joining word is not.
    default: return false;
    }
}

// Makes the next lang_load read the table again; the current language and the pop-up memory stay.
void lang_forget() {
    lang_state& s = state();
    s.have_words = false;
    s.loaded.clear();
    s.words.clear();
    for (std::string& f : s.fixed) f.clear();
}

void lang_read_words(std::string_view language) {
    // Old words go first, so that two languages cannot mix in one list.
    lang_forget();
    lang_state& s = state();
    const std::string path = table_path(language);
    dbi_handle words;
    if (!plain_code(language.substr(0, 4)) || AOpen(path.c_str(), nullptr, 0, words.out(), 0, 0) < 0)
        aborterr(fmsg("no_file", path));
    const int handle = words.get();
    lang_word_row row;
    char key[16] = "";
    int fixed = 0;
    for (int mode = DBI_FIRST; ARead(handle, mode, key, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT) {
        if (is_fixed_word(row)) {
            // The text is kept raw here and trimmed after the loop. Fixed rows beyond the fifth
            // are ignored.
            if (fixed < 5) s.fixed[fixed++] = field_text(row.word, sizeof row.word);
            continue;
        }
        s.words.push_back(word_of(row));
    }
    // Keeps the status of the read that ended the loop, which closing the table could replace.
    const int status = errcode;
    words.reset();
    errcode = status;
    // find_word searches by halves, so the list must be in numeric order whatever order the table
    // delivers.
    std::sort(s.words.begin(), s.words.end(),
              [](const lang_word& a, const lang_word& b) { return a.number < b.number; });
    for (std::string& f : s.fixed) f = word_text(f);
    s.loaded = std::string(language);
    s.have_words = true;
}

// Places a whole word, never split, on the current line or on a later one that is wide enough. The
// current line only moves forward, so room left on an earlier line is not used again.
bool lang_emit_word(std::string_view word, int last_line, const std::array<int, LANG_LINES>& widths,
                    lang_lines& lines, int& current) {
    const int last = std::min(last_line, LANG_LINES) - 1;
    const int wlen = static_cast<int>(word.size());
    bool placed = false;
    if (current >= 0 && current <= last) {
        char* line = lines[current].data();
        int len = static_cast<int>(std::strlen(line));
        const int room = widths[current] - len;
        if (room >= wlen) {
            // A blank ending the line and one starting the word would make two, so the line's own
            // is dropped.
            if (len && line[len - 1] == ' ' && !word.empty() && word[0] == ' ') line[--len] = '\0';
            std::memcpy(line + len, word.data(), word.size());
            line[len + wlen] = '\0';
            placed = true;
        } else if (wlen && word.back() == ' ' && room >= wlen - 1) {
            // As above, a blank at the join is written once.
            if (len && line[len - 1] == ' ' && word[0] == ' ') line[--len] = '\0';
            std::memcpy(line + len, word.data(), word.size() - 1);
            line[len + wlen - 1] = '\0';
            // The line is now full without the word's closing blank, so the next word starts on
            // the following line. With room for 4, "five " is written as "five".
            if (current < last) ++current;
            placed = true;
        }
    }
    for (int k = current + 1; !placed && k <= last; ++k) {
        // Narrower lines are passed over and stay empty.
        if (widths[k] < wlen) continue;
        std::memcpy(lines[k].data(), word.data(), word.size());
        lines[k][wlen] = '\0';
        current = k;
        placed = true;
    }
    if (!placed) {
        printlog("Text will not fit in field");
        char text[512];
        std::string dump;
        std::snprintf(text, sizeof text, "aword:    %-50s\t\t\t\t\t\t\nendlimit: %-10d\t\t\t\t\t\t\ncurr:     %-10d\n",
                      std::string(word).c_str(), last_line, current);
        dump += text;
        for (int i = 0; i <= last; ++i) {
            std::snprintf(text, sizeof text, "limits:   %-10d\t\t\t\t\t              \ntext:     %-70s\n\n\n", widths[i],
                          lines[i].data());
            dump += text;
        }
        sysopen();
        runlog_append(dump);
        sysclose();
        // Stars replace the words already written too, so a partly written amount is not left on
        // the lines.
        fill_stars(lines, last + 1);
        return false;
    }
    char* line = lines[current].data();
    // A line does not begin with the blank that parted its first word from the one before; moving
    // strlen bytes takes the terminator along.
    if (line[0] == ' ') std::memmove(line, line + 1, std::strlen(line));
    return true;
}

void lang_load(lang_lines& lines, std::string_view language, char* amount, std::string_view form, int first_line) {
    // lang_emit_word measures a line by its terminator, so lines must start out empty.
    for (lang_line& l : lines) l.fill('\0');
    lang_state& s = state();
    std::string_view code = language;
    while (!code.empty() && (code.back() == ' ' || code.back() == '\0')) code.remove_suffix(1);
    const std::string lang = code.empty() ? std::string("LOC") : std::string(code);
    // Set before the table is opened, since unit_words later builds its message key from it.
    s.current = lang;
    const std::string path = table_path(lang);
    dbi_handle words;
    // A missing table gives stars and a log line here, whereas lang_read_words ends the program on
    // it.
    if (!plain_code(std::string_view(lang).substr(0, 4)) || AOpen(path.c_str(), nullptr, 0, words.out(), 0, 0) < 0) {
        printlog("Missing language file:  " + path);
        fill_stars(lines, LANG_LINES);
        return;
    }
    const int handle = words.get();
    lang_word_row row;
    char key[16] = "";
    if (ARead(handle, DBI_FIRST, key, 1, 0, &row, sizeof row) < 0) {
        printlog("Empty language file:  " + path);
        fill_stars(lines, LANG_LINES);
        // Repeated amounts in one language pop up once; the message returns after another
        // language's empty table has been reported.
        if (s.popped != lang) {
            fpopmsg("empty_language_file", path, lang);
            s.popped = lang;
        }
        return;
    }
    spell_run run(lines);
    const int first = using_legal_paper_india() ? first_line : 1;
    run.last_line = line_widths(form, first, run.widths);
    // A form without line fields leaves the lines empty and is not reported.
    if (run.last_line == 0) return;
    // Read again only after lang_forget or a change of language.
    if (!s.have_words || s.loaded != lang) lang_read_words(lang);
    words.reset();
    spell_amount(run, amount, first_line);
}
