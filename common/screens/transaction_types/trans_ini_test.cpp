// The transaction types file on a temporary company: section lines of
// short names, key lines of 8 and 11 characters, the last of a repeated
// key, long lines, a missing file, and the browse of the types.
#include "common/screens/testing/same_process.h"
#include "common/screens/transaction_types/trans_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

// Where the file of the company lies.
std::filesystem::path ini_path() {
    std::string dir(rtrim(syskey_get("CEFILESDD", "00")));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    const std::filesystem::path name = rmc((dir + "trans.ini").c_str());
    return name.is_absolute() ? name : env->root() / "t1" / name;
}

void write_ini(const std::string& text) { std::ofstream(ini_path()) << text; }

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

const char* const kFile =
    "[ AB]\n"
    "DESCRIPTION=\"Sales between entities\"\n"
    "TRANTYPE=\"SI1\"\n"
    "BULK    = \"Y\"\n"
    "JOURNAL=\"Y\"\n"
    "AUTHORISER=\"NOT READ\"\n"
    "AUTHORISER =\"FIRST\"\n"
    "AUTHORISER = \"SECOND\"\n"
    "[CD ]\n"
    "DESCRIPTION=\"Blank after the name\"\n"
    "[XYZ]\n"
    "TRANTYPE=\"NOD\"\n"
    "[ZZZ]\n"
    "DESCRIPTION=\"Last type with a description that runs on\"\n";

TEST(TransIni, ShortNamesAreFoundByTheirSectionLine) {
    // A line longer than one read comes first: it is read in pieces.
    write_ini("; " + std::string(200, '-') + "\n" + kFile);
    struct row {
        const char* name;
        int result;
    } cases[] = {
        {"", -1}, {"   ", -1},  // a blank name passes without a section
        {"AB", -1}, {"XYZ", -1}, {"CD ", -1},
        {"CD", 0},               // its section line has the blank after the name
        {"AB ", 0},
        {"QQ", 0},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases) EXPECT_EQ(trans_ini_method(c.name, "SL", 1), c.result) << "'" << c.name << "'";
        EXPECT_EQ(trans_ini_method("QQ", "IE", 0), 0);
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP shortname_not_found (\"CD\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP shortname_not_found (\"QQ\")")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP shortname_not_found (\"AB\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST(TransIni, ValuesOfKeys) {
    write_ini(kFile);
    struct row {
        const char *name, *key, *value;
    } cases[] = {
        {"AB", "DESCRIPTION", "Sales between entities"},
        {"AB", "TRANTYPE", "SI1"},
        {"AB", "BULK", "Y"},            // 8 characters: the key and blanks
        {"AB", "JOURNAL", "dflt"},      // JOURNAL=" in the first 8 is not the key
        {"AB", "AUTHORISER", "SECOND"}, // 11 characters; the later line counts
        {"AB", "AUTOPOST", "dflt"},
        {"XYZ", "TRANTYPE", "NOD"},
        {"XYZ", "DESCRIPTION", "dflt"}, // the next section's key is not this one's
        {"QQ", "TRANTYPE", "dflt"},
    };
    for (const row& c : cases) EXPECT_STREQ(trans_ini_value(c.name, c.key, "dflt"), c.value) << c.name << " " << c.key;
}

TEST(TransIni, AMissingFileIsCreatedEmpty) {
    std::filesystem::remove(ini_path());
    const child_result r = in_process([] {
        EXPECT_EQ(trans_ini_method("AB", "SL", 0), 0);
        EXPECT_EQ(trans_ini_method("", "SL", 0), -1);
        EXPECT_STREQ(trans_ini_value("AB", "TRANTYPE", "none"), "none");
        char name[4] = "AB";
        fnkey = 5;
        EXPECT_FALSE(trans_ini_browse(name));
        EXPECT_EQ(fnkey, 0);
        EXPECT_STREQ(name, "AB");
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(std::filesystem::exists(ini_path()));
    EXPECT_EQ(std::filesystem::file_size(ini_path()), 0u);
    EXPECT_TRUE(has(r.transcript, "POPUP no_recs")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "There are no transaction types")) << r.transcript;
}

TEST(TransIni, TheBrowseOffersTheDescribedTypes) {
    write_ini(kFile);
    const child_result r = in_process([] {
        char name[4] = "AB";
        EXPECT_TRUE(trans_ini_browse(name));
        EXPECT_EQ(fnkey, 9);
        EXPECT_STREQ(name, "CD ");
        EXPECT_EQ(trans_ini_method(name, "SL", 0), -1);
        char kept[4] = "AB";
        EXPECT_FALSE(trans_ini_browse(kept));
        EXPECT_EQ(fnkey, 1);
        EXPECT_STREQ(kept, "AB");
    }, "DOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Sales between entities")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Blank after the name")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Last type with a description t\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "Last type with a description th")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "XYZ")) << r.transcript;  // no description
}

}  // namespace
