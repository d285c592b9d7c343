// The rate of a currency by year, period or date on a temporary company:
// exact rates, the latest earlier rate, the same currency twice and the
// empty arguments.
#include "common/ledgers/currencies/currency_rate.h"

#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "platform/base/dates.h"
#include "records/catalogue/catalogue.h"
#include "records/services/services_test_support.h"

namespace {

// Builds a raw table row. Empty parts become blanks in the ten-byte key, which is how a currency's
// own record and a type's record are told from a pair's definition.
std::string cencur(const char* a, const char* year, const char* b, const char* type, char op, char freq, int dec,
                   const char* desc) {
    currency_rec r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", a, year, b, type);
    // Exactly ten bytes are copied, because the terminator of the text would overwrite the first
    // byte after the key.
    std::memcpy(&r, key, 10);
    std::snprintf(r.description, sizeof r.description, "%s", desc);
    r.operator_[0] = op;
    r.frequency[0] = freq;
    std::snprintf(r.type_description, sizeof r.type_description, "Type %s", type);
    r.decimals = dec;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// The first argument is already a full ten-character definition key. With eight characters of date
// and two of period the row key comes to 20 bytes, as currency_period_rate builds it.
std::string rate(const char* def, const std::string& date_or_blank, const char* period, double value) {
    cerate_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-8.8s%-2.2s", def, date_or_blank.c_str(), period);
    std::memcpy(&r, key, 20);
    r.rate = value;
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

std::string day(const char* date) {
    char out[16];
    // The width must equal that in the rate code, or the exact read of a dated rate would miss.
    std::snprintf(out, sizeof out, "%8ld", datchk(date));
    return out;
}

class CurrencyRate : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        // The first row is the pound's own record and the next three are the types, used when a
        // currency is asked against itself. The dollar rows define pairs by year; there is none
        // for 24.
        put_rows("c1", "ce/cencur.m",
                 {cencur("", "", "GBP", "", '*', ' ', 2, "Pound"), cencur("", "", "", "DA", ' ', 'S', 0, ""),
                  cencur("", "", "", "PE", ' ', 'P', 0, ""), cencur("", "", "", "YR", ' ', 'Y', 0, ""),
                  cencur("USD", "26", "GBP", "DA", '/', 'S', 2, "Dollar"),
                  cencur("USD", "26", "GBP", "PE", '*', 'P', 3, "Dollar"),
                  cencur("USD", "26", "GBP", "YR", '*', 'Y', 2, "Dollar"),
                  cencur("USD", "25", "GBP", "YR", '*', 'Y', 2, "Dollar")});
        // The period rate of 25 needs no definition for that year, because the definition is read
        // for the requested year alone. The euro row gives the walk a row of another pair to step
        // over.
        put_rows("c1", "ce/cerate.m",
                 {rate("USD26GBPDA", day("01/03/26"), "", 1.25), rate("USD26GBPDA", day("01/05/26"), "", 1.30),
                  rate("USD26GBPPE", "", "03", 1.40), rate("USD25GBPPE", "", "12", 1.50),
                  rate("USD26GBPYR", "", "", 0.0), rate("USD25GBPYR", "", "", 1.7),
                  rate("USD24EURPE", "", "01", 9.9)});
    }
    // One call as a program's first: result, rate, operator and formats.
    std::string ask(const char* a, const char* year, const char* b, const char* type, const char* period,
                    const char* date) {
        // Each question runs in a process of its own, so cached settings and the shared block
        // cannot carry over from one case to the next.
        const child_run run = in_process([=] {
            open_company("c1");
            curr_rate_now = current_rate_block{};
            // A rate of -5 that survives the call proves that none was published.
            curr_rate_now.rate = -5;
            const int r = currency_period_rate(a, year, b, type, period, date, "");
            char out[128];
            std::snprintf(out, sizeof out, "%d %.2f %c %s %s", r, curr_rate_now.rate,
                          curr_rate_now.operator_ ? curr_rate_now.operator_ : '-', curr_rate_now.amount_format,
                          curr_rate_now.field_format);
            note("answer", out);
        });
        return child_value(run.out, "answer");
    }
};

// The expected texts also check the definition used: "/" with two decimals for DA, "*" with three
// for PE. For the year 24 nothing is published, so operator and formats stay empty.
TEST_F(CurrencyRate, ByDatePeriodAndYear) {
    struct {
        const char* type;
        const char* period;
        const char* date;
        const char* year;
        const char* answer;
    } cases[] = {
        {"DA", "01", "01/03/26", "26", "0 1.25 / %20.2f N20.2"},   // the stored date
        {"DA", "01", "15/04/26", "26", "0 1.25 / %20.2f N20.2"},   // between two dates: the earlier
        {"DA", "01", "02/05/26", "26", "0 1.30 / %20.2f N20.2"},
        {"DA", "01", "01/02/26", "26", "-1 -5.00 / %20.2f N20.2"},  // before every rate
        {"PE", "03", "01/01/26", "26", "0 1.40 * %20.3f N20.3"},
        {"PE", "05", "01/01/26", "26", "-2 1.40 * %20.3f N20.3"},  // an earlier period
        {"PE", "02", "01/01/26", "26", "-2 1.50 * %20.3f N20.3"},  // the year before
        {"YR", "01", "01/01/26", "26", "0 1.00 * %20.2f N20.2"},   // stored 0 is 1.0
        {"YR", "01", "01/01/26", "25", "0 1.70 * %20.2f N20.2"},
        {"YR", "01", "01/01/26", "24", "-1 -5.00 -  "},            // no definition
    };
    for (const auto& c : cases)
        EXPECT_EQ(ask("USD", c.year, "GBP", c.type, c.period, c.date), c.answer) << c.type << " " << c.period << " " << c.date;
}

TEST_F(CurrencyRate, SameCurrencyAndEmptyArguments) {
    // No row "GBP26GBPDA" exists, so the answer is put together from the pound's record and the DA
    // type, with the operator set to "*".
    EXPECT_EQ(ask("GBP", "26", "GBP", "DA", "01", "01/01/26"), "0 1.00 * %20.2f N20.2");
    EXPECT_EQ(ask("", "26", "GBP", "DA", "01", "01/01/26"), "-3 -5.00 -  ");
    EXPECT_EQ(ask("USD", "26", "GBP", "DA", "", "01/01/26"), "-3 -5.00 -  ");
    EXPECT_EQ(ask("USD", "26", "GBP", "DA", "01", ""), "-3 -5.00 -  ");
}

TEST_F(CurrencyRate, FindNeverCyclesThroughOtherPairs) {
    // Only rows of other pairs before the key: the walk ends with -1.
    const child_run run = in_process([] {
        open_company("c1");
        char key[40];
        // ZZZ sorts after GBP, so the first row before the key is a dollar row of 26 with another
        // pair. The search is called directly because currency_period_rate would stop at the
        // absent definition.
        std::snprintf(key, sizeof key, "%-10.10s%-8.8s%-2.2s", "USD26ZZZPE", "", "04");
        char year[3] = {};
        note("r", currency_rate_find(key, 'P', FileOpen(FILE_CERATE, 1), year));
    });
    EXPECT_EQ(child_value(run.out, "r"), "-1");
}

}  // namespace
