// Test support of the document print services: order headers and lines
// of the temporary company, and the print list emptied between tests.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/print/print_forms.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"

namespace document_print_test {

using namespace common_test;

// An order header with its number and customer; the code fields as given.
inline ophead_row header(const char* order, const char* customer = "C1", const char* code1 = "",
                         const char* code2 = "", const char* code3 = "") {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", order);
    std::snprintf(h.customer, sizeof h.customer, "%s", customer);
    std::snprintf(h.tran_code1, sizeof h.tran_code1, "%s", code1);
    std::snprintf(h.tran_code2, sizeof h.tran_code2, "%s", code2);
    std::snprintf(h.tran_code3, sizeof h.tran_code3, "%s", code3);
    return h;
}

// An order line: type ' ' (goods) unless given, net price and despatched
// quantity.
inline opdet_row line(const char* order, int number, char type, double price, double despatched) {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4u", order, static_cast<unsigned>(number) % 10000u);
    l.line_type[0] = type;
    l.net_price = price;
    l.despatched_qty = despatched;
    return l;
}

// A handle on a table of the company (relative path), opened for writing.
inline int open_table(const char* path) {
    int handle = -1;
    AOpen(path, nullptr, 0, &handle, 1, 0);
    return handle;
}

// In a child process: the print forms of the data home and, besides them,
// the forms of text (a catalogue of its own), as if the data home held it.
// Each call makes a data home of its own.
inline void add_print_forms(const std::string& text) {
    namespace fs = std::filesystem;
    static int homes = 0;
    const fs::path home =
        temp_company()->root() / ("home-" + std::to_string(getpid()) + "-" + std::to_string(++homes));
    const fs::path data = fs::path(build_source_dir()) / "data";
    fs::create_directories(home / "data" / "print");
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.path().filename() == "print") continue;
        fs::create_directory_symlink(entry.path(), home / "data" / entry.path().filename());
    }
    for (const auto& entry : fs::directory_iterator(data / "print"))
        fs::create_symlink(entry.path(), home / "data" / "print" / entry.path().filename());
    std::ofstream(home / "data" / "print" / "zz_fixture.prt") << text;
    setenv("VESTRA_HOME", home.c_str(), 1);
    print_forms_reload();
}

// The same for a stretch of the test's own process: the data home it
// replaced is put back, and the print forms read from it again, at the end
// of the scope.
class fixture_print_forms {
public:
    explicit fixture_print_forms(const std::string& text) {
        if (const char* home = std::getenv("VESTRA_HOME")) home_before_ = home;
        else had_home_ = false;
        add_print_forms(text);
    }
    ~fixture_print_forms() {
        if (had_home_) setenv("VESTRA_HOME", home_before_.c_str(), 1);
        else unsetenv("VESTRA_HOME");
        print_forms_reload();
    }
    fixture_print_forms(const fixture_print_forms&) = delete;
    fixture_print_forms& operator=(const fixture_print_forms&) = delete;

private:
    std::string home_before_;
    bool had_home_ = true;
};

}  // namespace document_print_test
