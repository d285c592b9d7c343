#include "records/tables/generic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"

namespace {

constexpr size_t CAPTION_NAME_MAX = 18;
constexpr int LABEL_MAX = 78;
constexpr int POOL_SLOTS = 20;

// A pool of buffers used in turn, so that a returned text stays valid
// until POOL_SLOTS further texts have been made.
template <size_t Width>
struct text_pool {
    std::array<std::array<char, Width>, POOL_SLOTS> slots{};
    int counter = -1;
    char* next() {
        counter = (counter + 1) % POOL_SLOTS;
        slots[counter].fill('\0');
        return slots[counter].data();
    }
};
text_pool<LABEL_MAX + 1> labels;
text_pool<CAPTION_NAME_MAX + 3> label_names;

std::string_view cut(const char* text, size_t width) {
    std::string_view s = text ? text : "";
    return s.substr(0, std::min(s.size(), width));
}

bool empty_text(const char* s) { return !s || *s == '\0'; }

// The label of the key that closes a pop-up (Enter).
constexpr int KEY_LABEL_CONTINUE = 31;

}  // namespace

// ---------------------------------------------------------------- captions

std::string col_caption(const char* column) {
    return fmsg("c_" + std::string(cut(column, CAPTION_NAME_MAX)));
}

int is_plain_name(const char* name) { return (name && std::strncmp(name, "%%", 2) == 0) ? 0 : 1; }

const char* field_label_name(const char* column) {
    char* slot = label_names.next();
    std::snprintf(slot, CAPTION_NAME_MAX + 3, "%.*s_:", static_cast<int>(CAPTION_NAME_MAX), column ? column : "");
    return slot;
}

std::string caption_label(std::string_view caption, int width) {
    std::string label(caption.substr(0, std::min<size_t>(caption.size(), LABEL_MAX)));
    const int length = static_cast<int>(label.size());
    if (length + 2 <= width && length + 2 <= LABEL_MAX) {
        label.resize(static_cast<size_t>(std::min(width, LABEL_MAX)) - 1, ' ');
        label += ':';
    }
    return label;
}

const char* field_label_text(const char* form, const char* column) {
    const int saved = errcode;
    char* slot = labels.next();
    field_info info;
    if (fieldenq(form ? form : "", field_label_name(column), &info) == 1) {
        const std::string label = caption_label(col_caption(column), info.width);
        std::memcpy(slot, label.data(), label.size());
    }
    errcode = saved;
    return slot;
}

void field_label_put(const char* form, const char* column) {
    const char* text = field_label_text(form, column);
    putarray(form ? form : "", field_label_name(column), 0, text);
}

void field_label_show(int field_number, const char* column) {
    const char* text = field_label_text(_useform, column);
    AccessScreen(6, field_number, field_label_name(column), 0, field_ref(text));
}

// ---------------------------------------------------------------- field checks

void field_error(const char* key, const char* caption_column, const char* field, int* refocus, int flags) {
    if (!(flags & CHK_SILENT)) {
        if (flags & CHK_CAPTION_TITLE) {
            poplist({std::string(caption_column ? caption_column : ""),
                     fmsg("press_label", getlabel(KEY_LABEL_CONTINUE))});
        } else {
            std::string message(cut(key, CAPTION_NAME_MAX));
            if (!empty_text(caption_column)) fpopmsg(message + "_p", col_caption(caption_column));
            else fpopmsg(message + "_n");
        }
    }
    if (refocus) *refocus = getfieldno(!empty_text(field) ? field : (caption_column ? caption_column : ""));
}

int chk_yes_no(char* answer, const char* caption_column, const char* field, int* refocus, int flags) {
    if (empty_text(answer)) {
        if (flags & CHK_BLANK_OK) return 1;
    } else if (std::strpbrk(answer, "YyNn")) {
        s_upcase(answer);
        return 1;
    }
    field_error("invalid_yes", caption_column, field, refocus, flags);
    return 0;
}

int chk_date(long date, const char* caption_column, const char* field, int* refocus, int flags) {
    if (date > 0 || (date == 0 && (flags & CHK_BLANK_OK))) return 1;
    field_error("invalid_date", caption_column, field, refocus, flags);
    return 0;
}

int chk_range(const char* from, const char* to, const char* caption_column, const char* field, int* refocus,
              int flags) {
    if (empty_text(to) || _scomp(from ? from : "", to) <= 0) return 1;
    field_error("invalid_range", caption_column, field, refocus, flags);
    return 0;
}

int chk_date_range(long from, long to, const char* caption_column, const char* field, int* refocus, int flags) {
    if (to == 0 || to >= from) return 1;
    field_error("invalid_date_range", caption_column, field, refocus, flags);
    return 0;
}

int chk_str_range(const char* from, const char* to, const char* value) {
    const char* v = value ? value : "";
    if (_scomp(v, from ? from : "") < 0) return 0;
    return (empty_text(to) || _scomp(v, to) <= 0) ? 1 : 0;
}

int chk_int_range(long low, long high, long value) {
    return (low <= value && (high == 0 || value <= high)) ? 1 : 0;
}

// ---------------------------------------------------------------- memory and packing

void* xalloc(long count, size_t size, const char* caller) {
    void* block = nullptr;
    if (count <= 0) {
        block = std::malloc(size ? size : 1);
    } else if (size == 0 || static_cast<size_t>(count) <= std::numeric_limits<size_t>::max() / size) {
        block = std::calloc(static_cast<size_t>(count), size ? size : 1);
    }
    if (!block) aborterr(fmsg("out_of_memory", caller ? caller : ""));
    return block;
}

void rec_take(char* dest, const char* buffer, int* offset, int width) {
    if (width < 0) width = 0;
    std::memcpy(dest, buffer + *offset, width);
    dest[width] = '\0';
    *offset += width;
}

void rec_put(char* buffer, const char* text, int* offset, int width) {
    if (width < 0) width = 0;
    field_pad(buffer + *offset, width, cut(text, width));
    *offset += width;
}

double round_product_delta(double a, double b, double* stored, int decimals) {
    const double fresh = pellround(a * b, decimals, 0);
    const double previous = *stored;
    *stored = fresh;
    return fresh - previous;
}

// ---------------------------------------------------------------- sequence numbers

const char* EncodeSequenceNumber(double number, int width) {
    static char text[64];
    if (width > 20 || width < 0) aborterr("EncodeSequenceNumber length too long");
    std::snprintf(text, sizeof text, "%*.0f", width, std::isfinite(number) ? number : 0.0);
    return text;
}

const char* seq_max(int width) {
    if (width > 20 || width < 0) aborterr("EncodeSequenceNumber length too long");
    return EncodeSequenceNumber(std::pow(10.0, width) - 1, width);
}

long seq_max6() { return 999999; }

// ---------------------------------------------------------------- programs

std::string prog_name_or_blank() { return getprog(); }

std::string prog_desc_or_blank(const char* name) {
    if (empty_text(name)) return "";
    const std::string key = "prog_" + std::string(name);
    return msg_exists(key) ? fmsg(key) : std::string();
}

// ---------------------------------------------------------------- debug pop-ups

std::string debug_double_text(double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%.18f", value);
    char* last = text + std::strlen(text) - 1;
    while (last > text && *last == '0') --last;
    if (*last == '.') ++last;
    last[1] = '\0';
    return text;
}

const char* debug_errcode_name(int status) {
    if (status >= 0) return "NOERROR";
    switch (status) {
    case MISSING: return "MISSING";
    case DUPLICATE: return "DUPLICATE";
    case ENDFILE: return "ENDFILE";
    case FLOCKED: return "FLOCKED";
    case LOCKED: return "LOCKED";
    default: return "ERROR";
    }
}

namespace {

int debug_pop(const std::string& first, const char* line2, int keys) {
    const int saved = gotkey;
    std::vector<std::string> lines;
    if (keys) {
        allowkey({1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
        lines.emplace_back("Debug");
    }
    lines.push_back(first);
    if (line2) lines.emplace_back(line2);
    lines.push_back(keys ? fmsg("pop_debug_keys") : std::string("Debug - F1 stop, !F1 go"));
    const int key = poplist(lines);
    if (key == KEY_F1) finish(0);
    gotkey = saved;
    return key;
}

std::string named(const char* name, std::string_view between, std::string_view value, std::string_view after = "") {
    return std::string(name ? name : "") + std::string(between) + std::string(value) + std::string(after);
}

}  // namespace

int debug_pop_text(const char* text, int keys) { return debug_pop(text ? text : "", nullptr, keys); }

int debug_pop_char(const char* name, char value, const char* line2, int keys) {
    return debug_pop(named(name, " = ", std::string(1, value)), line2, keys);
}

int debug_pop_double(const char* name, double value, const char* line2, int keys) {
    return debug_pop(named(name, " = ", debug_double_text(value)), line2, keys);
}

int debug_pop_errcode(const char* line2, int keys) {
    char text[64];
    std::snprintf(text, sizeof text, "errcode = %d (%s)", errcode, debug_errcode_name(errcode));
    return debug_pop(text, line2, keys);
}

int debug_pop_bool(const char* name, int value, const char* line2, int keys) {
    char text[40];
    if (value == -1) std::snprintf(text, sizeof text, "TRUE");
    else if (value == 0) std::snprintf(text, sizeof text, "FALSE");
    else std::snprintf(text, sizeof text, "Invalid value : %d", value);
    return debug_pop(named(name, " = ", text), line2, keys);
}

int debug_pop_long(const char* name, long value, const char* line2, int keys) {
    return debug_pop(named(name, " = ", std::to_string(value)), line2, keys);
}

int debug_pop_string(const char* name, const char* value, const char* line2, int keys) {
    return debug_pop(named(name, " = >", value ? value : "", "<"), line2, keys);
}

int debug_pop_date(const char* name, long day, const char* line2, int keys) {
    return debug_pop(named(name, " = >", day ? datconv(day) : "", "<"), line2, keys);
}
