// Test support of the letter tests: letter rows on the company a test
// works on (either back end), the projects installed there, and runs on
// that company opened afresh as a program opens it (the switches and the
// extension tables a process settles once are settled anew for each run).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_state.h"
#include "records/services/using.h"
#include "tables/extensions_ledgers.h"
#include "tables/letters.h"

namespace letter_test {

// The installed projects of company, seen by every process started
// afterwards and by this one from now on (the switches' answers it kept
// are forgotten).
inline void installed(const char* company, std::initializer_list<const char*> codes) {
    static int changes = 0;
    const std::filesystem::path file = db_company_dir(company) + "projects";
    {
        std::ofstream out(file);
        for (const char* c : codes) out << c << "\n";
    }
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::seconds(10 * ++changes));
    projects_forget();
    using_forget_kept();
}

// Runs body in this process with company opened afresh and the screen
// under the script driver (script: the keys); with screen false as a run
// without a user (no script, no terminal). Status 0 when every expectation
// inside held.
inline common_test::child_result in_company(const char* company, const std::function<void()>& body,
                                            const std::string& script = "", bool screen = true) {
    return common_test::in_process(body, script, company, screen);
}

// As in_company, in a child process of its own: for a body that ends the
// program or needs its finish handlers (a print job closed).
inline common_test::child_result in_company_child(const char* company, const std::function<void()>& body,
                                                  const std::string& script = "", bool screen = true) {
    return common_test::in_child(body, script, company, screen);
}

// A letter of account and invoice with its number, amount and status.
inline cmletts_row letter(long number, const char* account, const char* invoice, double amount, char status = 'A',
                          const char* reference = "ORDER1") {
    cmletts_row l{};
    char number_text[32];
    std::snprintf(number_text, sizeof number_text, "%06ld%4s", number, "");
    std::snprintf(l.letter_no, sizeof l.letter_no, "%-10.10s", number_text);
    std::snprintf(l.account_invoice, sizeof l.account_invoice, "%-8.8s%-10.10s", account, invoice);
    std::snprintf(l.reference, sizeof l.reference, "%s", reference);
    std::snprintf(l.series, sizeof l.series, "01");
    std::snprintf(l.invoice_date, sizeof l.invoice_date, "15/01/09");
    std::snprintf(l.due_date, sizeof l.due_date, "28/02/09");
    std::snprintf(l.sender_bank, sizeof l.sender_bank, "B1");
    std::memcpy(l.trans_code, "CP", 2);
    l.status[0] = status;
    l.amount = amount;
    l.second_amount = amount;
    l.currency_amount = amount;
    l.exchange_rate = 1.0;
    return l;
}

// Writes the row into the table at path of the open company (replacing the
// row of the same first key).
template <class Row>
void put(const char* path, const Row& row) {
    common_test::put_row(path, row);
}

// Empties the table at path of the open company.
inline void empty(const char* path) { common_test::clear_table(path); }

}  // namespace letter_test
