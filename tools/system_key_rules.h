// The values a company's system keys may take when the administrator sets
// them with the company command: each rule is the one the key's readers
// apply when they load it, so that a value they would refuse or misread
// (a lower-case "yes", a code length out of range) is refused at once.
#pragma once
#include <string>

// Looks up the stored value of another key of the same company (for rules
// that span keys): true and the value (trailing blanks removed) when found.
using system_key_lookup = bool (*)(const char* name, std::string& value);

// Checks value as the new value of the key name whose stored value is now
// current. Empty when the value may be set; else the refusal, as a message
// text naming the key. Reads other keys only through lookup.
std::string system_key_refusal(const std::string& name, const std::string& current, const std::string& value,
                               system_key_lookup lookup);
