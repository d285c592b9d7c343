/*
 * Turns structure strings into segment lengths and uses those lengths to measure nominal codes,
 * strip or insert hyphens and cut codes into fields. Both forms of code_split_struct run through
 * split_by and differ in where the next length comes from. The walk of codestr_next_segment, the
 * segments parsed by cc_code_valid and the buffers of nl_code_element outlive a call. So a walk
 * has to be started before it is continued, and cc_code_valid has to run before cc_browse_segments
 * tells anything.
 */
#include "common/ledgers/nominal_codes/code_structure.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/nominal_validation.h"

namespace {

constexpr size_t kStructureMax = 31;
constexpr size_t kSplitMax = 49;  // longest hyphenated result of code_split_struct
constexpr int kCostCentreFile = 246;
constexpr int kElementBuffers = 8;
constexpr size_t kElementSize = 17;

// The walk of codestr_next_segment.
std::string walk_text;
size_t walk_at = 0;

// Zero until cc_code_valid parses a structure into it; callers of cc_browse_segments hold this
// very array, so a later parse changes what they see.
int cost_segments[NL_SEGMENTS] = {};

// Copies text into out (size bytes), cut to fit.
void put_text(char* out, size_t size, std::string_view text) {
    if (!out || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// text blank-padded (or cut) to width, into out (width + 1 bytes).
void put_padded(char* out, size_t width, std::string_view text) {
    char format[16];
    // The doubled percent signs come out single, so a width of 16 builds %-16.16s: the minus pads
    // on the right, the precision cuts.
    std::snprintf(format, sizeof format, "%%-%zu.%zus", width, width);
    std::snprintf(out, width + 1, format, std::string(text).c_str());
}

// The hyphenation shared by both forms of code_split_struct: segments of
// code taken by the lengths given one by one by next().
template <class Next>
int split_by(char* out, size_t out_size, char* code, Next next) {
    code_strip_hyphens(code);
    const std::string compact(rtrim(code));
    std::string result;
    size_t at = 0;
    // A length of 0 ends the split even when more lengths follow it. ABCD12 by 4-3-2 gives the
    // pieces ABCD and 12, while at goes 0, 4, 7 and so passes the six characters.
    for (int length = next(); length > 0 && at < compact.size(); length = next()) {
        result += compact.substr(at, static_cast<size_t>(length));
        result += '-';
        at += static_cast<size_t>(length);
    }
    if (!result.empty()) result.pop_back();
    result = std::string(rtrim(result));
    if (result.size() > kSplitMax) result.resize(kSplitMax);
    put_text(out, out_size, result);
    // Overshooting the end counts as used up. ABCD123XY45 by 4-3-2 stops at 9 of 11 characters:
    // the answer is 1, and 45 is not in out.
    return at < compact.size() ? 1 : 0;
}

}  // namespace

int codestr_parse(const char* structure, int* lengths) {
    for (int i = 0; i < NL_SEGMENTS; ++i) lengths[i] = 0;
    const std::string text(structure ? structure : "", 0,
                           structure ? std::min(std::strlen(structure), kStructureMax) : 0);
    int stored = 0;
    int last = 0;
    size_t start = 0;
    // start may equal the size: an empty text still stores one 0, and the trailing hyphen of "4-"
    // stores a second length of 0, which is then the answer.
    while (stored < NL_SEGMENTS && start <= text.size()) {
        const size_t hyphen = text.find('-', start);
        const std::string run = text.substr(start, hyphen == std::string::npos ? std::string::npos : hyphen - start);
        last = lengths[stored++] = std::atoi(run.c_str());
        if (hyphen == std::string::npos) break;
        start = hyphen + 1;
    }
    return last;
}

int codeseg_length(const int* lengths, int count) {
    int total = 0;
    // {4, 3, 2, 0, 0} adds up to 5 + 4 + 3 = 12; the hyphen counted after the last segment comes
    // off below, giving 11.
    for (int i = 0; i < count && i < NL_SEGMENTS; ++i)
        if (lengths[i] != 0) total += lengths[i] + 1;
    return total > 0 ? total - 1 : 0;
}

int codestr_length(const char* structure) {
    int total = 0;
    int number = 0;
    for (const char* p = structure ? structure : ""; *p && *p != ' '; ++p) {
        // Other characters are passed over without ending the number. Unlike in codeseg_length, a
        // hyphen counts even next to an empty segment: "4-" gives 5.
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            number = number * 10 + (*p - '0');
        } else if (*p == '-') {
            total += number + 1;
            number = 0;
        }
    }
    return total + number;
}

void code_strip_hyphens(char* code) {
    if (!code) return;
    char* to = code;
    for (const char* from = code; *from; ++from)
        if (*from != '-' && *from != ' ') *to++ = *from;
    *to = '\0';
}

int codestr_next_segment(const char* structure, int start) {
    // The structure is copied, so the caller's string may change during the walk; when going on,
    // the argument is not looked at.
    if (start) {
        walk_text = structure ? std::string(structure) : std::string();
        walk_at = 0;
    }
    if (walk_at >= walk_text.size() || trim(std::string_view(walk_text).substr(walk_at)).empty()) {
        walk_at = walk_text.size();
        return 0;
    }
    const size_t hyphen = walk_text.find('-', walk_at);
    const std::string run = walk_text.substr(walk_at, hyphen == std::string::npos ? std::string::npos : hyphen - walk_at);
    walk_at = hyphen == std::string::npos ? walk_text.size() : hyphen + 1;
    return std::atoi(run.c_str());
}

void code_insert_hyphens(const int* lengths, char* out, size_t out_size, const char* code) {
    std::string result;
    int segment = 0;
    int left = lengths && lengths[0] > 0 ? lengths[0] : -1;
    for (const char* p = code ? code : ""; *p; ++p) {
        // The hyphen waits for the next character, so a code that ends exactly with a segment gets
        // none at its end.
        if (left == 0) {
            ++segment;
            left = segment < NL_SEGMENTS && lengths[segment] > 0 ? lengths[segment] : -1;
            if (left > 0) result += '-';
        }
        result += *p;
        if (left > 0) --left;
    }
    put_text(out, out_size, result);
}

int code_split_struct(char* out, size_t out_size, char* code, const char* structure) {
    // The first length asked for restarts the process-wide walk, which ends one a caller had under
    // way.
    bool first = true;
    return split_by(out, out_size, code, [&] {
        const int length = codestr_next_segment(structure, first ? 1 : 0);
        first = false;
        return length;
    });
}

int code_split_struct(char* out, size_t out_size, char* code, const int* lengths) {
    int i = 0;
    return split_by(out, out_size, code, [&] { return i < NL_SEGMENTS && lengths ? lengths[i++] : 0; });
}

int cc_code_valid(char* code, size_t size) {
    // Parsed before the check, so the browse segments change even when the code is then refused.
    codestr_parse(syskey_get("NLCCSTR", "01"), cost_segments);
    if (code_check_struct(code, size, cost_segments) != 0) return 0;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", code);
    nlcost_row row{};
    return FileRead(kCostCentreFile, 1, 'D', 1, key, 0, &row, 0) ? 1 : 0;
}

const int* cc_browse_segments() { return cost_segments; }

void nl_code_elements(const char* code, char* out_code, char* e2, char* e3, char* e4, char* e5) {
    put_padded(out_code, NL_CODE_MAX, code ? code : "");
    std::string previous = out_code;
    // Each element is cut from the one before, so the padding of out_code travels along: AB-CD
    // gives e2 as CD and 11 blanks. After an element without a hyphen the rest are single blanks.
    for (char* out : {e2, e3, e4, e5}) {
        const size_t hyphen = previous.find('-');
        std::string part = hyphen == std::string::npos ? std::string() : previous.substr(hyphen + 1);
        put_text(out, kElementSize, part.empty() ? " " : part);
        previous = out;
    }
}

const char* nl_code_element(const char* code, int n) {
    static std::array<std::array<char, kElementSize>, kElementBuffers> buffers{};
    static int next = 0;
    char* out = buffers[static_cast<size_t>(next)].data();
    next = (next + 1) % kElementBuffers;
    out[0] = '\0';
    const std::string text(code ? code : "");
    size_t from = 0;
    for (int i = 1; i < n; ++i) {
        const size_t hyphen = text.find('-', from);
        if (hyphen == std::string::npos) return out;
        from = hyphen + 1;
    }
    if (n < 1) return out;
    const size_t to = text.find('-', from);
    put_text(out, kElementSize, text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    return out;
}

void nl_code_fields(const char* code, char* f16, char* f14, char* f12, char* f10, char* f8) {
    const int* lengths = nl_browse_segments();
    const std::string text(code ? code : "");
    char* outs[NL_SEGMENTS] = {f16, f14, f12, f10, f8};
    const size_t widths[NL_SEGMENTS] = {16, 14, 12, 10, 8};
    size_t at = 0;
    for (int i = 0; i < NL_SEGMENTS; ++i) {
        const int length = lengths[i];
        // A later segment of length 0 leaves at where it is, since no hyphen stands for it; the
        // first segment goes through the code below whatever its length.
        if (length <= 0 && i > 0) {
            put_padded(outs[i], widths[i], "");
            continue;
        }
        // substr throws for a start beyond the end, and at gets there: AB-123 with lengths 2 and 3
        // leaves it at 7, past the six characters.
        const std::string part = at < text.size() ? text.substr(at, static_cast<size_t>(std::max(length, 0))) : "";
        put_padded(outs[i], widths[i], part);
        at += static_cast<size_t>(std::max(length, 0)) + 1;
    }
}

void nlmst_code_text(const char* record, char* text) {
    static constexpr int order[] = {1, 2, 3, 4, 9, 5, 6, 7, 8};
    for (int i = 0; i < 9; ++i) {
        // Field k starts at byte 2 * (k - 1), so the ninth field, which is put fifth, comes from
        // byte 16.
        const char c = record[2 * (order[i] - 1)];
        text[i] = c ? c : ' ';
    }
    text[9] = '\0';
}
