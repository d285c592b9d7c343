// The text tables as the text routines see them: where each type keeps
// its key, print code and text. Internal to common/extended_texts.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xtext_detail {

struct text_table {
    int type;
    int file;              // catalogue file number
    int row_len;
    int doc_len;           // characters of the document key
    const char* doc_format;  // the document key in the text key
    int prin_at;           // -1: in the extension struct
    int text_at;
    // Characters of the text key: the document key and "%3d".
    int key_len() const { return doc_len + 3; }
};

// A row of any text table, with the extension struct of type 1.
struct text_row {
    char bytes[112];
    char x[4];
};

// The table of a type (1, 2, 3, 5, 6, 7), else null.
const text_table* table_of(int type);
// The document key as it begins the text key.
std::string doc_prefix(const text_table& t, const char* document_key);
// The text key of line n of the document.
std::string text_key(const std::string& prefix, int n);
// The print code of a row, "di" for a blank one; its text.
std::string row_prin(const text_table& t, const text_row& r);
std::string row_text(const text_table& t, const text_row& r);
// The rows whose key starts with prefix, in key order.
std::vector<text_row> rows_of(const text_table& t, const std::string& prefix, int slot);

}  // namespace xtext_detail
