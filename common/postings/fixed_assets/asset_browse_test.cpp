// The asset browse menu of the template entry on a temporary company with
// project DA0476: the asset found by model and serial number or by the
// system it is installed in, read with its contract columns.
#include "common/postings/fixed_assets/asset_browse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/extensions_projects_works.h"
#include "tables/fixed_assets.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void put_asset(const char* number, const char* description, const char* model_serial, const char* system) {
    famast_row a{};
    field_set(a.asset_no, number);
    field_set(a.description, description);
    put_row("fa/famast.m", a);
    famastc_row c{};
    field_set(c.base_key, number);
    char ms[40];
    std::snprintf(ms, sizeof ms, "%-31.31s", model_serial);
    std::memcpy(c.model_ser_no, ms, 31);
    field_set(c.system_number, system);
    put_row("fa/famastc.m", c);
}

TEST(AssetBrowse, TheAssetIsFoundByItsContractData) {
    install_projects({"DA0476"});
    set_key("FA_INSTAL", "YES");
    set_key("RB_INSTAL", "NO");
    for (const char* t : {"fa/famast.m", "fa/famastc.m"}) clear_table(t);
    put_asset("0000000042", "Press of the hall", "PRESS9    SER-0001", "SYS000002");
    put_asset("0000000043", "Lathe of the hall", "LATHE1    SER-0007", "SYS000001");
    struct browse_case {
        const char* keys;
        const char* number;
        const char* description;
    };
    // The model list is in model order (LATHE1 first), the system list in
    // system order (SYS000001 first), both starting at the top.
    const browse_case cases[] = {
        {"ENTER\nF9\n", "0000000043", "Lathe of the hall"},
        {"DOWN\nDOWN\nENTER\nDOWN\nF9\n", "0000000042", "Press of the hall"},
        {"F1\n", "", ""},
    };
    for (const auto& c : cases) {
        const std::string out = (company->root() / "browsed").string();
        const child_result r = in_process(
            [&] {
                fa_context ctx;
                fa_int_init(ctx);
                fa_table_handles handles;
                fa_tables_open(handles, ctx);
                famast_row a{};
                famast_x x{};
                char number[16] = {};
                const bool chosen = fa_asset_browse(handles.master, a, x, number);
                std::FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d|%s|%s|%s", chosen ? 1 : 0, std::string(rtrim(number)).c_str(),
                             std::string(field_text(a.description)).c_str(),
                             std::string(field_text(x.system_number)).c_str());
                std::fclose(f);
                fa_tables_close(handles);
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string got = slurp(out);
        if (!*c.number) {
            EXPECT_EQ(got.substr(0, 2), "0|") << got;
            continue;
        }
        EXPECT_EQ(got.substr(0, 2), "1|") << got << r.transcript;
        EXPECT_NE(got.find(std::string("|") + c.number + "|" + c.description + "|SYS"), std::string::npos)
            << got << r.transcript;
        // Without contract billing the menu offers no contract numbers.
        EXPECT_EQ(r.transcript.find("Contract Number"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("System Number"), std::string::npos) << r.transcript;
    }
}

}  // namespace
