// The release of a value from the open gross commitment of a requisition
// or order line under a reference: the outstanding values fall and an "R"
// row records the release, with its project mirror.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/po_numbers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// Takes a value off the first gross commitment row of one nominal code on a requisition or order
// line, then writes a movement row with the amount really taken. The line reference is parsed into
// a fixed-width key, the key finds header, line and coding row, and a leading R in the document
// number picks the requisition tables over the order tables. The ledger row, the movement and the
// project rows change in one transaction, with ok carried from step to step and a zero at the end
// undoing them all. A result of 1 also covers the cases with nothing to release.
constexpr int POHEAD_FILE = 48;
constexpr int PODET_FILE = 47;
constexpr int POREQ_FILE = 70;
constexpr int POREQD_FILE = 256;
constexpr int PRCOG_FILE = 982;
constexpr int READ_SLOT = 3;
constexpr int PROJECT_SLOT = 2;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

// The row's bytes start at offset 1, behind the letter that says which layout follows, so a reader
// checks byte 0 before casting data() + 1. Row has to be plain data because it is copied with
// memcpy.
template <class Row>
std::vector<char> prefixed(char letter, const Row& row) {
    std::vector<char> out(1 + sizeof row);
    out[0] = letter;
    std::memcpy(out.data() + 1, &row, sizeof row);
    return out;
}

// The result is copied out only after a successful read, so on false the caller's row still holds
// what it was initialised with.
template <class Row>
bool read_row(int file, const std::string& key, Row& row) {
    ponlcom_padded<Row> read;
    char k[64];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (!FileRead(file, READ_SLOT, 'D', 1, k, 0, &read, 0)) return false;
    row = read.row;
    return true;
}

}  // namespace

// The document is padded to 10 and the line right-aligned in 4, so "PO123/2" gives "PO123" and the
// key "PO123        2", while "R100/2" gives "R100      0002". Without a slash the line part is
// blank, or 0000 for a requisition. A null or blank reference leaves both results empty.
void ponlcom_line_ref_parse(std::string& document, std::string& line_key, const char* reference) {
    document.clear();
    line_key.clear();
    const std::string ref(reference ? reference : "");
    if (rtrim(ref).empty()) return;
    const size_t slash = ref.find('/');
    document = ref.substr(0, std::min<size_t>(slash == std::string::npos ? ref.size() : slash, 10));
    std::string line = slash == std::string::npos ? std::string() : ref.substr(slash + 1, 4);
    line = std::string(rtrim(line));
    char out[24];
    std::snprintf(out, sizeof out, "%-10.10s%4.4s", document.c_str(), line.c_str());
    line_key = out;
    // A requisition's line number is kept with leading zeros.
    if (!document.empty() && document[0] == 'R')
        for (size_t i = 10; i < line_key.size(); ++i)
            if (line_key[i] == ' ') line_key[i] = '0';
}

// The direct read just positions on the prefix; rows are then taken one by one until the prefix
// changes. The prefix must come in blank-padded to 15 characters, because the comparison uses it
// as passed. Both accounts are padded to 16, so trailing blanks do not matter and a null nominal
// matches a blank account. After a 0 the code argument may hold a row that did not match.
int ponlcom_coding_find(const char* prefix, const char* nominal, ponlcode_row& code) {
    char key[64];
    std::snprintf(key, sizeof key, "%-15.15s", prefix);
    char wanted[24];
    std::snprintf(wanted, sizeof wanted, "%-16.16s", nominal ? nominal : "");
    ponlcode_ext x{};
    FXMarkColumns(PONL_FILE, -1);
    FileReadx(PONL_FILE, READ_SLOT, -1, 'D', 1, key, 0, &code, &x, 0, sizeof code, sizeof x);
    for (;;) {
        FXMarkColumns(PONL_FILE, -1);
        if (!FileReadx(PONL_FILE, READ_SLOT, -1, 'N', 1, key, 0, &code, &x, 0, sizeof code, sizeof x) ||
            std::strncmp(code.coding_key, prefix, 15) != 0)
            return 0;
        char account[24];
        std::snprintf(account, sizeof account, "%-16.16s", text(code.account, 16).c_str());
        if (std::strcmp(account, wanted) == 0) return 1;
    }
}

// A missing header or line and a goods_vat_ind of V return 1 without any change, whereas a missing
// coding row returns 0. The project and expense arguments are merely tested for being filled in:
// the project that is updated comes from the coding row's extension.
int ponlcom_line_release(const char* reference, const char* line_reference, const char* nominal,
                         const char* project, const char* expense, double value) {
    if (!ponlcom_gross_kept()) return 1;
    app_context_scope context("po", "commitment_posting", 0);
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const std::string period6 = ponlcom_period6(period);
    const int decimals = nl_base_decimals(1);
    std::string document, line_key;
    ponlcom_line_ref_parse(document, line_key, line_reference);
    if (document.empty()) return 1;
    const bool requisition = document[0] == 'R';
    std::vector<char> h, l;
    if (requisition) {
        poreq_row header{};
        poreqd_row line{};
        if (!read_row(POREQ_FILE, text(line_key.c_str(), 10), header) || !read_row(POREQD_FILE, line_key, line))
            return 1;
        if (line.goods_vat_ind[0] == 'V') return 1;
        h = prefixed('R', header);
        l = prefixed('R', line);
    } else {
        pohead_row header{};
        podet_row line{};
        if (!read_row(POHEAD_FILE, text(line_key.c_str(), 10), header) || !read_row(PODET_FILE, line_key, line))
            return 1;
        if (line.goods_vat_ind[0] == 'V') return 1;
        h = prefixed('O', header);
        l = prefixed('O', line);
    }
    podetc_row link{};
    const bool linked = read_row(PODETC_FILE, line_key, link);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%c%-14.14s", requisition ? 'R' : 'O', line_key.c_str());
    ponlcode_row code{};
    if (!ponlcom_coding_find(prefix, nominal, code)) return 0;
    const std::string account = text(code.account, 16);

    // The earlier returns all leave before this point and so need no abort. From here on each path
    // must run down to the commit or abort at the end.
    dbi_beginx();
    ponlcom_tables tables;
    tables.open(h.data());
    int ok = 0;
    char first_key[64];
    std::snprintf(first_key, sizeof first_key, "%-16.16s%c%-14.14s%6d%6d", account.c_str(), requisition ? '1' : '2',
                  line_key.c_str(), std::atoi(text(code.coding_key + 23, 6).c_str()), 1);
    nlcohis_row first{};
    double taken = 0;
    // The release converts at the rates the commitment was converted at.
    ponlcom_conversion conversion;
    const std::string currency(h[0] == 'R' ? text(reinterpret_cast<const poreq_row*>(h.data() + 1)->currency_code, 3)
                                           : text(reinterpret_cast<const pohead_row*>(h.data() + 1)->currency_code, 3));
    // The conversion has to be loaded before the values are worked out below, and if any of these
    // conditions fails ok stays 0 and the transaction is aborted.
    if (tables.gross >= 0 &&
        ponlcom_conversion_of(PONLCOM_GROSS_FILE, tables.gross, first_key, currency.c_str(), conversion) &&
        ponlcom_grow_lock(first_key, tables.gross, first, true)) {
        // A release larger than what is outstanding takes what there is,
        // and its row says so, so that undoing it gives back no more.
        const double outstanding = first.ostransvalue;
        // With 100.00 outstanding, a release of 30.00 leaves 70.00, and one of 130.00 leaves 0.00
        // with 100.00 taken. The amount taken is the difference of the two outstanding values, not
        // the rounded argument, so the movement agrees with the row: 33.333 leaves 66.67 and takes
        // 33.33.
        first.ostransvalue = std::max(0.0, pellround(outstanding - value, decimals));
        taken = pellround(outstanding - first.ostransvalue, decimals);
        first.osbasevalue = conversion.base(first.ostransvalue, first.exrate, decimals);
        errcode = dbi_rewrt(tables.gross, &first, sizeof first, 0);
        dbi_unlock(tables.gross, 0);
        ok = errcode >= 0 ? 1 : 0;
    }
    nlcohis_row release{};
    if (ok) {
        // The defaults go in first, since the fields set below replace some of them and the base
        // value needs the exchange rate they bring.
        ponlcom_row_init(4, h.data(), l.data(), release, period);
        char grn[16];
        std::snprintf(grn, sizeof grn, "%-10.10s", reference ? reference : "");
        field_set(release.grninvno, grn);
        field_set(release.fulfilled, "n");
        release.transvalue = -taken;
        release.basevalue = conversion.base(release.transvalue, release.exrate, decimals);
        // The movement carries what is still outstanding after it, while its transvalue holds the
        // negative amount taken.
        release.ostransvalue = first.ostransvalue;
        release.osbasevalue = first.osbasevalue;
        field_set(release.prcokey_string,
                  ponlcom_next_key(requisition ? 'R' : 'O', tables.gross, account.c_str(), code.coding_key));
        ponlcom_row_keys(requisition ? 'R' : 'O', l.data(), linked ? &link : nullptr, release);
        ok = ponlcom_history_write(tables.gross, PONLCOM_GROSS_FILE, release, conversion.kept()) >= 0 ? 1 : 0;
    }
    ponlext_row ext{};
    if (ok && key_text("PR_INSTAL") == "YES" && project && expense && !rtrim(project).empty() &&
        !rtrim(expense).empty() && ponlcom_line_project(code, ext)) {
        prco_record row{};
        char pk[80];
        std::snprintf(pk, sizeof pk, "%-20.20s%-20.20s%-6.6s%c%-14.14s%6d", text(ext.project_code, 20).c_str(),
                      text(ext.exprev_code, 20).c_str(), period6.c_str(), requisition ? '1' : '2', line_key.c_str(),
                      1);
        if (FileRead(PRCOG_FILE, PROJECT_SLOT, 'D', 1, pk, 1, &row, 0)) {
            // The change must be taken before the old value is overwritten, as the summary is
            // moved by the difference: 100.00 falling to 70.00 passes -30.00.
            const double change = first.osbasevalue - row.row.osbasevalue;
            row.row.ostransvalue = first.ostransvalue;
            row.row.osbasevalue = first.osbasevalue;
            ok = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &row) != 0 ? 1 : 0;
            FileUnlock(PRCOG_FILE, PROJECT_SLOT);
            if (ok)
                ok = prcom_summary_update(text(ext.project_code, 20).c_str(), text(ext.exprev_code, 20).c_str(),
                                          period6.c_str(), 1, change, true);
            if (ok) {
                prco_record movement{};
                prco_row& pr = movement.row;
                prcom_next_key(requisition ? 'R' : 'O', code, ext, pr, period6.c_str(), true);
                ponlcom_prco_keys(pr, ext, l.data(), linked ? &link : nullptr, period6.c_str(), h.data());
                ponlcom_prco_fill(4, h.data(), l.data(), code, pr, period);
                std::memcpy(pr.grninvno, release.grninvno, sizeof pr.grninvno);
                std::memcpy(pr.fulfilled, release.fulfilled, sizeof pr.fulfilled);
                pr.transvalue = release.transvalue;
                pr.basevalue = release.basevalue;
                pr.ostransvalue = release.ostransvalue;
                pr.osbasevalue = release.osbasevalue;
                conversion.keep(PRCOG_FILE, movement);
                ok = FileWrite(PRCOG_FILE, PROJECT_SLOT, &movement, 0) != 0 ? 1 : 0;
            }
        } else if (errcode != MISSING) {
            // A project row that is simply absent lets the ledger release stand without a mirror;
            // any other read error undoes the whole release.
            ok = 0;
        }
    }
    tables.close();
    if (!ok) {
        dbi_abortx();
        return 0;
    }
    return dbi_commitx() >= 0 ? 1 : 0;
}
