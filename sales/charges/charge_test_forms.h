// Tests of documents that print charge lines: the delivered print forms
// carry no charge fields, so a test makes a data home of the real
// catalogues in which one form of one print file gains charge subforms,
// and points the process at it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/env.h"
#include "platform/print/print_forms.h"
#include "tables/charge_repository.h"

namespace charge_test {

// Makes the home beside the real one, with sections put after the line
// that opens form in print file print_file, and makes it the process's
// data home. The text of sections is in the print-file syntax. Returns
// the home (to be removed by the caller), or "" when the form is not in
// the file.
inline std::string charge_form_home(const std::string& tag, const std::string& print_file, const std::string& form,
                                    const std::string& sections) {
    namespace fs = std::filesystem;
    const std::string real_home = vestra_home();
    const std::string home = (fs::temp_directory_path() / (tag + "-" + std::to_string(getpid()))).string();
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home + "/data/print");
    for (const auto& e : fs::directory_iterator(real_home + "/data"))
        if (e.path().filename() != "print") fs::create_symlink(e.path(), home + "/data/" + e.path().filename().string());
    for (const auto& e : fs::directory_iterator(real_home + "/data/print"))
        if (e.path().filename() != print_file)
            fs::create_symlink(e.path(), home + "/data/print/" + e.path().filename().string());
    std::ifstream in(real_home + "/data/print/" + print_file);
    std::stringstream text;
    text << in.rdbuf();
    std::string prt = text.str();
    const std::string opening = "\nform " + form + " ";
    const size_t at = prt.find(opening);
    if (at == std::string::npos) return "";
    const size_t line_end = prt.find('\n', at + 1);
    prt.insert(line_end == std::string::npos ? prt.size() : line_end + 1, sections);
    std::ofstream(home + "/data/print/" + print_file) << prt;
    setenv("VESTRA_HOME", home.c_str(), 1);
    print_forms_reload();
    return home;
}

// An order-level discount charge of scheme as the charge calculation
// stores it: under the order's entity, with its value and the printing
// codes of the class (level 1) and the scheme (level 3).
inline void order_discount_charge(const char* order, int sequence, const char* scheme, double value) {
    char entity[16];
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", order);
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, CGRepSeqText(sequence)));
    char code[9];
    std::snprintf(code, sizeof code, "%-4.4s0001", scheme);
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2026", "01", scheme, "0001", code));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", order, scheme));
    r.lineord[0] = 'O';
    std::snprintf(r.chg_type, sizeof r.chg_type, "PCT");
    std::snprintf(r.ratequal, sizeof r.ratequal, "PERCENTAGE");
    std::snprintf(r.chg_qual, sizeof r.chg_qual, "GBP");
    r.chg_value = r.trancurrval = value;
    std::snprintf(r.print_total1, sizeof r.print_total1, "DISC");
    std::snprintf(r.print_total3, sizeof r.print_total3, "%s", scheme);
    common_test::put_row("ce/cgrepos.m", r);
}

}  // namespace charge_test
