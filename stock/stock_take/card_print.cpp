// st_take_card_print: the print run of stock-take cards. For each card of
// the range it clears the lines a new run makes again, generates the
// lines of a normal card at its first print, freezes the book figures
// (card_freeze.cpp), sorts the lines by product or bin, prints them for
// the counters, renumbers them in printed order and stamps the header.
// Each card's work is one transaction, taken while the card's lock row in
// stlock.m holds it: a card is wholly done or left as it was.
#include "stock/stock_take/card_print.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/startup/programs.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/works/clock_times/clock_times.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/company_address.h"
#include "records/services/using.h"
#include "stock/stock_take/card_print_run.h"

namespace {

// The number by which the extension engine calls know the stock table. detail_gen needs it when
// the D to F groups are in use, because those groups are in the extension struct. The other stock
// reads here go straight to the table handle.
constexpr int STOCK_FILE = 8;

std::string_view trimmed(const char* field, size_t width) { return rtrim(field_text(field, width)); }

// The value of a system key without trailing blanks. A key that is not there gives an empty
// string, so callers test for empty and never for null.
std::string key_text(const char* name) {
    const char* v = syskey_get(name, "00");
    return std::string(rtrim(v ? v : ""));
}

bool yes_letter(char c) { return c == 'y' || c == 'Y'; }

// The settings of the run and its tables.
void settings_read(take_print_run& r) {
    // The queue is in use when STLIFOFIFO begins with L or F, and this decides how the whole run
    // freezes, reprints and chooses its print form. Any other value, or none, means no queue.
    const std::string fifo = key_text("STLIFOFIFO");
    r.queue = !fifo.empty() && (fifo[0] == 'L' || fifo[0] == 'F');
    const std::string qty = key_text("STQTYDEC");
    // Only the first character counts, so "2" gives 2 decimals; an empty or non-numeric value
    // gives 0. STVALDEC below is read as a whole number and falls back to 2 when empty.
    r.qty_dec = !qty.empty() && std::isdigit(static_cast<unsigned char>(qty[0])) ? qty[0] - '0' : 0;
    const std::string val = key_text("STVALDEC");
    r.val_dec = val.empty() ? 2 : std::atoi(val.c_str());
    r.show_bin = key_text("STSHOWBIN") == "YES";
    r.pallets = using_da0405() != 0;
    r.statuses = using_da0545() != 0;
    r.groups_d_f = using_da0512() != 0;
}

// A table that does not open ends the run here, so the code after tables_open can use its handles
// without testing them.
void open_table(const char* name, int* handle) {
    const std::string path = st_take_path(name);
    AOpen(path.c_str(), nullptr, 0, handle, 1, 0);
    if (*handle < 0) aborterr(fmsg("open_failed", name, errcode));
}

void tables_open(take_print_run& r) {
    open_table("stock.m", &r.stock);
    open_table("sttakeh.m", &r.headers);
    open_table("sttaked.m", &r.lines);
    // The layers table is opened only with the queue, which is why tables_close tests each handle
    // before closing it.
    if (r.queue) open_table("stque.m", &r.layers);
}

// The run's tables serve every card it prints, from tables_open to here.
void tables_close(take_print_run& r) {
    for (int* h : {&r.stock, &r.headers, &r.lines, &r.layers}) {
        // Setting the handle to -1 makes a second close do nothing.
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

// A line with its extension struct.
struct card_line {
    sttaked_row line{};
    sttaked_x x{};
};

// The card's lines with their extensions, in key order.
std::vector<card_line> lines_with_x(take_print_run& r) {
    std::vector<card_line> out;
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the card number alone, the 6 bytes with which every line key of the card begins.
    // This read only places the handle in front of the card's lines, so its result is ignored and
    // the loop below starts with the next row.
    std::snprintf(key, sizeof key, "%-6.6s", r.h.card_number);
    {
        const errcode_kept kept;
        ARead(r.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    for (;;) {
        card_line l;
        FXMarkColumns(ST_TAKE_LINE_FILE, ST_TAKE_LINE_X_FILE);
        if (!FileReadx(ST_TAKE_LINE_FILE, -1, r.lines, 'N', 1, key, 0, &l.line, &l.x, 0, sizeof l.line, sizeof l.x))
            break;
        // The next read runs on into the following card, so the card number at the front of the
        // line key ends the loop.
        if (std::memcmp(l.line.line_key, r.h.card_number, 6) != 0) break;
        out.push_back(l);
    }
    return out;
}

// "delete_detail": what a new run makes again is erased; a hand-selected
// card reprinted without the queue goes back to bare selection lines.
void delete_detail(take_print_run& r) {
    take_status(r, "status", fmsg("deleting"));
    const bool normal = std::toupper(static_cast<unsigned char>(r.h.card_type[0])) == 'N';
    // take_card_lines has read all the lines into a vector before the first erase, so erasing and
    // rewriting here cannot disturb the reading.
    for (sttaked_row line : take_card_lines(r)) {
        if (r.failed) return;
        const char kind = line.line_key[6];
        // At the first print of a normal card every line goes, its selection lines too, because
        // detail_gen makes them again from the ranges. In other cases the selection lines of the
        // card are the clerk's choice and must survive; just the frozen and marker lines are
        // erased.
        if ((r.first_print && normal) || kind == ST_TAKE_FROZEN || kind == ST_TAKE_MARKER) {
            take_line_erase(r, line.line_key);
        } else if (!r.first_print && r.h.card_type[0] == 'S' && !r.queue) {
            sttaked_row bare{};
            // Key and product are carried over and the status is set; all other fields go back to
            // zero, so no book figure of the earlier print stays in the line.
            std::memcpy(bare.line_key, line.line_key, sizeof bare.line_key);
            std::memcpy(bare.product, line.product, sizeof bare.product);
            bare.line_status[0] = 'A';
            take_line_rewrite(r, bare);
        }
    }
}

// "detail_gen": the selection lines of a normal card from its ranges.
void detail_gen(take_print_run& r) {
    take_status(r, "status", fmsg("stock_gen"));
    // Hands the card's ranges to the filter that st_take_product_selected applies below, so it
    // must run before the loop.
    st_take_filter_set(r.h, r.hx, r.queue, r.groups_d_f);
    char from[RECORD_KEY_MAX + 1] = {};
    // Stock keys are the warehouse in 2 bytes followed by the product. For warehouse 01 and first
    // product P008 the walk starts at "01P008"; with a blank first product it starts at the
    // beginning of the warehouse.
    std::snprintf(from, sizeof from, "%-2.2s%s", r.h.warehouse, std::string(trimmed(r.h.prod_from, 22)).c_str());
    const std::string to_product(trimmed(r.h.prod_to, 22));
    char to[32] = {};
    std::snprintf(to, sizeof to, "%-2.2s%-20.20s", r.h.warehouse, to_product.c_str());
    long count = 0;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", from);
    stock_row s{};
    stock_x x{};
    // One reader for both ways of walking the stock: mode D reads the exact key and N the next
    // one. With the D to F groups the extension must be read too; otherwise x stays blank and the
    // cheaper plain read does.
    auto read = [&](char mode) {
        if (r.groups_d_f) {
            FXMarkColumns(STOCK_FILE, -1);
            return FileReadx(STOCK_FILE, -1, r.stock, mode, 1, key, 0, &s, &x, 0, sizeof s, sizeof x) != 0;
        }
        return ARead(r.stock, mode == 'D' ? DBI_EQUAL : DBI_NEXT, key, 1, 0, &s, sizeof s) >= 0;
    };
    bool ok = read('D');
    // The first product of the range need not exist. When the exact read misses, the walk begins
    // with the next key after it.
    if (!ok) ok = read('N');
    for (; ok && !r.failed; ok = read('N')) {
        if (std::memcmp(s.warehouse, r.h.warehouse, 2) != 0) break;
        // A blank last product sets no upper bound, so the walk then ends with the warehouse. The
        // bound itself is included: with P010 as the last product, P010 is still taken and P011
        // ends the loop.
        if (!to_product.empty() && stock_row_key(s).compare(std::string_view(to, 22)) > 0) break;
        take_status(r, "stock", std::string(trimmed(s.product, sizeof s.product)));
        if (!st_take_product_selected(s, x)) continue;
        sttaked_row line{};
        st_take_line_init(line);
        // The count goes up only for products that pass the filter, so the selection lines are
        // numbered from 1 without gaps and count ends as the number of items for the header.
        field_set(line.line_key, st_take_line_key(r.h.card_number, ST_TAKE_SELECTION, ++count, ""));
        line.line_status[0] = 'N';
        st_take_blank_set(line.bin, trimmed(s.standard_bin, sizeof s.standard_bin));
        st_take_blank_set(line.product, trimmed(s.product, sizeof s.product));
        take_line_write(r, line, nullptr);
    }
    // This changes the header in memory only; card_work writes it at the end of the same
    // transaction.
    r.h.num_items = static_cast<int32_t>(count);
}

// The count box of a line: '[', the fill, the decimal mark d places from
// the end, ']'.
std::string count_box(const take_print_run& r, const stock_row* s) {
    // The message two_chars supplies the fill character and the decimal mark, in that order; '_'
    // and '.' stand in when it is too short.
    const std::string chars = fmsg("two_chars");
    const char fill = chars.size() > 0 ? chars[0] : '_';
    const char mark = chars.size() > 1 ? chars[1] : '.';
    int d = r.qty_dec;
    // The product's own number of decimals goes before the system setting when it is a digit. A
    // blank or missing one, or a product not found, leaves the setting in force.
    if (s && s->number_of_dp[0] != '\0' && s->number_of_dp[0] != ' ' &&
        std::isdigit(static_cast<unsigned char>(s->number_of_dp[0])))
        d = s->number_of_dp[0] - '0';
    // The box is 22 characters wide, with the brackets at positions 0 and 21. With 2 decimals the
    // mark goes to position 18, which leaves positions 19 and 20 for the decimals; with 0 decimals
    // there is no mark.
    std::string box(22, fill);
    box[0] = '[';
    box[21] = ']';
    if (d > 0 && d < 20) box[static_cast<size_t>(20 - d)] = mark;
    return box;
}

// The section name must be the same for printing the lines and for closing the scroll in
// sort_and_spool, so both take it from here.
const char* detail_section(const take_print_run& r) { return r.order == 'b' ? "bin_detail" : "prod_detail"; }

// The values of the ranges section at the top of each page. items is the count in the header,
// while items_on_card is the number of lines this run prints, so sort_and_spool must set it before
// the first print_header.
std::vector<print_pair> range_fields(const take_print_run& r) {
    const sttakeh_row& h = r.h;
    std::vector<print_pair> f{
        {"description_1", std::string(trimmed(h.description_1, 32))},
        {"description_2", std::string(trimmed(h.description_2, 32))},
        {"description_3", std::string(trimmed(h.description_3, 32))},
        {"description_4", std::string(trimmed(h.description_4, 32))},
        {"items", std::to_string(h.num_items)},
        {"items_on_card", std::to_string(r.items_on_card)},
        {"w_house", std::string(trimmed(h.warehouse, 4))},
        {"prod_rng_1", std::string(trimmed(h.prod_from, 22))},
        {"prod_rng_2", std::string(trimmed(h.prod_to, 22))},
        {"anala_rng_1", std::string(trimmed(h.anala_from, 12))},
        {"anala_rng_2", std::string(trimmed(h.anala_to, 12))},
        {"analb_rng_1", std::string(trimmed(h.analb_from, 12))},
        {"analb_rng_2", std::string(trimmed(h.analb_to, 12))},
        {"analc_rng_1", std::string(trimmed(h.analc_from, 12))},
        {"analc_rng_2", std::string(trimmed(h.analc_to, 12))},
        {"abc", std::string(trimmed(h.abc, 2))},
        {"date", datconv(r.today)},
    };
    char clock[8] = {};
    minutes_to_clock(clock, r.minutes, sizeof clock);
    f.push_back({"time", clock});
    if (r.groups_d_f) {
        const char* groups[3] = {r.hx.chanald, r.hx.chanale, r.hx.chanalf};
        const char* names[3] = {"anald_rng", "anale_rng", "analf_rng"};
        // Each extension field holds a whole range: the first 12 bytes are its lower bound and the
        // next 12 its upper bound.
        for (int g = 0; g < 3; ++g) {
            f.push_back({std::string(names[g]) + "_1", std::string(trimmed(groups[g], 12))});
            f.push_back({std::string(names[g]) + "_2", std::string(trimmed(groups[g] + 12, 12))});
        }
        for (const char* label : {"product_group", "dash", "D_msg", "E_msg", "F_msg"}) {
            const std::string key = std::string(label) == "product_group" ? "product_group_msg"
                                    : std::string(label) == "dash"        ? "dash_msg"
                                                                          : label;
            f.push_back({label, fmsg(key)});
        }
    }
    return f;
}

// Adds one to the page number before printing it. sort_and_spool sets it to 0 for each card, so
// every card starts at page 1.
void print_header(take_print_run& r) {
    ++r.page;
    printfld("header", "card_number", std::string(trimmed(r.h.card_number, 8)), "page", std::to_string(r.page),
             "company[1]", company_address_lines()[0]);
    printtxt("blank_scroll");
    printtxt("blank_scroll");
    printfld_list("ranges", range_fields(r));
    printtxt(r.order == 'b' ? "bin_sub_header" : "prod_sub_header");
    printtxt("blank_scroll");
}

std::vector<print_pair> detail_fields(take_print_run& r, const card_line& l) {
    const sttaked_row& line = l.line;
    stock_row s{};
    stock_x sx{};
    // A product no longer in the stock table still prints: product, bin and batch data come from
    // the line, and the fields taken from the stock row are left empty.
    const bool found = take_stock_read(r, trimmed(line.product, sizeof line.product), s, sx);
    const bool traceable = found && s.traceability[0] != 'N';
    const std::string serial(trimmed(line.serial_number, sizeof line.serial_number));
    char quantity[32];
    // A line with a serial number is one piece that is there or not, so it prints the number and a
    // small tick box instead of the box for a counted quantity.
    if (!serial.empty())
        std::snprintf(quantity, sizeof quantity, "%-20.20s%-3.3s", serial.c_str(), "[ ]");
    else
        std::snprintf(quantity, sizeof quantity, "%s", count_box(r, found ? &s : nullptr).c_str());
    int d = r.qty_dec;
    if (found && std::isdigit(static_cast<unsigned char>(s.number_of_dp[0]))) d = s.number_of_dp[0] - '0';
    std::vector<print_pair> f{
        {"product", std::string(trimmed(line.product, sizeof line.product))},
        {"bin", r.show_bin || traceable ? std::string(trimmed(line.bin, sizeof line.bin)) : std::string()},
        {"batch", found && !traceable ? fmsg("non_tracked").substr(0, 11)
                                      : std::string(trimmed(line.batch, sizeof line.batch))},
        {"source", std::string(trimmed(line.source, sizeof line.source))},
        {"lot_number", std::string(trimmed(line.lot_number, sizeof line.lot_number))},
        {"passed", std::string(trimmed(line.passed, sizeof line.passed))},
        {"expiry", line.expiry > 0 ? datconv(line.expiry) : std::string()},
        {"units", found ? std::string(trimmed(s.unit_code, sizeof s.unit_code)) : std::string()},
        {"short_desc", found ? std::string(trimmed(s.description, sizeof s.description)) : std::string()},
        {"alpha_code", found ? std::string(trimmed(s.alpha_code, sizeof s.alpha_code)) : std::string()},
        {"long_desc", found ? std::string(trimmed(s.long_description, sizeof s.long_description)) : std::string()},
        {"exp_qty", encnum(line.frozen_qty, d)},
        {"quantity", quantity},
    };
    if (r.pallets) f.push_back({"pallet_number", std::string(rtrim(field_text(l.x.pallet_number)))});
    return f;
}

// Bin and product are compared over their full fixed width, padding included.
std::string order_key(const take_print_run& r, const sttaked_row& line) {
    return r.order == 'b' ? std::string(line.bin, 10) : std::string(line.product, 20);
}

// "sort_it_and_spool_it": the lines taken off the card, sorted, printed
// and written back numbered in printed order.
void sort_and_spool(take_print_run& r) {
    // Works in two passes. The first erases all lines it takes and keeps them in memory, the
    // second writes them back under new numbers. Doing both in one pass could give a line a number
    // that another line, not yet moved, still has.
    take_status(r, "status", fmsg("sorting"));
    const bool average = r.refreeze && take_any_cons(r);
    std::vector<card_line> taken;
    for (card_line& l : lines_with_x(r)) {
        if (r.failed) return;
        // With the queue only the frozen lines are printed and renumbered; selection and marker
        // lines stay in the table as they are. Without the queue all lines are taken, and each is
        // written back with a blank extension.
        if (r.queue && l.line.line_key[6] != ST_TAKE_FROZEN) continue;
        if (!r.queue) l.x = sttaked_x{};
        // Averaging applies only to a refreeze of a consolidated card. Lines with a serial number,
        // lines keyed as untracked and lines without a consolidation weight are passed over.
        if (average && trimmed(l.line.serial_number, 22).empty() &&
            std::memcmp(l.line.line_key + 13, ST_TAKE_UNTRACKED, 6) != 0 && l.line.consol_weight > 0)
            st_take_consol_average(r, l.line);
        take_line_erase(r, l.line.line_key);
        taken.push_back(l);
    }
    r.items_on_card = static_cast<int>(taken.size());
    // The sort is stable, so lines with the same bin or product keep the order of their keys.
    std::stable_sort(taken.begin(), taken.end(), [&](const card_line& a, const card_line& b) {
        return order_key(r, a.line) < order_key(r, b.line);
    });
    r.page = 0;
    if (r.print) {
        take_status(r, "status", fmsg("spooling"));
        take_status(r, "stock", "");
        print_header(r);
    }
    long count = 0;
    for (card_line& l : taken) {
        if (r.failed) return;
        if (r.print) {
            const std::vector<print_pair> fields = detail_fields(r, l);
            // A result of -1 means the line did not fit on the page. The page is then closed, a
            // new one begun and the same line printed again; without the repeat it would be
            // missing from the card.
            if (printfld_list(detail_section(r), fields) == -1) {
                printtxt("footer");
                print_header(r);
                printfld_list(detail_section(r), fields);
            }
        }
        char number[8];
        // The number replaces bytes 7 to 12 of the key: the third line printed gets "000003". The
        // card number, the kind byte and the rest of the key stay, so the new keys cannot meet
        // those of another kind left on the card.
        std::snprintf(number, sizeof number, "%06ld", ++count % 1000000);
        std::memcpy(l.line.line_key + 7, number, 6);
        take_line_write(r, l.line, &l.x);
    }
    if (r.print) {
        scrollcr(detail_section(r));
        printtxt("footer");
    }
}

// The work of one card, in one transaction: false when a write failed
// (the transaction is then aborted and the card left as it was).
bool card_work(take_print_run& r) {
    // The run struct serves all cards, so what the last card left in it is cleared first. From
    // here on r.failed guards each step: once it is set, the later steps and the line writers do
    // nothing.
    r.failed = 0;
    r.frozen_count = r.marker_count = 0;
    r.consol.clear();
    dbi_transaction t;
    if (t.status() < 0) r.failed = t.status();
    // A refreeze works on the lines already there, so they must not be deleted. A first print or a
    // plain reprint starts by clearing them.
    if (!r.failed && !r.refreeze) delete_detail(r);
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(r.h.card_type[0])));
    if (!r.failed && type == 'N' && r.first_print) detail_gen(r);
    // The letter was made upper case above, so cards printed in bin order, which carry a small
    // letter, are handled like the others.
    if (!r.failed && (type == 'N' || type == 'R' || type == 'S')) {
        // Without the queue one routine serves first print, reprint and refreeze. With it, a
        // refreeze goes to st_take_batch_freeze, and the other two have their lines made by
        // st_take_batch_gen.
        if (!r.queue)
            st_take_phys_update(r);
        else if (r.refreeze)
            st_take_batch_freeze(r);
        else
            st_take_batch_gen(r);
    }
    if (!r.failed) sort_and_spool(r);
    if (!r.failed) {
        // The clock is read again because the run may have started long before this card was
        // finished. The time is kept as minutes of the day: 36000 seconds give 600, which is
        // 10:00.
        gettime();
        r.today = today();
        const int minutes = static_cast<int>(systimn(eff_time()) / 60);
        r.minutes = minutes;
        // A first print stamps both print and freeze and records the order in the case of the type
        // letter: N for product order, n for bin order. A refreeze moves only the freeze stamp,
        // and a plain reprint leaves all stamps alone.
        if (r.first_print) {
            r.h.card_type[0] = static_cast<char>(r.order == 'b' ? std::tolower(static_cast<unsigned char>(type))
                                                                : type);
            r.h.last_print_date = r.h.freeze_date = static_cast<int32_t>(r.today);
            r.h.last_print_time = r.h.freeze_time = minutes;
        } else if (r.refreeze) {
            r.h.freeze_date = static_cast<int32_t>(r.today);
            r.h.freeze_time = minutes;
        }
        FXMarkColumns(ST_TAKE_HEADER_FILE, -1);
        if (!FileRewritex(ST_TAKE_HEADER_FILE, -1, r.headers, &r.h, &r.hx, nullptr, sizeof r.h, sizeof r.hx))
            r.failed = errcode < 0 ? errcode : DBI_ERROR;
    }
    if (r.failed) {
        // The header in r.h may already carry new values here. They are not used again, because
        // the_business reads the header afresh for each card.
        t.abort();
        return false;
    }
    if (t.commit() < 0) {
        r.failed = errcode < 0 ? errcode : DBI_ERROR;
        return false;
    }
    return true;
}

// "the_business": every card of the range.
void the_business(take_print_run& r) {
    if (r.print) {
        // One spool is opened for the whole run, so the cards of a range come out as one print
        // job. The form depends on the queue.
        spoolopn(4, fmsg("title"));
        useprint(r.queue ? "print_form" : "stock_form");
    }
    gettime();
    r.today = today();
    r.minutes = static_cast<int>(systimn(eff_time()) / 60);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", r.first_key);
    {
        const errcode_kept kept;
        ARead(r.headers, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    // A blank last card leaves the bare "C" in last_key, a length of 1, and the run then goes on
    // to the last card in the table.
    const bool bounded = std::strlen(r.last_key) > 1;
    bool first = true;
    for (;;) {
        sttakeh_row row{};
        // The first card is the one asked for when it exists; after it (or
        // a missing one) the next in key order.
        int status = -1;
        if (first && std::strlen(r.first_key) > 1) {
            std::snprintf(key, sizeof key, "%s", r.first_key);
            status = ARead(r.headers, DBI_EQUAL, key, 1, 0, &row, sizeof row);
            if (status < 0) status = ARead(r.headers, DBI_NEXT, key, 1, 0, &row, sizeof row);
        } else {
            status = ARead(r.headers, DBI_NEXT, key, 1, 0, &row, sizeof row);
        }
        first = false;
        if (status < 0) break;
        char card[8] = {};
        std::snprintf(card, sizeof card, "%.7s", row.card_number);
        // Only the 6 bytes of the card number are compared, and the last card itself is included:
        // with C00003 as the bound, C00003 is printed and C00004 ends the run.
        if (bounded && std::strncmp(card, r.last_key, 6) > 0) break;
        // The card's lock; a busy card is tried again or skipped.
        bool skip = false;
        for (;;) {
            const int lock = st_take_card_lock(card, 1, r.headers);
            if (lock == 0) break;
            // A negative result is a database error, which asking again would not cure, so the
            // card is skipped with a message. A positive one means another holder has the card,
            // and the clerk chooses: F1 skips it, F9 tries again.
            if (lock < 0) {
                fpopmsg("lock_failed", rtrim(card), lock);
                skip = true;
                break;
            }
            if (poplist_keys({fmsg("try_it_again", rtrim(card))}, {1, 9}) == 1) {
                skip = true;
                break;
            }
        }
        if (skip) continue;
        char header_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(header_key, sizeof header_key, "%s", card);
        FXMarkColumns(ST_TAKE_HEADER_FILE, -1);
        // The header is read again now that the lock is held; the row found by the walk was read
        // before it and may have changed since.
        const bool read = FileReadx(ST_TAKE_HEADER_FILE, -1, r.headers, 'D', 1, header_key, 0, &r.h, &r.hx, 0,
                                    sizeof r.h, sizeof r.hx) != 0;
        // A reprint or refreeze passes over cards that were never printed, as they have no frozen
        // lines to work on. A first print takes every card of the range, also one printed before.
        if (read && (r.first_print || r.h.last_print_date != 0)) {
            take_status(r, "card", std::string(rtrim(card)));
            // A failed card is reported and the run goes on with the next one; its lock is
            // released below in either case.
            if (!card_work(r)) fpopmsg("card_failed", rtrim(card), r.failed);
        }
        st_take_card_lock(card, 3, r.headers);
        r.consol.clear();
        // The run's position in the cards: after this card.
        std::snprintf(key, sizeof key, "%s", card);
        const errcode_kept kept;
        ARead(r.headers, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
    take_status(r, "status2", fmsg("run_complete"));
    if (r.print) {
        endprint();
        spoolcl();
    }
}

// "enter_stuff": the range, order, first print and print answers. False
// when the clerk leaves.
bool enter_stuff(take_print_run& r) {
    char cards[2][6] = {};
    char sort_key[2] = "p";
    char first_print[2] = "y";
    char print_cards[2] = "y";
    // The field at which the next pass of the screen starts. Each refusal sets it to the field at
    // fault, so the clerk's other answers stay as typed.
    int start = 1;
    for (;;) {
        keys_allow_only({1, 9});
        keys_apply();
        fkeys(fmsg("list_179"));
        useform("main");
        usefield(1, "card_number", 1, cards[0], "S5");
        usefield(2, "card_number", 2, cards[1], "S5");
        usefield(3, "sort_key", 0, sort_key, "S1");
        usefield(4, "first_print", 0, first_print, "S1");
        usefield(5, "print_cards", 0, print_cards, "S1");
        WRecordSourceLocation("NEWGET", "card_print", __LINE__);
        const int key = newget(start, 0);
        if (key == 1) return false;
        if (key != 9 && key != 0) {
            bell();
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // A card typed as its number alone is the card of that number.
        auto padded = [](const char* typed) {
            std::string t(rtrim(typed));
            if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                t.insert(0, 5 - std::min<size_t>(5, t.size()), '0');
            return t;
        };
        const std::string from = padded(cards[0]), to = padded(cards[1]);
        if (!to.empty() && to < from) {
            fpopmsg("bad_card_range");
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // strchr also finds the closing zero byte of its string, so an empty answer would pass the
        // first test; the second one refuses it. The two checks below work the same way.
        if (!std::strchr("bBpP", sort_key[0]) || sort_key[0] == '\0') {
            fpopmsg("bad_sort_seq");
            start = 3;
            continue;
        }
        if (!std::strchr("yYnN", first_print[0]) || first_print[0] == '\0') {
            fpopmsg("bad_first_print");
            start = 4;
            continue;
        }
        if (!std::strchr("yYnN", print_cards[0]) || print_cards[0] == '\0') {
            fpopmsg("bad_print_ind");
            start = 5;
            continue;
        }
        std::snprintf(r.first_key, sizeof r.first_key, "C%s", from.c_str());
        std::snprintf(r.last_key, sizeof r.last_key, "C%s", to.c_str());
        r.order = static_cast<char>(std::tolower(static_cast<unsigned char>(sort_key[0])));
        r.first_print = yes_letter(first_print[0]);
        r.print = yes_letter(print_cards[0]);
        r.refreeze = false;
        // Asked only for a reprint: F8 freezes the levels anew, F4 prints the card again without
        // that. A first print always freezes, so it needs no question.
        if (!r.first_print) r.refreeze = poplist_keys({fmsg("refreeze_levels")}, {4, 8}) == 8;
        return true;
    }
}

}  // namespace

// ---- the steps the freeze shares

bool take_cons_prod(const take_print_run& r) { return std::toupper(static_cast<unsigned char>(r.h.cons_prod[0])) == 'Y'; }
bool take_cons_bin(const take_print_run& r) { return std::toupper(static_cast<unsigned char>(r.h.cons_bin[0])) == 'Y'; }
bool take_cons_lot(const take_print_run& r) { return std::toupper(static_cast<unsigned char>(r.h.cons_lot[0])) == 'Y'; }
bool take_any_cons(const take_print_run& r) { return take_cons_prod(r) || take_cons_bin(r) || take_cons_lot(r); }

// Reads a product in the card's warehouse and gives false when it is not there. The extension x
// always comes back blank, so a caller that needs the D to F groups cannot take them from here.
bool take_stock_read(take_print_run& r, std::string_view product, stock_row& row, stock_x& x) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", r.h.warehouse, std::string(product.substr(0, 20)).c_str());
    x = stock_x{};
    const errcode_kept kept;
    return ARead(r.stock, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// Reads the whole card before returning, so callers may erase or rewrite lines while they go
// through the result. An empty vector means a card without lines.
std::vector<sttaked_row> take_card_lines(take_print_run& r) {
    std::vector<sttaked_row> out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-6.6s", r.h.card_number);
    const errcode_kept kept;
    ARead(r.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    sttaked_row line{};
    while (ARead(r.lines, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        if (std::memcmp(line.line_key, r.h.card_number, 6) != 0) break;
        out.push_back(line);
    }
    return out;
}

namespace {
// Keeps the first failure of the card: later ones do not replace it, so the clerk is shown the
// status that started the trouble.
bool failed_with(take_print_run& r, int status) {
    if (status >= 0) return false;
    if (!r.failed) r.failed = status;
    return true;
}
}  // namespace

// With x the line goes through the extension engine together with its extension; with null only
// the line itself is written. The line writers all return false at once after an earlier failure,
// so callers can loop on without testing each call.
bool take_line_write(take_print_run& r, const sttaked_row& line, const sttaked_x* x) {
    if (r.failed) return false;
    if (x) {
        FXMarkColumns(ST_TAKE_LINE_FILE, ST_TAKE_LINE_X_FILE);
        const bool ok = FileWritex(ST_TAKE_LINE_FILE, -1, r.lines, &line, x, 0, sizeof line, sizeof *x) != 0;
        return !failed_with(r, ok ? 0 : (errcode < 0 ? errcode : DBI_ERROR));
    }
    return !failed_with(r, AWrite(r.lines, &line, sizeof line, 0));
}

bool take_line_rewrite(take_print_run& r, const sttaked_row& line) {
    if (r.failed) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.19s", line.line_key);
    // ARewrite is given no key and replaces the handle's current row, so the line must be read by
    // its key first. A line that is missing makes the card fail.
    const int read = ARead(r.lines, DBI_EQUAL, key, 1, 1, nullptr, 0);
    if (failed_with(r, read)) return false;
    return !failed_with(r, ARewrite(r.lines, &line, sizeof line, 0));
}

bool take_line_erase(take_print_run& r, const char* line_key) {
    if (r.failed) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.19s", line_key);
    // The erase takes the handle's current row: the line itself.
    if (failed_with(r, ARead(r.lines, DBI_EQUAL, key, 1, 1, nullptr, 0))) return false;
    FileErasex(ST_TAKE_LINE_FILE, -1, r.lines, key, -1);
    return !failed_with(r, errcode < 0 ? errcode : 0);
}

void take_status(take_print_run& r, const char* field, const std::string& text) {
    // The screen name is empty until a form is open, and the message is then dropped.
    if (r.screen.empty()) return;
    putfield(r.screen, field, text);
}

int st_take_card_print(const char* application, const sttakeh_row* card, char order) {
    // The struct is static, so it is reset on each call to keep settings and handles of an earlier
    // run out of this one.
    static take_print_run r;
    r = take_print_run{};
    const bool own_app = card || !application || !*application;
    // When called with a card, this runs inside another program, whose application is saved here
    // and brought back by restapp at the end. Without a card it is a program of its own and ends
    // through finish.
    if (card) saveapp();
    setapp("st", own_app ? "st_take_card_print" : application, 10);
    settings_read(r);
    tables_open(r);
    if (!card) {
        blkscn();
        openform("main");
        header(fmsg("title"), "6.47.1.1");
        r.screen = "main";
        if (!enter_stuff(r)) {
            tables_close(r);
            finish(0);
        }
    } else {
        openform("tickover");
        r.screen = "tickover";
        // Both ends of the range are the one card, so the loop in the_business prints it and stops
        // at the next. No questions are asked: it is always a first print, on paper, in the order
        // given.
        std::snprintf(r.first_key, sizeof r.first_key, "%.7s", card->card_number);
        std::snprintf(r.last_key, sizeof r.last_key, "%.7s", card->card_number);
        r.first_print = r.print = true;
        r.order = static_cast<char>(std::tolower(static_cast<unsigned char>(order)));
        r.refreeze = false;
    }
    fkeys("");
    the_business(r);
    tables_close(r);
    if (!card) {
        flushscr();
        finish(0);
    }
    closform("tickover");
    restapp();
    // Failures have been shown to the clerk by the_business; the result is 0 in either case.
    return 0;
}

int st_take_card_print(program_params) {
    if (getco("st", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    // The order passed here has no effect: without a card it is taken from the clerk's answer in
    // enter_stuff.
    return st_take_card_print(nullptr, nullptr, 'p');
}
