/*
 * Reads, writes and erases the payment detail rows of contracts in two tables, using one set of
 * templates for both; the functions at the end pick the table and its row type. Each table has one
 * shared handle, set by CM_OPEN or CM_ADOPT, and the row functions use it without opening it, so
 * the table must be open first. pack and unpack translate between a table row and a header plus a
 * detail record, the header fields being repeated in each row. Writes, rewrites and erases all end
 * in pay_action, while whole-contract deletion and the entry screen are handed on by file number.
 */
#include "common/orders/order_payments/contract_payments.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/payment_terms.h"

namespace {

// One contract payment table: its row type, name, directory key and the
// width of its contract part of the key.
template <class Row>
struct contract_table {
    // A pointer, so that the constant descriptors below can still change the handle they share
    // with every call.
    int* handle;
    const char* dirkey;
    const char* name;
    int file;
};

// -1 means the table is not open.
int sb_handle = -1;
int rb_handle = -1;
const contract_table<sbcservp_row> SB{&sb_handle, "SBFILESDD", "sbcservp.m", SBCSERVP_FILE};
const contract_table<rbconp_row> RB{&rb_handle, "RBFILESDD", "rbconp.m", RBCONP_FILE};

// Taken from the row type, so the key layout follows each table's own contract field.
template <class Row>
constexpr int contract_width() {
    return static_cast<int>(sizeof(Row::contract));
}

// value depends on the operation: the open mode for CM_OPEN, the handle to take over for CM_ADOPT,
// unused otherwise.
template <class Row>
int table_open(const contract_table<Row>& t, int operation, int value) {
    switch (operation) {
    case CM_OPEN: {
        // A repeated CM_OPEN gives back the handle already held, whatever mode value asks for.
        if (*t.handle >= 0) return *t.handle;
        std::string path(rtrim(syskey_get(t.dirkey, "01")));
        // Joins directory and name with exactly one slash: "data" and "data/" both give "data/"
        // plus the table name.
        if (!path.empty() && path.back() != '/') path += '/';
        path += t.name;
        int h = -1;
        AOpen(path.c_str(), nullptr, value, &h, 1, 0);
        *t.handle = h >= 0 ? h : -1;
        if (*t.handle >= 0) HandleResetOnClose(t.handle, nullptr);
        return *t.handle;
    }
    case CM_CLOSE:
        // The table stays open across calls from CM_OPEN until here.
        if (*t.handle >= 0) {
            // The shared handle is reset before the close, so the table counts as closed even when
            // dbi_close fails. The result is -1 either way; only errcode tells how the close went.
            const int h = *t.handle;
            *t.handle = -1;
            errcode = dbi_close(h, 0);
        }
        return -1;
    case CM_ADOPT:
        *t.handle = value;
        // Nothing is opened or closed here, the stored handle is just replaced.
        return *t.handle;
    default:
        // Any other operation only asks for the current handle, negative when the table is not
        // open.
        return *t.handle;
    }
}

template <class Row>
void make_key(char* key, size_t size, const char* contract, const char* detail) {
    // Both parts are padded with blanks on the right and null counts as blank, so detail "1" takes
    // up the last three characters as "1" and two blanks.
    std::snprintf(key, size, "%-*.*s%-3.3s", contract_width<Row>(), contract_width<Row>(), contract ? contract : "",
                  detail ? detail : "");
}

// Either target may be null. One that is given is cleared first, so nothing of a previously read
// row remains in it.
template <class Row>
void unpack(const Row& row, payterms_header* header, paydet_record* record) {
    if (header) {
        *header = payterms_header{};
        field_set(header->method, field_text(row.method));
        field_set(header->terms_class, field_text(row.terms_class));
        field_set(header->sales_type, field_text(row.sales_type));
        field_set(header->charge, field_text(row.charge_ind));
        field_set(header->description, field_text(row.description));
    }
    if (record) {
        *record = paydet_record{};
        field_set(record->term_no, field_text(row.detail));
        field_set(record->terms, field_text(row.terms));
        record->apportion = row.apportion;
        record->amount = row.amount;
        field_set(record->balance_ind, field_text(row.balance_ind));
        field_set(record->payment_type, field_text(row.payment_type));
        field_set(record->status, field_text(row.status));
    }
}

template <class Row>
void pack(Row* row, const char* contract, const payterms_header* header, const paydet_record* record) {
    *row = Row{};
    char key[RECORD_KEY_MAX + 1] = {};
    make_key<Row>(key, sizeof key, contract, record->term_no);
    // The contract and the detail number are the first fields of the row, so the key text is
    // copied over both at once, without its closing zero byte. The row then holds the same padded
    // bytes that pay_read searches for. record must not be null; without a header, the header
    // fields stay empty.
    std::memcpy(row, key, sizeof row->contract + 3);
    if (header) {
        field_set(row->method, field_text(header->method));
        field_set(row->terms_class, field_text(header->terms_class));
        field_set(row->sales_type, field_text(header->sales_type));
        field_set(row->charge_ind, field_text(header->charge));
        field_set(row->description, field_text(header->description));
    }
    field_set(row->terms, field_text(record->terms));
    row->apportion = record->apportion;
    row->amount = record->amount;
    field_set(row->balance_ind, field_text(record->balance_ind));
    field_set(row->payment_type, field_text(record->payment_type));
    field_set(row->status, field_text(record->status));
}

// Returns 1 with the targets filled, or 0 with them untouched. 'D' reads the exact contract and
// detail; 'N' reads the row after the handle's last position, so a loop over a contract needs an
// earlier read to start from.
template <class Row>
int pay_read(const contract_table<Row>& t, char mode, const char* contract, const char* detail, int lock,
             payterms_header* header, paydet_record* record) {
    Row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    make_key<Row>(key, sizeof key, contract, detail);
    if (mode == 'D') {
        if (ARead(*t.handle, DBI_EQUAL, key, 1, lock, &row, sizeof row) < 0) return 0;
    } else if (mode == 'N') {
        // The buffer carries no search key: contract only serves to check the row afterwards, and
        // detail plays no part in this mode.
        char next[RECORD_KEY_MAX + 1] = {};
        ARead(*t.handle, DBI_NEXT, next, 1, lock, &row, sizeof row);
        if (errcode == ENDFILE) {
            // The extra read sets errcode again, so ENDFILE is kept across it and the caller still
            // learns why no row came back.
            const int status = errcode;
            char start[RECORD_KEY_MAX + 1] = {};
            ARead(*t.handle, DBI_EQUAL, start, 1, 0, nullptr, 0);
            errcode = status;
        }
        if (errcode < 0) return 0;
        // The table has run on into another contract. A lock taken on that row is given back,
        // since the caller never sees the row.
        if (std::memcmp(row.contract, key, sizeof row.contract) != 0) {
            if (lock) dbi_unlock(*t.handle, 0);
            return 0;
        }
    } else {
        return 0;
    }
    unpack(row, header, record);
    return 1;
}

// Actions are '1' write, '2' rewrite and '3' erase. The answer is 1 or 0, with errcode holding the
// status.
template <class Row>
int pay_action(const contract_table<Row>& t, Row* row, char action) {
    switch (action) {
    case '1':
        AWrite(*t.handle, row, sizeof *row, 0);
        break;
    case '2': {
        Row stored{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, row, sizeof row->contract + 3);
        // The stored row is read with a lock first, because ARewrite is given no key and changes
        // the row the handle stands on. If that read fails, its status makes the answer 0.
        if (ARead(*t.handle, DBI_EQUAL, key, 1, 1, &stored, sizeof stored) < 0) break;
        // An identical row is not written again. The lock is released and errcode cleared, so the
        // caller sees success.
        if (std::memcmp(&stored, row, sizeof stored) == 0) {
            dbi_unlock(*t.handle, 0);
            errcode = 0;
            break;
        }
        ARewrite(*t.handle, row, sizeof *row, 0);
        break;
    }
    case '3':
        // Erases the row the handle stands on and ignores the row passed in, so the caller must
        // have just read the row to erase.
        AErase(*t.handle);
        break;
    default:
        errcode = DBI_ERROR;
        break;
    }
    return errcode >= 0 ? 1 : 0;
}

template <class Row>
int pay_write(const contract_table<Row>& t, const char* contract, const payterms_header* header,
              const paydet_record* record) {
    Row row{};
    pack(&row, contract, header, record);
    return pay_action(t, &row, '1');
}

template <class Row>
int pay_erase(const contract_table<Row>& t) {
    // Only fills the parameter; the erase does not look at it.
    Row row{};
    return pay_action(t, &row, '3');
}

int pay_delete(int file, const char* contract) {
    const int opened = paydet_file_open(file);
    const int all = paydet_delete_all(file, contract);
    // Closing the table sets errcode as well, so the status of the deletion is put back
    // afterwards.
    const int status = errcode;
    if (opened >= 0) paydet_file_close(file);
    errcode = status;
    return all;
}

int pay_details(int file, const char* contract, payterms_header* header, int mode) {
    // The entry is given today's date as text.
    const std::string date = datconv(today());
    return payterms_entry(file, contract, 1, header, nullptr, nullptr, date.c_str(), mode, 0);
}

}  // namespace

int sbcservp_file(int operation, int value) { return table_open(SB, operation, value); }
int rbconp_file(int operation, int value) { return table_open(RB, operation, value); }

int sbpay_read(char mode, const char* contract, const char* detail, int lock, payterms_header* header,
               paydet_record* record) {
    return pay_read(SB, mode, contract, detail, lock, header, record);
}
int rbpay_read(char mode, const char* contract, const char* detail, int lock, payterms_header* header,
               paydet_record* record) {
    return pay_read(RB, mode, contract, detail, lock, header, record);
}

int sbpay_write(const char* contract, const payterms_header* header, const paydet_record* record) {
    return pay_write(SB, contract, header, record);
}
int rbpay_write(const char* contract, const payterms_header* header, const paydet_record* record) {
    return pay_write(RB, contract, header, record);
}

// Contract and record are ignored here: what goes is the row last read through this table's
// handle, normally by sbpay_read or rbpay_read with lock.
int sbpay_erase(const char*, const paydet_record*) { return pay_erase(SB); }
int rbpay_erase(const char*, const paydet_record*) { return pay_erase(RB); }

int sbpay_delete(const char* contract) { return pay_delete(SBCSERVP_FILE, contract); }
int rbpay_delete(const char* contract) { return pay_delete(RBCONP_FILE, contract); }

// The row comes ready made, with its key padded as in make_key, since action '2' looks up the
// stored row by those leading bytes.
int sbpay_action(sbcservp_row* row, char action) { return pay_action(SB, row, action); }
int rbpay_action(rbconp_row* row, char action) { return pay_action(RB, row, action); }

// Only the header is passed on to the entry; the record parameter is not used.
int sbpay_details(const char* contract, payterms_header* header, paydet_record*, int mode) {
    return pay_details(SBCSERVP_FILE, contract, header, mode);
}
int rbpay_details(const char* contract, payterms_header* header, paydet_record*, int mode) {
    return pay_details(RBCONP_FILE, contract, header, mode);
}
