/*
 * Holds fixed_real, fixed_int and fixed_field to snprintf over grids of values, widths, sides and
 * buffer sizes. by_printf and by_fixed each run one writer in a fresh buffer and return what it
 * left there with the length it answered, so a case comes down to comparing two printed records.
 * The expected side is computed by the C library as the test runs, so a new value or width needs
 * no expected text written for it.
 */
#include "platform/base/fixed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// What snprintf makes of the same value in a buffer of size bytes, with
// its answer.
struct printed {
    // Up to the first NUL in the buffer; empty when size is 0.
    std::string text;
    // Length of the uncut text, so it may exceed text.size(): 1234 at width 6 in 5 bytes leaves "
    // 12" but answers 6.
    int length;
};

printed by_printf(size_t size, const char* format, auto... args) {
    if (size == 0) return {std::string(), std::snprintf(nullptr, 0, format, args...)};
    // One byte more than the writer is told of, filled with 0x7f: a writer that leaves out its NUL
    // shows as stray 0x7f characters in the text.
    std::string buf(size + 1, '\x7f');
    const int n = std::snprintf(buf.data(), size, format, args...);
    return {std::string(buf.c_str()), n};
}

printed by_fixed(size_t size, auto write) {
    std::string buf(size + 1, '\x7f');
    // At size 0 the writer gets a null out, so it has to work out its answer without writing.
    const int n = write(size ? buf.data() : nullptr, size);
    return {size ? std::string(buf.c_str()) : std::string(), n};
}

// With decimals 2, 0.125 gives 0.12 and 0.375 gives 0.38, and with decimals 0, 2.5 gives 2;
// rounding halves up would get the first and the last wrong.
const double kValues[] = {0.0,
                          -0.0,
                          1.0,
                          -1.0,
                          0.125,  // a tie held exactly: printf rounds it to even
                          0.375,
                          2.5,
                          -2.5,
                          2.675,  // just under the tie in binary
                          1.005,
                          -1.005,
                          0.004999,
                          -0.001,  // rounds to a negative zero
                          19.999,
                          1234567.891,
                          -98765.4321,
                          123456789012345678.0,
                          1e22,
                          -1e300,
                          std::numeric_limits<double>::max(),
                          std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};

}  // namespace

// Every value, width, decimals and side as snprintf writes it, in a buffer
// of room and in buffers that cut it.
TEST(FixedText, RealIsWhatPrintfWrites) {
    // The longest text here, the lowest power aside, is the largest double with 40 decimals: 309 +
    // 1 + 40 = 350 characters, so size 600 never cuts. Size 21 just holds a field of width 20 with
    // its NUL, and size 1 has room for the NUL alone.
    for (const double v : kValues)
        for (const int width : {0, 1, 6, 10, 20})
            for (const int decimals : {0, 1, 2, 3, 5, 9, 40})
                for (const bool left : {false, true})
                    for (const size_t size : {size_t{0}, size_t{1}, size_t{5}, size_t{21}, size_t{600}}) {
                        const printed want =
                            by_printf(size, left ? "%-*.*f" : "%*.*f", width, decimals, v);
                        const printed got = by_fixed(size, [&](char* out, size_t n) {
                            return fixed_real(out, n, v, width, decimals, left);
                        });
                        EXPECT_EQ(got.text, want.text) << v << " width " << width << " decimals " << decimals
                                                       << (left ? " left" : "") << " size " << size;
                        EXPECT_EQ(got.length, want.length) << v << " width " << width << " decimals " << decimals;
                    }
}

// Decimals 60 lies beyond the 0 to 40 of the header. The text has 1 + 309 + 1 + 60 = 371
// characters, so width 20 adds no blanks and 1000 bytes hold it whole.
TEST(FixedText, RealPastItsOwnBufferStillMatches) {
    const double v = -std::numeric_limits<double>::max();
    const printed want = by_printf(1000, "%*.*f", 20, 60, v);
    const printed got = by_fixed(1000, [&](char* out, size_t n) { return fixed_real(out, n, v, 20, 60); });
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.length, want.length);
}

// The lowest long long has no positive counterpart in its type, so its digits can't be had by
// plain negation. It takes 20 characters, so width 25 pads every value. At size 5, -1234 is cut to
// "-123" and still answers 5.
TEST(FixedText, IntIsWhatPrintfWrites) {
    const long long values[] = {0, 7, -7, 1234, -1234, 99999, std::numeric_limits<long long>::max(),
                                std::numeric_limits<long long>::min()};
    for (const long long v : values)
        for (const int width : {0, 1, 4, 6, 25})
            for (const bool left : {false, true})
                for (const size_t size : {size_t{0}, size_t{3}, size_t{5}, size_t{64}}) {
                    const printed want = by_printf(size, left ? "%-*lld" : "%*lld", width, v);
                    const printed got =
                        by_fixed(size, [&](char* out, size_t n) { return fixed_int(out, n, v, width, left); });
                    EXPECT_EQ(got.text, want.text) << v << " width " << width << " size " << size;
                    EXPECT_EQ(got.length, want.length) << v << " width " << width << " size " << size;
                }
}

// A field cut at its width and at a NUL inside it, padded to the width.
TEST(FixedText, FieldIsWhatPrintfWrites) {
    // The explicit length 5 keeps the bytes behind the NUL: fixed_field is handed all five, while
    // snprintf stops at the NUL, and both must give "AB" and blanks.
    const std::string texts[] = {"", "A", "ORDER1", "ABCDEFGHIJ", "ABCDEFGHIJKLMN", std::string("AB\0CD", 5),
                                 "O'BRIEN "};
    for (const std::string& t : texts)
        for (const int width : {0, 1, 6, 10, 20})
            for (const size_t size : {size_t{0}, size_t{4}, size_t{11}, size_t{64}}) {
                // The first width is the least to write, the second the most: at 10,
                // "ABCDEFGHIJKLMN" gives "ABCDEFGHIJ".
                const printed want = by_printf(size, "%-*.*s", width, width, t.c_str());
                const printed got = by_fixed(size, [&](char* out, size_t n) { return fixed_field(out, n, t, width); });
                EXPECT_EQ(got.text, want.text) << "'" << t << "' width " << width << " size " << size;
                EXPECT_EQ(got.length, want.length) << "'" << t << "' width " << width << " size " << size;
            }
}
