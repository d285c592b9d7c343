// The shared card routines on a company of their own: the product filter
// of a card's ranges, the card-type texts, the initialisers and the card
// lock in stlock.m.
#include "stock/stock_take/stock_take_cards.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "stock/stock_take/stock_take_test_support.h"

namespace {

// Checks the shared card routines without a screen. The filter test runs a table of cases, each
// changing a freshly initialised card and a cleared stock record before the filter is set and
// called. The other tests check that the initialisers leave keys alone, how type texts and line
// keys are formed, and how the card lock moves through take, test and release. The lock steps
// build on each other, so their order matters.
struct filter_case {
    const char* name;
    // An empty function leaves the card as initialised; the same holds for stock.
    std::function<void(sttakeh_row&, sttakeh_x&)> card;
    std::function<void(stock_row&, stock_x&)> stock;
    // Passed to st_take_filter_set together with groups_d_f.
    bool queue;
    bool groups_d_f;
    int expected;
};

TEST(StockTakeFilter, EachRangeRejectsOnlyWhatLiesOutsideIt) {
    take_company co;
    // Case dates are offsets of 5 and 10 days from this one reading, which keeps them well away
    // from their from bounds.
    const long now = today();
    const std::vector<filter_case> cases{
        {"no ranges", nullptr, nullptr, false, false, 1},
        {"alpha below", [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.alpha_from, "M"); },
         [](stock_row& s, stock_x&) { field_set(s.alpha_code, "K"); }, false, false, 0},
        {"alpha above a blank to", [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.alpha_from, "A"); },
         [](stock_row& s, stock_x&) { field_set(s.alpha_code, "ZZZ"); }, false, false, 1},
        {"bin outside, no queue", [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.bin_to, "B1"); },
         [](stock_row& s, stock_x&) { field_set(s.standard_bin, "C9"); }, false, false, 0},
        {"bin outside, traceable in queue mode",
         [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.bin_to, "B1"); },
         [](stock_row& s, stock_x&) {
             // The same bin as in the case before; only the traceability and queue mode together
             // let it pass.
             field_set(s.standard_bin, "C9");
             s.traceability[0] = 'Y';
         },
         true, false, 1},
        {"bin outside, untracked in queue mode",
         [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.bin_to, "B1"); },
         [](stock_row& s, stock_x&) { field_set(s.standard_bin, "C9"); }, true, false, 0},
        {"group C above", [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.analc_to, "G2"); },
         [](stock_row& s, stock_x&) { field_set(s.pgroup_c, "G3"); }, false, false, 0},
        {"abc differs", [](sttakeh_row& h, sttakeh_x&) { st_take_blank_set(h.abc, "A"); },
         [](stock_row& s, stock_x&) { field_set(s.abc_category, "B"); }, false, false, 0},
        {"never counted fails a last count from",
         [now](sttakeh_row& h, sttakeh_x&) { h.last_from = static_cast<int32_t>(now - 10); }, nullptr, false, false,
         0},
        {"counted inside the range",
         [now](sttakeh_row& h, sttakeh_x&) {
             // The range covers the last 10 days, and the count 5 days ago falls inside it.
             h.last_from = static_cast<int32_t>(now - 10);
             h.last_to = static_cast<int32_t>(now);
         },
         [now](stock_row& s, stock_x&) { field_set(s.stock_take_date, datconv(now - 5)); }, false, false, 1},
        {"issued after the range",
         [now](sttakeh_row& h, sttakeh_x&) { h.iss_to = static_cast<int32_t>(now - 10); },
         [now](stock_row& s, stock_x&) { field_set(s.last_issue_date, datconv(now - 5)); }, false, false, 0},
        {"review due: never counted is due", [](sttakeh_row& h, sttakeh_x&) { h.review_due[0] = 'y'; },
         [](stock_row& s, stock_x&) { s.review_time = 30; }, false, false, 1},
        {"review due: counted lately is not",
         [](sttakeh_row& h, sttakeh_x&) { h.review_due[0] = 'y'; },
         [now](stock_row& s, stock_x&) {
             // Counted 5 days ago with a review time of 30: 5 is less than 30, so the product
             // isn't due.
             s.review_time = 30;
             field_set(s.stock_take_date, datconv(now - 5));
         },
         false, false, 0},
        {"group D ignored while DA0512 is off",
         [](sttakeh_row&, sttakeh_x& x) { st_take_blank_set(x.chanald, 12, "X"); },
         [](stock_row&, stock_x& x) { field_set(x.stanald, "A"); }, false, false, 1},
        {"group D below with DA0512",
         [](sttakeh_row&, sttakeh_x& x) { st_take_blank_set(x.chanald, 12, "X"); },
         [](stock_row&, stock_x& x) { field_set(x.stanald, "A"); }, false, true, 0},
        {"group F inside with DA0512",
         [](sttakeh_row&, sttakeh_x& x) {
             // The from value goes into the first 12 bytes and the to value into the next 12; B
             // lies between A and C.
             st_take_blank_set(x.chanalf, 12, "A");
             st_take_blank_set(x.chanalf + 12, 12, "C");
         },
         [](stock_row&, stock_x& x) { field_set(x.stanalf, "B"); }, false, true, 1},
    };
    for (const filter_case& c : cases) {
        sttakeh_row h{};
        sttakeh_x hx{};
        // Must come before the case's own changes, since it blanks every range they set.
        st_take_header_init(h, hx);
        if (c.card) c.card(h, hx);
        stock_row s{};
        // Clears the record first, so that only the field under test differs between cases.
        stock_record_clear(s);
        stock_x sx{};
        if (c.stock) c.stock(s, sx);
        // The filter state outlives the loop pass, so it is set again for each case, or a case
        // would run with the ranges of the one before.
        st_take_filter_set(h, hx, c.queue, c.groups_d_f);
        EXPECT_EQ(st_take_product_selected(s, sx), c.expected) << c.name;
    }
}

TEST(StockTakeCards, InitialisersAndTypeTexts) {
    take_company co;
    setapp("st", "st_take_card_print", 10);
    sttakeh_row h{};
    sttakeh_x x{};
    // Fills the header with a visible letter, so a field that the initialiser forgot would show up
    // in the checks below.
    std::memset(&h, 'z', sizeof h);
    // Seven bytes: the six characters of the key and its NUL.
    std::memcpy(h.card_number, "C00007", 7);
    st_take_header_init(h, x);
    EXPECT_STREQ(h.card_number, "C00007");
    EXPECT_EQ(std::string(h.review_due), "n");
    EXPECT_EQ(std::string(h.cons_lot), "n");
    // 21 blanks before the NUL, as the last byte of the field is kept for it.
    EXPECT_EQ(std::string(h.prod_to), std::string(21, ' '));
    EXPECT_EQ(+h.num_items, 0);
    // Read with an explicit length, because blanks fill just the first 86 bytes and zeros follow.
    EXPECT_EQ(std::string(h.spare, 86), std::string(86, ' '));
    // The to half of group F starts at byte 12 and holds 11 blanks and a NUL.
    EXPECT_EQ(std::string(x.chanalf + 12, 11), std::string(11, ' '));

    sttaked_row l{};
    // Set beforehand to show that st_take_line_init leaves the weight as it was.
    l.consol_weight = 3;
    std::memcpy(l.line_key, "C00007S000001", 14);
    st_take_line_init(l);
    EXPECT_EQ(+l.expiry, -1);
    EXPECT_EQ(+l.consol_weight, 3);
    EXPECT_EQ(std::string(l.line_status), " ");
    EXPECT_EQ(std::string(l.line_key), "C00007S000001");

    // Upper and lower case are mixed on purpose: s and r are recognised, while the unknown b and Q
    // come back in the case they were given.
    const std::vector<std::pair<char, std::string>> types{
        {'N', "Normal"}, {'b', "Invalid type b"}, {'s', "By hand"}, {'r', "Random"}, {'A', "Automatic"},
        {'T', "Temporary"}, {'Q', "Invalid type Q"}};
    for (const auto& [letter, text] : types) {
        h.card_type[0] = letter;
        EXPECT_EQ(st_take_type_text(h), text) << letter;
    }
    // Six characters of card, the kind, six digits and six of suffix; an empty suffix becomes six
    // blanks, so the key length stays 19.
    EXPECT_EQ(st_take_line_key("C00007", 'B', 12, "~~~~~~"), "C00007B000012~~~~~~");
    EXPECT_EQ(st_take_line_key("C00007", 'C', 1, ""), "C00007C000001      ");
}

TEST(StockTakeCards, TheCardLockTakesTestsAndReleasesItsRow) {
    take_company co;
    co.card("C00002", 'N');
    co.card("C00003", 'N');
    const dbi_handle headers(dbi_open("st/sttakeh.m", 2, 0, 1));
    ASSERT_TRUE(headers.ok());
    // No row exists yet, so the test reports the card as free.
    EXPECT_EQ(st_take_card_lock("C00002", 2, headers.get()), 0);
    EXPECT_EQ(st_take_card_lock("C00002", 3, headers.get()), 0);  // nothing to release
    EXPECT_TRUE(co.locks().empty());
    EXPECT_EQ(st_take_card_lock("C00002", 1, headers.get()), 0);
    // The key is padded to six characters for the call, and the row reads back ten wide, hence the
    // four blanks.
    EXPECT_EQ(co.locks(), std::vector<std::string>{"C00002    "});
    EXPECT_EQ(st_take_card_lock("C00002", 2, headers.get()), 1);
    // The lock isn't reentrant: a second take by the same process is refused as busy.
    EXPECT_EQ(st_take_card_lock("C00002", 1, headers.get()), 1);  // taken already: unchanged
    EXPECT_EQ(co.locks(), std::vector<std::string>{"C00002    "});
    // A header that another user holds is busy, and no row is written.
    co.with_row_locked("st/sttakeh.m", "C00003", [&] {
        const dbi_handle own(dbi_open("st/sttakeh.m", 2, 0, 1));
        // The header read reports LOCKED, so the call returns before it reaches the lock table.
        EXPECT_EQ(st_take_card_lock("C00003", 1, own.get()), 1);
    });
    EXPECT_EQ(co.locks(), std::vector<std::string>{"C00002    "});
    const dbi_handle again(dbi_open("st/sttakeh.m", 2, 0, 1));
    // A different handle will do, as releasing doesn't use the header handle.
    EXPECT_EQ(st_take_card_lock("C00002", 3, again.get()), 0);
    EXPECT_TRUE(co.locks().empty());
    EXPECT_EQ(st_take_card_lock("C00002", 2, again.get()), 0);
}

}  // namespace
