// Pieces of the parameter prompts shared by their files. Internal to
// common/report_prompts.
#pragma once
#include <string>
#include <vector>

namespace qmx_detail {

// Makes the texts of "rw"/"rw_parameters" current for the guard's life
// (the forms stay as they are).
class msg_section_scope {
public:
    msg_section_scope();
    ~msg_section_scope();
    msg_section_scope(const msg_section_scope&) = delete;
    msg_section_scope& operator=(const msg_section_scope&) = delete;

private:
    std::string kept_;
};

// A duration: days, hours, minutes, seconds, each given or not.
struct duration {
    bool given[4] = {};
    long long value[4] = {};
};

// "1d2h" becomes "1 d 2 h": a blank between digits and other characters.
std::string split_digits(const std::string& text);
// The blank-separated tokens; their count, 9 for more than 8.
int tokenize(const std::string& text, std::vector<std::string>& tokens);
// Pairs of a number and a unit text, each unit once; false otherwise.
bool duration_parse(const std::vector<std::string>& tokens, duration& d);
long long duration_total(const duration& d);
// The message key of a duration out of range, or null.
const char* duration_range(const duration& d);
// True when the default stands for an open upper bound of the type.
bool open_bound(char type, const char* default_value);

}  // namespace qmx_detail
