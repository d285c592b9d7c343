// Test support of the catalogue units' tests on the temporary company:
// system keys set and read behind the back of the code under test, rows
// put into tables, and pop-ups answered from a script with the transcript
// read back.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Writes or replaces the key of the sysdir.m of the current company (or of
// the company named; value up to 31 characters); removes it for a null
// value.
void test_put_key(const char* name, const char* value, const char* company = nullptr);
// The key's value as stored, up to its NUL ("<missing>" when it is missing).
std::string test_key_value(const char* name, const char* company = nullptr);

// Adds the rows (each exactly the table's row length) to the table at path
// (relative to the company directory).
void test_put_rows(const char* path, const std::vector<std::string>& rows);
// Erases every row of the table at path.
void test_empty_table(const char* path);
// The rows of the table at path in the order of key 1.
std::vector<std::string> test_rows(const char* path, int reclen);

// Makes FINPERCAL name calendar MAIN and puts its periods into cecaldr.m
// (when the table is empty): financial years 2023 and 2024 from April, a
// period a month (the periods of 2023 run to March 2024); calendar ALT,
// before it in key order, has two periods of 2022 (from January and July).
void test_financial_calendar();

// Pop-ups of the process answered from a script of keys (one a line, as
// the script driver takes them); shown() is what the transcript gained
// since then.
class test_popups {
public:
    explicit test_popups(const std::string& keys);
    // The process has no user again (later runs without one must not
    // wait for a key).
    ~test_popups();
    test_popups(const test_popups&) = delete;
    test_popups& operator=(const test_popups&) = delete;
    std::string shown() const;
    // Number of pop-ups with that message key in the transcript.
    int count(const std::string& key) const;

private:
    std::string transcript_;
    int testing_before_ = 0;
};

// Runs body while another process holds the lock of the row of key in the
// table at path (of company when one is named, else of the current
// company). False, with body not run, when the row could not be locked.
bool test_with_row_locked(const char* company, const char* path, const char* key, const std::function<void()>& body);

// Runs body in a child process (stdin from /dev/null, so that nobody is
// there to answer; the parent's handles closed first) and answers the
// child's exit status: body's result, -1 when it did not exit.
int test_in_child(const std::function<int()>& body);
