/*
 * Builds fixed-width record keys for the contract files and takes single fields back out of such
 * keys or rows. The RBKey functions chain key_writer parts into a static buffer of their own, so a
 * result lasts until the same function is called again and must be copied to be kept longer. The
 * Extract functions look up a field's position by file number and return a static buffer in the
 * same way. Widths and positions describe one layout from two sides: a changed part in a builder
 * moves the fields that the extractors read behind it.
 */
#include "records/access/contract_keys.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/tables/generic.h"

namespace {

// ---------------------------------------------------------------- builders

// Writes a key part by part into a buffer of a known size; a part never
// runs past its width, nor the key past the buffer.
class key_writer {
public:
    // The buffer stays the caller's and needs at least one byte, as the empty key is written at
    // once.
    key_writer(char* buffer, size_t size) : out_(buffer), size_(size) { out_[0] = '\0'; }

    key_writer& text(const char* value, int width) {
        const char* v = value ? value : "";
        // At the end of the value v stops moving and blanks follow: "AB" in width 5 gets three
        // blanks. Null gives a blank part, and a longer value loses its end.
        for (int i = 0; i < width; ++i) put(*v ? *v++ : ' ');
        return *this;
    }
    key_writer& seq(long value) {
        char digits[32];
        // Padded with zeros, so 42 in six places is "000042"; a number too long keeps its last
        // digits through exact.
        std::snprintf(digits, sizeof digits, "%0*ld", RB_KEY_SEQ_WIDTH, value);
        return exact(digits, RB_KEY_SEQ_WIDTH);
    }
    key_writer& number(double value, int width) { return exact(EncodeSequenceNumber(value, width), width); }
    // A number given as text: a high marker of the width is copied as it
    // stands, any other text is read as a number.
    key_writer& number_text(const char* value, int width) {
        const char* v = value ? value : "";
        // Tested first because atof would not keep the marker. Null, empty or non-numeric text
        // becomes the number 0.
        if (is_high(v, width)) return text(v, width);
        return number(std::atof(v), width);
    }
    // A text right-aligned in width, cut to width.
    key_writer& right(const char* value, int width) {
        char part[64];
        // The width pads in front and the precision cuts the end: "42" in ten places gets eight
        // leading blanks, "12345678901" becomes "1234567890". The size of part limits width to 63.
        std::snprintf(part, sizeof part, "%*.*s", width, width, value ? value : "");
        return exact(part, width);
    }
    const char* done() const { return out_; }

private:
    static bool is_high(const char* v, int width) {
        for (int i = 0; i < width; ++i)
            if (v[i] != HighChar()) return false;
        return true;
    }
    // The last width characters of a part that may have come out wider.
    key_writer& exact(const char* part, int width) {
        const size_t n = std::strlen(part);
        // In width 6, "1234567" is taken from its second character and gives "234567". A shorter
        // part is filled with blanks on the right by text.
        const char* start = n > static_cast<size_t>(width) ? part + n - static_cast<size_t>(width) : part;
        return text(start, width);
    }
    void put(char c) {
        // One byte is kept for the NUL. Characters beyond that are dropped silently, so a buffer
        // declared too small gives a shortened key.
        if (used_ + 1 >= size_) return;
        out_[used_++] = c;
        out_[used_] = '\0';
    }
    char* out_;
    size_t size_;
    size_t used_ = 0;
};

// Declares the static buffer and a fresh writer k over it. The width must be the sum of the parts;
// room for the NUL is added here.
#define RB_KEY_BUFFER(width) \
    static char buffer[(width) + 1]; \
    key_writer k(buffer, sizeof buffer)

// The buffer is an argument so that functions with the same layout can share the parts and still
// keep separate results.
const char* key_15_10(char* buffer, size_t size, const char* a, const char* b) {
    return key_writer(buffer, size).text(a, 15).text(b, 10).done();
}
const char* key_15_10_10(char* buffer, size_t size, const char* a, const char* b, const char* c) {
    return key_writer(buffer, size).text(a, 15).text(b, 10).text(c, 10).done();
}
const char* key_10_10(char* buffer, size_t size, const char* a, const char* b) {
    return key_writer(buffer, size).text(a, 10).text(b, 10).done();
}
const char* key_10_20(char* buffer, size_t size, const char* a, const char* b) {
    return key_writer(buffer, size).text(a, 10).text(b, 20).done();
}
// 15 + 8 + 4 * 10 + 6 makes 69 characters, hence the 70-byte buffers of both callers.
const char* key_15_8_10x4(char* buffer, size_t size, const char* a, const char* b, const char* c, const char* d,
                          const char* e, const char* f, double number) {
    return key_writer(buffer, size)
        .text(a, 15)
        .text(b, 8)
        .text(c, 10)
        .text(d, 10)
        .text(e, 10)
        .text(f, 10)
        .number(number, 6)
        .done();
}

// ---------------------------------------------------------------- extractors

// Where a field stands in the files that have it.
struct place {
    // Refers to an array that lives just until the end of the calling expression, so a place must
    // not be stored.
    std::initializer_list<int> files;
    int position;  // counted from 1
};

// Copies width characters from position of row into out; a key text may
// end before the field, and nothing past its NUL is read.
const char* copy_field(char* out, const char* row, int position, int width) {
    // Clears one byte more than the field, so the result ends in NUL even when strncpy copies the
    // full width.
    std::memset(out, 0, static_cast<size_t>(width) + 1);
    // A NUL among the characters before the field means the text ended early, and the result stays
    // empty. Blanks in the field are kept, not trimmed.
    if (row && !std::memchr(row, '\0', static_cast<size_t>(position - 1)))
        std::strncpy(out, row + position - 1, static_cast<size_t>(width));
    return out;
}

const char* extract(const char* name, char* out, const char* row, int file, int width,
                    std::initializer_list<place> places) {
    for (const place& p : places)
        for (int f : p.files)
            if (f == file) return copy_field(out, row, p.position, width);
    // Reached when no place lists the file: it is reported under the extractor's name and the
    // caller gets an empty text, not null.
    FileNotDefined(name, file, nullptr);
    out[0] = '\0';
    return out;
}

// The places contain commas, so they arrive as variable arguments and are braced again here.
#define RB_EXTRACTOR(name, width, ...)                                         \
    const char* name(const char* row, int file) {                              \
        static char out[(width) + 1];                                          \
        return extract(#name, out, row, file, width, {__VA_ARGS__});            \
    }

}  // namespace

const char* RBKey15_8(const char* a, const char* b) {
    RB_KEY_BUFFER(23);
    return k.text(a, 15).text(b, 8).done();
}
const char* RBKey15_10(const char* a, const char* b) {
    static char buffer[26];
    return key_15_10(buffer, sizeof buffer, a, b);
}
// The same key as RBKey15_10 in a second buffer, so that two such keys can be held at once, for
// instance as arguments of one call.
const char* RBKey15_10B(const char* a, const char* b) {
    static char buffer[26];
    return key_15_10(buffer, sizeof buffer, a, b);
}
const char* RBKey15_8_10(const char* a, const char* b, const char* c) {
    RB_KEY_BUFFER(33);
    return k.text(a, 15).text(b, 8).text(c, 10).done();
}
const char* RBKey15_10_20(const char* a, const char* b, const char* c) {
    RB_KEY_BUFFER(45);
    return k.text(a, 15).text(b, 10).text(c, 20).done();
}
const char* RBKey15_10_10(const char* a, const char* b, const char* c) {
    static char buffer[36];
    return key_15_10_10(buffer, sizeof buffer, a, b, c);
}
const char* RBKey15_10_10B(const char* a, const char* b, const char* c) {
    static char buffer[36];
    return key_15_10_10(buffer, sizeof buffer, a, b, c);
}
const char* RBKey15_10x3Seq(const char* a, const char* b, const char* c, const char* d, long seq) {
    // 15 + 3 * 10 leaves six of the 51 places for the sequence; a larger RB_KEY_SEQ_WIDTH would
    // lose the end of the key.
    RB_KEY_BUFFER(51);
    return k.text(a, 15).text(b, 10).text(c, 10).text(d, 10).seq(seq).done();
}
const char* RBKey15_10x3SeqNum(const char* a, const char* b, const char* c, const char* d, long seq,
                               const char* number) {
    RB_KEY_BUFFER(54);
    return k.text(a, 15).text(b, 10).text(c, 10).text(d, 10).seq(seq).number_text(number, 3).done();
}
const char* RBKeyNum10_15_10x3Seq(const char* number, const char* a, const char* b, const char* c, const char* d,
                                  long seq) {
    RB_KEY_BUFFER(61);
    // The leading number is padded with blanks, not zeros; right-aligned, "7" still sorts before
    // "12" as text.
    return k.right(number, 10).text(a, 15).text(b, 10).text(c, 10).text(d, 10).seq(seq).done();
}
const char* RBKeyNum10_15_10x3SeqNum(const char* number, const char* a, const char* b, const char* c,
                                     const char* d, long seq, const char* number3) {
    RB_KEY_BUFFER(64);
    return k.right(number, 10)
        .text(a, 15)
        .text(b, 10)
        .text(c, 10)
        .text(d, 10)
        .seq(seq)
        .number_text(number3, 3)
        .done();
}
const char* RBKey15_8_10x3(const char* a, const char* b, const char* c, const char* d, const char* e) {
    RB_KEY_BUFFER(53);
    return k.text(a, 15).text(b, 8).text(c, 10).text(d, 10).text(e, 10).done();
}
const char* RBKey15_8_10x4Num(const char* a, const char* b, const char* c, const char* d, const char* e,
                              const char* f, double number) {
    static char buffer[70];
    return key_15_8_10x4(buffer, sizeof buffer, a, b, c, d, e, f, number);
}
const char* RBKey15_8_10x4NumB(const char* a, const char* b, const char* c, const char* d, const char* e,
                               const char* f, double number) {
    static char buffer[70];
    return key_15_8_10x4(buffer, sizeof buffer, a, b, c, d, e, f, number);
}
const char* RBKey15_8_10x5Num(const char* a, const char* b, const char* c, const char* d, const char* e,
                              const char* f, const char* g, double number) {
    RB_KEY_BUFFER(78);
    // The number takes five places here but six in the layout with four tens: 15 + 8 + 50 + 5 =
    // 78.
    return k.text(a, 15).text(b, 8).text(c, 10).text(d, 10).text(e, 10).text(f, 10).text(g, 10).number(number, 5).done();
}
const char* RBKey10_10(const char* a, const char* b) {
    static char buffer[21];
    return key_10_10(buffer, sizeof buffer, a, b);
}
const char* RBKey10_10B(const char* a, const char* b) {
    static char buffer[21];
    return key_10_10(buffer, sizeof buffer, a, b);
}
const char* RBKey10_10C(const char* a, const char* b) {
    static char buffer[21];
    return key_10_10(buffer, sizeof buffer, a, b);
}
const char* RBKey10_10Num(const char* a, const char* b, double number) {
    RB_KEY_BUFFER(25);
    return k.text(a, 10).text(b, 10).number(number, 5).done();
}
const char* RBKey10_10Seq10(const char* a, const char* b, long seq, const char* c) {
    RB_KEY_BUFFER(36);
    // The fixed width of the sequence keeps c at offset 26, whatever the number.
    return k.text(a, 10).text(b, 10).seq(seq).text(c, 10).done();
}
const char* RBKey10_10SeqNum(const char* a, const char* b, long seq, double number) {
    RB_KEY_BUFFER(32);
    // A negative sequence is replaced by seq_max6(), so no minus sign gets into the key.
    return k.text(a, 10).text(b, 10).seq(seq < 0 ? seq_max6() : seq).number(number, 6).done();
}
const char* RBKey10_20(const char* a, const char* b) {
    static char buffer[31];
    return key_10_20(buffer, sizeof buffer, a, b);
}
const char* RBKey10_20B(const char* a, const char* b) {
    static char buffer[31];
    return key_10_20(buffer, sizeof buffer, a, b);
}
const char* RBKey10Num(const char* a, double number) {
    RB_KEY_BUFFER(16);
    return k.text(a, 10).number(number, 6).done();
}
const char* RBKeyNumNum(double first, double second) {
    RB_KEY_BUFFER(20);
    return k.number(first, 10).number(second, 10).done();
}
const char* RBKeySeq(const char* text, long seq) {
    static char buffer[RECORD_KEY_MAX + 1];
    key_writer k(buffer, sizeof buffer);
    const char* t = text ? text : "";
    // The text keeps its own length instead of being padded: with six sequence places "ABC" and 7
    // give "ABC000007". A long text is cut early enough for the sequence to fit within
    // RECORD_KEY_MAX.
    return k.text(t, static_cast<int>(strnlen(t, RECORD_KEY_MAX - RB_KEY_SEQ_WIDTH))).seq(seq).done();
}

// A position is one more than the widths before it: in file 126 the charge follows 15 + 8 + 10
// characters and starts at 34. That file is read in two layouts: ExtractSystem takes position 44
// and Extract2System 34, which fit the widths of RBKey15_8_10x5Num and RBKey15_8_10x4Num. Files
// 161 and 162 begin with a ten-character run id, which moves the contract to 11.
RB_EXTRACTOR(ExtractContract, 15, {{105, 106, 107, 108, 109, 110, 111, 112, 115, 116, 117, 119, 126}, 1},
             {{161, 162}, 11})
RB_EXTRACTOR(Extract2Contract, 15, {{126}, 1})
RB_EXTRACTOR(ExtractCoverageContract, 15, {{108, 109, 110, 111, 112, 119}, 1})
RB_EXTRACTOR(ExtractCoverageGroup, 10, {{107, 108, 109, 110, 111, 112, 119}, 16}, {{115, 116, 117, 126}, 24},
             {{161, 162}, 26})
RB_EXTRACTOR(Extract2CoverageGroup, 10, {{126}, 24})
RB_EXTRACTOR(ExtractUser, 8, {{106, 115, 116, 117, 126}, 16}, {{129}, 1})
RB_EXTRACTOR(Extract2User, 8, {{126}, 16})
RB_EXTRACTOR(ExtractActivity, 20, {{109}, 26})
RB_EXTRACTOR(ExtractCharge, 10, {{110, 111, 112}, 26}, {{126}, 34}, {{161, 162}, 36})
RB_EXTRACTOR(ExtractPriceCat, 10, {{111, 112}, 36}, {{119}, 26}, {{161, 162}, 46}, {{RB_PRICE_CAT_DATE_TEXT}, 1})
RB_EXTRACTOR(ExtractPriceCatAndDate, 16, {{111, 112}, 36})
RB_EXTRACTOR(ExtractPriceBand, 3, {{112}, 52}, {{162}, 62})
RB_EXTRACTOR(ExtractSystem, 10, {{113, 114, 118, 148}, 1}, {{115, 117}, 34}, {{126}, 44})
RB_EXTRACTOR(Extract2System, 10, {{126}, 34})
RB_EXTRACTOR(ExtractComponent, 10, {{114, 118, 148}, 11}, {{115, 117}, 44}, {{126}, 64})
RB_EXTRACTOR(Extract2Component, 10, {{126}, 44})
RB_EXTRACTOR(ExtractEquipComponent, 10, {{126}, 54})
RB_EXTRACTOR(ExtractSerial, 20, {{117}, 1}, {{147, 148}, 11})
RB_EXTRACTOR(ExtractUsageSequence, 6, {{117}, 64})
RB_EXTRACTOR(Extract2UsageSequence, 6, {{126}, 64})
RB_EXTRACTOR(ExtractUsageType, 10, {{117, 126}, 54}, {{118}, 27}, {{122, 123}, 11})
RB_EXTRACTOR(Extract2UsageType, 10, {{126}, 54})
RB_EXTRACTOR(ExtractActualNumber, 5, {{126}, 74})
RB_EXTRACTOR(ExtractModel, 10, {{122, 123, 147, 148}, 1})
RB_EXTRACTOR(ExtractChargeRunId, 10, {{118, 146}, 1})
RB_EXTRACTOR(ExtractWarnSequence, 6, {{146}, 11})
RB_EXTRACTOR(ExtractItemSequence, 5, {{123}, 21})
RB_EXTRACTOR(ExtractMeterCardNumber, 10, {{118}, 11})
RB_EXTRACTOR(ExtractComponentHistorySequence, 6, {{148}, 27})
RB_EXTRACTOR(ExtractGLSetCode, 10, {{142}, 1})
RB_EXTRACTOR(ExtractIncreaseRunId, 10, {{161, 162}, 1})

long ExtractPriceCatDate(const char* row, int file) {
    static char out[7];
    // In files 111 and 112 the category fills 36 to 45, so the date starts at 46.
    // RB_PRICE_CAT_DATE_TEXT fits the 16 characters ExtractPriceCatAndDate returns: ten of
    // category, then the date from 11.
    const char* digits = extract("ExtractPriceCatDate", out, row, file, 6,
                                 {{{111, 112}, 46}, {{161, 162}, 56}, {{RB_PRICE_CAT_DATE_TEXT}, 11}});
    // Leading zeros vanish in the number: "070105" becomes 70105.
    return std::atol(digits);
}
long ExtractEffectiveDate(const char* row, int file) {
    static char out[7];
    // An empty field, a null row and an unlisted file all give 0, so 0 cannot be told apart from a
    // missing date.
    return std::atol(extract("ExtractEffectiveDate", out, row, file, 6, {{{118, 148}, 21}, {{161}, 56}}));
}
