// The contract-billing field checks, decimals and lookups on a temporary
// company.
#include "common/contracts/billing/validators.h"

#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

class Validators : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

TEST_F(Validators, AcceptAndRefuseWithTheirMessages) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            char y[4] = "y", blank[4] = "", x[4] = "x";
            note("y", rb_valid_yesno(y, "lbl", 0));
            note("y_text", y);
            note("blank", rb_valid_yesno(blank, "lbl", RB_BLANK_OK));
            note("x", rb_valid_yesno(x, "lbl", 0));
            note("x_quiet", rb_valid_yesno(x, "lbl", RB_QUIET));
            note("char_ok", rb_valid_char("ABC", 'B', "lbl", 0));
            note("char_bad", rb_valid_char("ABC", 'D', "lbl", 0));
            struct {
                const char* text;
                unsigned flags;
            } numbers[] = {{"0", 0}, {"0", RB_ZERO_OK}, {"-1", 0}, {"-1", RB_NEGATIVE_OK}, {"abc", RB_ZERO_OK | RB_NEGATIVE_OK},
                           {"", 0}, {"", RB_BLANK_OK}, {"2.5", 0}};
            int i = 0;
            for (const auto& n : numbers) {
                double v = -9;
                note("n" + std::to_string(i++), rb_valid_number(n.text, &v, 2, n.flags, "lbl"));
            }
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(child_value(run.out, "y"), "1");
    EXPECT_EQ(child_value(run.out, "y_text"), "Y");
    EXPECT_EQ(child_value(run.out, "blank"), "1");
    EXPECT_EQ(child_value(run.out, "x"), "0");
    EXPECT_EQ(child_value(run.out, "x_quiet"), "0");
    EXPECT_EQ(child_value(run.out, "char_ok"), "1");
    EXPECT_EQ(child_value(run.out, "char_bad"), "0");
    const char* expected[] = {"0", "1", "0", "1", "0", "0", "1", "1"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(child_value(run.out, "n" + std::to_string(i)), expected[i]) << i;
    EXPECT_EQ(count_lines(run.transcript, "POPUP yes_no"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_char"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP zero"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP negative"), 1);
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_value"), 1);  // before the zero and sign tests
    EXPECT_EQ(count_lines(run.transcript, "POPUP blank"), 1);
}

TEST_F(Validators, DigitKeysAreCheckedOnceAndFormatsFollow) {
    set_key("c1", "RBPERCDEC", "10");
    set_key("c1", "STVALDEC", "3");
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("perc", rb_perc_decimals());
            note("perc_again", rb_perc_decimals());
            note("perc_num", rb_perc_numfmt());
            note("value_print", rb_value_printfmt());
            note("multi", rb_multunit_numfmt());
            note("blank", std::string("[") + rb_fmt_or_blank(rb_value_printfmt(), 0, 1) + "]");
            note("shown", rb_fmt_or_blank(rb_value_printfmt(), 1.5, 1));
            note("yn", std::string(rb_yes_no("")) + rb_yes_no("x"));
            note("warn", EncodeWarningNumber(42, 5));
            note("reset", rb_utype_numfmt(nullptr));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "perc"), "2");
    EXPECT_EQ(child_value(run.out, "perc_again"), "2");
    EXPECT_EQ(count_lines(run.transcript, "RBPERCDEC holds a value that is not valid"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "perc_num"), "N20.2");
    EXPECT_EQ(child_value(run.out, "value_print"), "%-20.3f");
    EXPECT_EQ(child_value(run.out, "multi"), "N20.0");
    EXPECT_EQ(child_value(run.out, "blank"), "[]");
    EXPECT_EQ(child_value(run.out, "shown"), "1.500               ");
    EXPECT_EQ(child_value(run.out, "yn"), "YN");
    EXPECT_EQ(child_value(run.out, "warn"), "   42");
    EXPECT_EQ(child_value(run.out, "reset"), "N20.");
}

TEST_F(Validators, CoverageGroupsAndLookups) {
    gettime();
    const long today_n = datchk(sysdate);
    const auto covgp = [](const char* contract, const char* group, int first, int last) {
        std::string r(108, '\0');
        char key[32];
        std::snprintf(key, sizeof key, "%-15.15s%-10.10s", contract, group);
        std::memcpy(r.data(), key, 25);
        std::snprintf(r.data() + 26, 41, "Group %s", group);
        std::memcpy(r.data() + 75, &first, 4);
        std::memcpy(r.data() + 79, &last, 4);
        std::memcpy(r.data() + 83, "EUR", 3);
        return r;
    };
    put_rows("c1", "rb/rbcovgp.m",
             {covgp("K1", "NOW", static_cast<int>(today_n - 5), 0), covgp("K1", "LATER", static_cast<int>(today_n + 5), 0),
              covgp("K1", "OVER", 0, static_cast<int>(today_n - 1))});
    std::string contc(71, '\0');
    std::snprintf(contc.data(), 26, "%-15.15s%-10.10s", "K7", "NOW");
    int setting = 12;
    std::memcpy(contc.data() + 42, &setting, 4);
    put_rows("c1", "rb/rbcontc.m", {contc});
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("now", rb_covgp_available("K1", "NOW", -1));
            note("later", rb_covgp_available("K1", "LATER", -1));
            note("over", rb_covgp_available("K1", "OVER", 0));
            note("missing", rb_covgp_available("K1", "NONE", 0));
            note("desc", rb_covgp_desc("K1", "NOW", 0));
            note("cur", rb_covgp_currency("K1", "NOW", 0));
            note("none", std::string("[") + rb_covgp_desc("K1", "NONE", 0) + "]");
            note("setting", rb_contc_setting("K7", "NOW"));
            char contract[16] = {};
            note("of", rb_contract_of_covgp("NOW", contract));
            note("contract", std::string(contract).substr(0, 2));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "now"), "1");
    EXPECT_EQ(child_value(run.out, "later"), "0");
    EXPECT_EQ(count_lines(run.transcript, "POPUP not_available"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "over"), "0");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "desc"), "Group NOW");
    EXPECT_EQ(child_value(run.out, "cur"), "EUR");
    EXPECT_EQ(child_value(run.out, "none"), "[]");
    EXPECT_EQ(child_value(run.out, "setting"), "12");
    EXPECT_EQ(child_value(run.out, "of"), "1");
    EXPECT_EQ(child_value(run.out, "contract"), "K7");
}

// A stock queue layer of the product in warehouse 01 with the serial.
std::string queue_layer(const char* product, const char* sequence, const char* serial) {
    std::string r(388, '\0');
    std::snprintf(r.data(), 29, "01%-20.20s%s", product, sequence);
    std::snprintf(r.data() + 30, 21, "%-20.20s", product);
    std::snprintf(r.data() + 50, 21, "%s", serial);
    return r;
}

TEST_F(Validators, SerialNumbersOfTheStockQueue) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            for (const std::string& layer : {queue_layer("BOLT", "000001", "SN'1"), queue_layer("BOLT", "000002", "SN3"),
                                             queue_layer("NUT", "000001", "")})
                if (!FileWrite(65, 2, layer.data(), 0)) note("write_failed", errcode);
            struct {
                const char* product;
                const char* serial;
                int missing;
                unsigned flags;
            } cases[] = {
                {"BOLT", "SN'1", 0, 0},  {"BOLT", "SN3", 0, 0},     {"BOLT", "SN2", 0, 0},
                {"BOLT", "", 0, RB_BLANK_OK}, {"BOLT", "", 0, 0}, {"NUT", "", 0, 0},
                {"NUT", "SN'1", 0, 0},  {"BOLT", "SN2", -1, 0},
            };
            int i = 0;
            for (const auto& c : cases) note("s" + std::to_string(i++), rb_serial_exists(c.product, c.serial, c.missing, c.flags));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "write_failed"), "") << run.transcript;
    const char* expected[] = {"1", "1", "0", "1", "0", "1", "0", "0"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(child_value(run.out, "s" + std::to_string(i)), expected[i]) << i;
    // Only the case that asks for it tells of the missing layer.
    EXPECT_EQ(count_lines(run.transcript, "does not exist"), 1) << run.transcript;
}

TEST_F(Validators, StockExtensionText) {
    set_projects("c1", {"DA0476"});
    const child_run run = in_process([] {
        open_company("c1");
        std::string row(1734, '\0');
        std::memcpy(row.data(), "01", 2);
        std::snprintf(row.data() + 2, 21, "BOLT");
        std::string x(343, '\0');
        std::snprintf(x.data(), 11, "MODEL-7");
        FXMarkColumns(8, -1);
        if (!FileWritex(8, 2, -1, row.data(), x.data(), 0, 0, 0)) note("write_failed", errcode);
        note("found", rb_stockr_text("BOLT                01"));
        note("missing", std::string("[") + rb_stockr_text("NUT                 01") + "]");
    });
    EXPECT_EQ(child_value(run.out, "write_failed"), "") << run.transcript;
    EXPECT_EQ(child_value(run.out, "found"), "MODEL-7");
    EXPECT_EQ(child_value(run.out, "missing"), "[]");
}

}  // namespace
