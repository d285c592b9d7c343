// Clerks at scripted terminals on one demonstration company, for the runs
// that put the programs under strain (many clerks at once, programs killed
// mid-step): the company made as ./setup demo makes it on a chosen back
// end, and programs of the bundles started as processes of their own.
#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"

// The back ends a run is made on: "sqlite" always, "pg" where VESTRA_PG
// names a server that answers.
std::vector<std::string> clerk_backends();

// A company of its own under a temporary folder.
class clerk_company {
public:
    clerk_company() = default;
    ~clerk_company();
    clerk_company(const clerk_company&) = delete;
    clerk_company& operator=(const clerk_company&) = delete;

    // Makes the demonstration company on backend by the build's company
    // tool and programs, and opens it in this process. "" when it is made,
    // else what went wrong.
    std::string make(const std::string& backend);

    // One program run as a clerk: keys is its script; the run's files are
    // named after name; settings are environment settings of its own
    // ("NAME=value"). start_program's process id, -1 when it did not start.
    int start(const char* bundle, const char* program, const std::vector<std::string>& parameters,
              const std::string& keys, const std::string& name, const std::vector<std::string>& settings = {}) const;
    // Waits for pid up to bound: its exit status, -1 when it did not exit
    // normally, -2 when it was still running at the bound (it is then
    // killed and reaped).
    static int wait(int pid, std::chrono::milliseconds bound);
    // What run name left: its transcript and its error output.
    std::string transcript(const std::string& name) const;
    std::string errors(const std::string& name) const;

    // Sets a system key of the company through the company tool, as the
    // maintenance of the system keys does: true when it is set.
    bool set_key(const std::string& key, const std::string& value) const;
    // Adds a system key the company does not have yet, as the making of
    // the demonstration company puts one: true when it is added.
    bool add_key(const std::string& key, const std::string& value, const std::string& description) const;
    // The value of a system key as it stands on file, without its trailing
    // blanks ("" when the key is missing).
    static std::string key_value(const std::string& key);

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::vector<std::string> env_;
};

// The first value the transcript shows for field (a line `  field = "v"`
// whose value is not blank), trimmed; "" when there is none.
std::string transcript_value(const std::string& transcript, const std::string& field);

// The rows of the table at path of the open company, in key order.
template <class Row>
std::vector<Row> clerk_rows(const char* path) {
    std::vector<Row> rows;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return rows;
    Row r{};
    for (int s = dbi_read(h, DBI_FIRST, nullptr, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r))
        rows.push_back(r);
    dbi_close(h, 0);
    return rows;
}

// A fixed-width field as text without its trailing blanks.
inline std::string clerk_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// What the balance of customer holds beyond the value of his orders on
// file in the open company: an order's value stands on the balance exactly
// while it stands in the order's header, so this stays as it was whatever
// a clerk did or was killed at.
double balance_beyond_orders(const char* customer);
