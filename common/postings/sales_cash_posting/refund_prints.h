// The prints of a refund run: a cheque per refund paid by cheque ('C') or
// by numbered payment ('P'), and the remittance advice that lists what
// each refund settles. Cheques carry the amount one word per digit
// ("cheque_form1", seven places, and "cheque_form3", nine places, with the
// payment's date in parts) or in the words of the currency's language
// ("cheque_form2", CHEQLANG "YES"). A remittance page that fills up ends
// with a "continued" total, its cheque part voided with asterisks, and the
// item's header starts the next page.
#pragma once
#include <string>
#include <vector>

struct slitem_row;

class refund_prints {
public:
    // Opens the spools: the cheque spool with cheque_form (none when
    // empty) and, with remittances, their two forms on it or, with
    // separate, on a spool of their own. customers: an open slcust.m.
    void open(const std::string& cheque_form, bool remittances, bool separate, bool language, int customers,
              const std::string& base_currency);
    // Ends the forms and closes the spools.
    void close();

    // The cheque of a refund record (its native row): number as printed.
    void cheque(const std::vector<char>& record, const std::string& number, int decimals, char method);

    // The remittance of one refund: its header (before its allocations),
    // a line per allocation (the open item and the amount allocated), a
    // line of the batch (the unallocated amount or the discount) and its
    // total.
    void remit_header(const std::vector<char>& record, int customers);
    void remit_detail(const slitem_row& item, double amount, int decimals, const std::string& currency);
    void remit_line(const std::vector<char>& record, const std::string& batch, const std::string& text,
                    double amount, int decimals);
    void remit_total(const std::vector<char>& record, const std::string& cheque_no, double amount, int decimals);

private:
    struct customer_text {
        std::string name, address[4];
    };
    customer_text customer_of(const std::vector<char>& record) const;
    void detail_line(const std::vector<std::pair<std::string, std::string>>& fields);

    std::string cheque_form_;
    bool remittances_ = false;
    bool language_ = false;
    int cheque_spool_ = -1;
    int remit_spool_ = -1;
    int customers_ = -1;
    std::string base_currency_;
    int page_ = 0;
    std::vector<char> header_record_;
    std::string currency_;
};
