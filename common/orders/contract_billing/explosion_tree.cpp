#include "common/orders/contract_billing/explosion_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/contract_billing/charge_enquiry.h"
#include "common/orders/contract_billing/coverage_group_browse.h"
#include "common/orders/contract_billing/edit_texts.h"
#include "common/orders/contract_billing/form_helpers.h"
#include "common/orders/contract_billing/maint_locks.h"
#include "common/orders/contract_billing/validators.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/services/using.h"

namespace {

constexpr int NEXT_PAGE_KEY = 6, PREVIOUS_PAGE_KEY = 7;  // F6, F7

}  // namespace

void RBInitExplosionTree(const char* form, explosion_tree* tree, int levels, int root_file, const char* root_key,
                         int enquiry, int show_actuals) {
    std::memset(tree, 0, sizeof *tree);
    std::snprintf(tree->form, sizeof tree->form, "%s", form ? form : "");
    std::snprintf(tree->root_key, sizeof tree->root_key, "%s", root_key ? root_key : "");
    tree->root_file = root_file;
    RBClearExplosionPage(tree, 1);
    for (int level = 0; level < RB_TREE_LEVELS; ++level) tree->level_files[level] = -1;
    tree->lines_per_page = RB_TREE_LINES;
    tree->levels = levels < 0 ? 0 : levels > RB_TREE_LEVELS ? RB_TREE_LEVELS : levels;
    tree->cursor_line = tree->cursor_level = 0;
    tree->page = 1;
    tree->enquiry = enquiry;
    tree->show_actuals = show_actuals;
}

void RBClearExplosionPage(explosion_tree* tree, int reset_menu) {
    std::memset(tree->shown, 0, sizeof tree->shown);
    std::memset(tree->codes, 0, sizeof tree->codes);
    std::memset(tree->line_owner, 0, sizeof tree->line_owner);
    std::memset(tree->line_dates, 0, sizeof tree->line_dates);
    if (fnkey == NEXT_PAGE_KEY) ++tree->page;
    if (fnkey == PREVIOUS_PAGE_KEY && tree->page > 1) --tree->page;
    if (reset_menu) tree->menu_position = 0;
    tree->more_to_come = 0;
}

// ---------------------------------------------------------------------------
// Building the trees.

namespace {

constexpr int TOP_KEY = 3, TOGGLE_KEY = 4, SELECT_KEY = 9, ACTUALS_KEY = 12, NOTES_KEY = 14;

std::string text_at(const char* row, int offset, int width) {
    std::string text(field_text(row + offset, static_cast<size_t>(width)));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}
double number_at(const char* row, int offset) {
    double value = 0;
    std::memcpy(&value, row + offset, sizeof value);
    return value;
}
std::string padded(const std::string& code, int width) {
    std::string out = code.substr(0, static_cast<size_t>(width));
    out.resize(static_cast<size_t>(width), ' ');
    return out;
}
int type_width(const char* type) {
    const int width = type && type[0] ? std::atoi(type + 1) : 0;
    return width > 0 && width <= 20 ? width : 20;
}

// One node of a level: its code, its row and the coverage contract that
// owns it (for the kinds under a coverage group).
struct tree_node {
    std::string code;
    std::string row;
    std::string owner;
    bool hidden = false;  // takes a line but is not offered in the menu
};

// What the unit keeps between a build and the menu and node actions.
struct unit_state {
    std::string contract;            // the tree's contract
    std::string user, group;          // of the two-level systems tree
    struct section_line {
        std::string price_cat, description, bill_to, bill_to_name;
    };
    section_line lines[RB_TREE_LINES];
    char columns = 'P';
};
unit_state& unit() {
    static unit_state state;
    return state;
}

// A kind of tree: how its levels are read and how a node is shown.
class tree_kind {
public:
    explicit tree_kind(const rb_maint_context* context) : context_(context) {}
    virtual ~tree_kind() = default;
    virtual int levels() const = 0;
    virtual int root_file() const = 0;
    virtual std::string root_key() const = 0;
    virtual void declare(explosion_tree* tree) const = 0;
    // The children of the node path (empty for level 0).
    virtual std::vector<tree_node> children(int level, const std::vector<const tree_node*>& path) = 0;
    // Whether the node lists children at all.
    virtual bool has_children(int level, const tree_node& node) const { return level + 1 < levels() && !node.hidden; }
    // Lines a leaf uses; shows them when showing.
    virtual int leaf_lines(int, const tree_node&) const { return 1; }
    virtual void show(const std::string& form, int level, int line, const tree_node& node,
                      const std::vector<const tree_node*>& path, int leaf_line) = 0;
    // Every column field of the form that the builder writes.
    virtual std::vector<std::string> columns() const = 0;
    virtual bool offers_actuals() const { return true; }

protected:
    const rb_maint_context* context_;
};

// Text columns are stored up to their NUL, so a coverage contract shorter
// than 15 is the normal case: it is padded with blanks for the walk.
std::string coverage_owner(const char* link_row) { return padded(text_at(link_row, 26, 15), 15); }

template <class Reader>
std::vector<tree_node> read_all(int row_length, Reader next) {
    std::vector<tree_node> nodes;
    std::string row(static_cast<size_t>(row_length) + 1, '\0');
    int first = 1;
    while (next(row.data(), &first)) {
        tree_node node;
        node.row = row;
        nodes.push_back(node);
    }
    return nodes;
}

// A tree column shows no more than its field's width: a display field is
// drawn as long as its text, and a long description would run over the
// columns beside it.
void put(const std::string& form, const char* field, int line, const std::string& text) {
    field_info info;
    if (fieldenq(form, field, &info) == 1 && info.width > 0)
        putarray(form, field, line + 1, text.substr(0, utf8_prefix(text, static_cast<size_t>(info.width))));
    else
        putarray(form, field, line + 1, text);
}

// The charge, price-category and band columns shared by three kinds.
class charge_columns : public tree_kind {
public:
    using tree_kind::tree_kind;

protected:
    std::vector<tree_node> charges(const std::string& owner, const std::string& group) {
        auto nodes = read_all(RB_CHARGE_ROW, [&](char* row, int* first) {
            return RBNextCharge(1, owner.c_str(), group.c_str(), row, first);
        });
        for (auto& n : nodes) {
            n.code = text_at(n.row.data(), 25, 10);
            n.owner = owner;
        }
        return nodes;
    }
    std::vector<tree_node> price_cats(const std::string& owner, const std::string& group, const tree_node& charge) {
        auto nodes = read_all(RB_PRICE_CAT_ROW, [&](char* row, int* first) {
            return RBNextPriceCat(2, owner.c_str(), group.c_str(), charge.code.c_str(), "", row, first);
        });
        for (auto& n : nodes) {
            n.code = text_at(n.row.data(), 35, 10);
            n.owner = owner;
        }
        return nodes;
    }
    std::vector<std::string> bands(const tree_node& cat, const std::string& usage_type) const {
        std::vector<std::string> lines;
        const std::string owner = text_at(cat.row.data(), 0, 15), group = text_at(cat.row.data(), 15, 10),
                          charge = text_at(cat.row.data(), 25, 10), code = text_at(cat.row.data(), 35, 10);
        const long date = ExtractPriceCatDate(cat.row.data(), RB_PRICE_CAT);
        char row[RB_PRICE_BAND_ROW + 1] = {};
        int first = 1;
        while (RBNextPriceBand(4, owner.c_str(), group.c_str(), charge.c_str(), code.c_str(), date, row, &first)) {
            char price[40];
            std::snprintf(price, sizeof price, "%-20.*f", rb_value_decimals(), number_at(row, 63));
            // The print formats are left-aligned in 20: the columns are narrower.
            std::string line(rtrim(rb_fmt_or_blank(rb_unit_printfmt(usage_type.c_str()), number_at(row, 55), 0)));
            line += '\t';
            line += rtrim(price);
            line += '\t';
            line += rtrim(rb_fmt_or_blank(rb_utype_printfmt(usage_type.c_str()), number_at(row, 71), 0));
            lines.push_back(line);
        }
        return lines;
    }
    static std::string usage_of(const std::vector<const tree_node*>& path, int charge_level) {
        return charge_level >= 0 && charge_level < static_cast<int>(path.size())
                   ? text_at(path[static_cast<size_t>(charge_level)]->row.data(), 155, 10)
                   : std::string();
    }
    int band_lines(const tree_node& cat, const std::string& usage_type) const {
        const int n = static_cast<int>(bands(cat, usage_type).size());
        return n > 0 ? n : 1;
    }
    void show_charge(const std::string& form, int line, const tree_node& node) {
        put(form, "charge_number", line, node.code);
        put(form, "charge_description", line, text_at(node.row.data(), 36, 40));
    }
    void show_price_cat(const std::string& form, int line, const tree_node& node, const std::string& usage_type,
                        int leaf_line) {
        if (leaf_line == 0) {
            put(form, "price_category", line, node.code);
            put(form, "category_description", line, text_at(node.row.data(), 56, 40));
            const long date = ExtractPriceCatDate(node.row.data(), RB_PRICE_CAT);
            put(form, "pc_effective_from", line, date > 0 ? datconv(date) : "");
        }
        const auto lines = bands(node, usage_type);
        if (leaf_line < static_cast<int>(lines.size())) {
            const std::string& band = lines[static_cast<size_t>(leaf_line)];
            const size_t a = band.find('\t'), b = band.find('\t', a + 1);
            put(form, "pc_minimum_quantity", line, band.substr(0, a));
            put(form, "price", line, band.substr(a + 1, b - a - 1));
            put(form, "price_per", line, band.substr(b + 1));
        }
    }
    static std::vector<std::string> charge_column_names() {
        return {"charge_number", "charge_description", "price_category", "category_description",
                "pc_effective_from", "pc_minimum_quantity", "price", "price_per"};
    }
};

class contract_coverage_kind : public charge_columns {
public:
    using charge_columns::charge_columns;
    int levels() const override { return 3; }
    int root_file() const override { return RB_CONTRACT_COVERAGE; }
    std::string root_key() const override { return context_->contract; }
    void declare(explosion_tree* tree) const override {
        AddSelRec(tree, 0, "coverage_group", "S10", RB_CONTRACT_COVERAGE);
        AddSelRec(tree, 1, "charge_number", "S10", RB_CHARGE);
        AddSelRec(tree, 2, "price_category", "S10", RB_PRICE_CAT);
    }
    std::vector<tree_node> children(int level, const std::vector<const tree_node*>& path) override {
        if (level == 0) {
            auto nodes = read_all(RB_CONTRACT_COVERAGE_ROW, [&](char* row, int* first) {
                return RBNextContractCoverage(0, context_->contract, row, first);
            });
            for (auto& n : nodes) {
                n.code = text_at(n.row.data(), 15, 10);
                n.owner = coverage_owner(n.row.data());
            }
            return nodes;
        }
        if (level == 1) return charges(path[0]->owner, path[0]->code);
        return price_cats(path[0]->owner, path[0]->code, *path[1]);
    }
    int leaf_lines(int level, const tree_node& node) const override {
        return level == 2 ? band_lines(node, text_at(node.row.data(), 0, 0)) : 1;
    }
    void show(const std::string& form, int level, int line, const tree_node& node,
              const std::vector<const tree_node*>& path, int leaf_line) override {
        if (level == 0) {
            put(form, "coverage_group", line, node.code);
            put(form, "coverage_group_PS", line, text_at(node.row.data(), 26, 15).empty() ? "S" : "P");
            char description[41] = {};
            RBCoverageGroupDesc(description, node.row.data());
            put(form, "coverage_group_desc", line, description);
        } else if (level == 1) {
            show_charge(form, line, node);
        } else {
            show_price_cat(form, line, node, usage_of(path, 1), leaf_line);
        }
    }
    std::vector<std::string> columns() const override {
        auto names = charge_column_names();
        names.insert(names.begin(), {"coverage_group", "coverage_group_PS", "coverage_group_desc"});
        return names;
    }
};

}  // namespace

namespace {

std::string group_owner(const rb_maint_context* c) { return padded(field_text(c->coverage_contract).data(), 15); }

class charges_kind : public charge_columns {
public:
    using charge_columns::charge_columns;
    int levels() const override { return 2; }
    int root_file() const override { return RB_CHARGE; }
    std::string root_key() const override { return group_owner(context_) + padded(context_->coverage_group, 10); }
    void declare(explosion_tree* tree) const override {
        AddSelRec(tree, 0, "charge_number", "S10", RB_CHARGE);
        AddSelRec(tree, 1, "price_category", "S10", RB_PRICE_CAT);
    }
    std::vector<tree_node> children(int level, const std::vector<const tree_node*>& path) override {
        if (level == 0) return charges(group_owner(context_), context_->coverage_group);
        return price_cats(group_owner(context_), context_->coverage_group, *path[0]);
    }
    int leaf_lines(int level, const tree_node& node) const override {
        return level == 1 ? band_lines(node, "") : 1;
    }
    void show(const std::string& form, int level, int line, const tree_node& node,
              const std::vector<const tree_node*>& path, int leaf_line) override {
        if (level == 0)
            show_charge(form, line, node);
        else
            show_price_cat(form, line, node, usage_of(path, 0), leaf_line);
    }
    std::vector<std::string> columns() const override { return charge_column_names(); }
};

class charge_price_cats_kind : public charge_columns {
public:
    using charge_columns::charge_columns;
    int levels() const override { return 1; }
    int root_file() const override { return RB_PRICE_CAT; }
    std::string root_key() const override {
        return group_owner(context_) + padded(context_->coverage_group, 10) + padded(context_->charge, 10);
    }
    void declare(explosion_tree* tree) const override { AddSelRec(tree, 0, "price_category", "S10", RB_PRICE_CAT); }
    std::vector<tree_node> children(int, const std::vector<const tree_node*>&) override {
        tree_node charge;
        charge.code = context_->charge;
        return price_cats(group_owner(context_), context_->coverage_group, charge);
    }
    int leaf_lines(int, const tree_node& node) const override { return band_lines(node, ""); }
    void show(const std::string& form, int, int line, const tree_node& node, const std::vector<const tree_node*>&,
              int leaf_line) override {
        show_price_cat(form, line, node, text_at(context_->charge_row, 155, 10), leaf_line);
    }
    std::vector<std::string> columns() const override {
        return {"price_category", "category_description", "pc_effective_from", "pc_minimum_quantity", "price",
                "price_per"};
    }
};

class activities_kind : public tree_kind {
public:
    using tree_kind::tree_kind;
    int levels() const override { return 1; }
    int root_file() const override { return RB_ACTIVITY; }
    std::string root_key() const override { return group_owner(context_) + padded(context_->coverage_group, 10); }
    void declare(explosion_tree* tree) const override { AddSelRec(tree, 0, "activity_number", "S20", RB_ACTIVITY); }
    std::vector<tree_node> children(int, const std::vector<const tree_node*>&) override {
        const std::string owner = group_owner(context_);
        auto nodes = read_all(RB_ACTIVITY_ROW, [&](char* row, int* first) {
            return RBNextActivity(0, owner.c_str(), context_->coverage_group, row, first);
        });
        for (auto& n : nodes) {
            n.code = text_at(n.row.data(), 25, 20);
            n.owner = owner;
        }
        return nodes;
    }
    void show(const std::string& form, int, int line, const tree_node& node, const std::vector<const tree_node*>&,
              int) override {
        rb_activity_texts texts{};
        RBActivityTexts(node.row.data(), &texts);
        put(form, "activity_number", line, node.code);
        put(form, "activity_description", line, text_at(node.row.data(), 46, 40));
        put(form, "quantity", line, texts.quantity);
    }
    std::vector<std::string> columns() const override {
        return {"activity_number", "activity_description", "quantity"};
    }
    bool offers_actuals() const override { return false; }
};

class allowed_price_cats_kind : public tree_kind {
public:
    using tree_kind::tree_kind;
    int levels() const override { return 1; }
    int root_file() const override { return RB_ALLOWED_PRICE_CAT; }
    std::string root_key() const override { return group_owner(context_) + padded(context_->coverage_group, 10); }
    void declare(explosion_tree* tree) const override {
        AddSelRec(tree, 0, "price_category", "S10", RB_ALLOWED_PRICE_CAT);
    }
    std::vector<tree_node> children(int, const std::vector<const tree_node*>&) override {
        const std::string owner = group_owner(context_);
        auto nodes = read_all(RB_ALLOWED_PRICE_CAT_ROW, [&](char* row, int* first) {
            return RBNextAllowedPriceCat(0, owner.c_str(), context_->coverage_group, row, first);
        });
        for (auto& n : nodes) {
            n.code = text_at(n.row.data(), 25, 10);
            n.owner = owner;
        }
        return nodes;
    }
    void show(const std::string& form, int, int line, const tree_node& node, const std::vector<const tree_node*>&,
              int) override {
        put(form, "price_category", line, node.code);
        put(form, "category_description", line, text_at(node.row.data(), 36, 40));
    }
    std::vector<std::string> columns() const override { return {"price_category", "category_description"}; }
};

std::vector<tree_node> components_of(const std::string& system, int slot) {
    auto nodes = read_all(RB_COMPONENT_ROW, [&](char* row, int* first) {
        return RBNextComponent(slot, system.c_str(), row, first);
    });
    for (auto& n : nodes) n.code = text_at(n.row.data(), 10, 10);
    return nodes;
}

class components_kind : public tree_kind {
public:
    using tree_kind::tree_kind;
    int levels() const override { return 1; }
    int root_file() const override { return RB_COMPONENT; }
    std::string root_key() const override { return padded(context_->system, 10); }
    void declare(explosion_tree* tree) const override { AddSelRec(tree, 0, "component_number", "S10", RB_COMPONENT); }
    std::vector<tree_node> children(int, const std::vector<const tree_node*>&) override {
        return components_of(context_->system, 0);
    }
    void show(const std::string& form, int, int line, const tree_node& node, const std::vector<const tree_node*>&,
              int) override {
        put(form, "component_number", line, node.code);
        put(form, "comp_description", line, text_at(node.row.data(), 21, 40));
        put(form, "serial_number", line, text_at(node.row.data(), 73, 20));
    }
    std::vector<std::string> columns() const override {
        return {"component_number", "comp_description", "serial_number"};
    }
};

// With DA0669 a coverage that has ended shows as such instead of "y".
std::string live_mark(const char* row, int end_offset) {
    if (!using_da0669()) return "y";
    std::int32_t end = 0;
    std::memcpy(&end, row + end_offset, sizeof end);
    return end > 0 && end < today() ? fmsg("coverage_ended") : std::string("y");
}

bool read_row(int file, const std::string& key, char* row) {
    char work[RECORD_KEY_MAX + 1];
    std::snprintf(work, sizeof work, "%s", key.c_str());
    return FileReadKey(file, 1, work, row, nullptr, 0, 0) != 0;
}

// The equipment lines of one user and group: every covered system, with a
// line for the system itself and one per installed component.
class equipment_lines {
protected:
    struct covered {
        std::string system_row;  // the system's own covered row, when it has one
        std::vector<std::string> rows;
    };
    static std::vector<tree_node> systems(const std::string& contract, const std::string& user,
                                          const std::string& group) {
        std::vector<tree_node> nodes;
        char row[RB_EQUIPMENT_ROW + 1] = {};
        int first = 1;
        while (RBNextCoveredEquipByGroup(0, contract.c_str(), user.c_str(), group.c_str(), row, &first)) {
            const std::string system = text_at(row, 33, 10);
            if (nodes.empty() || nodes.back().code != system) {
                tree_node node;
                node.code = system;
                node.row.assign(row, RB_EQUIPMENT_ROW);
                nodes.push_back(node);
            }
        }
        return nodes;
    }
    // The system's own line first (hidden in the menu), then its components.
    static std::vector<tree_node> components(const tree_node& system) {
        std::vector<tree_node> nodes;
        tree_node own;
        own.hidden = true;
        nodes.push_back(own);
        for (auto& c : components_of(system.code, 1)) nodes.push_back(c);
        return nodes;
    }
    // "y", " " (the whole system is covered) or "n".
    static std::string covered_mark(const std::string& contract, const std::string& user, const std::string& group,
                                    const std::string& system, const std::string& component, char* equipment_row) {
        if (read_row(RB_EQUIPMENT, RBKey15_8_10x3(contract.c_str(), user.c_str(), group.c_str(), system.c_str(),
                                                   component.c_str()),
                     equipment_row))
            return live_mark(equipment_row, 58);
        if (!component.empty()) {
            char whole[RB_EQUIPMENT_ROW + 1] = {};
            if (read_row(RB_EQUIPMENT,
                         RBKey15_8_10x3(contract.c_str(), user.c_str(), group.c_str(), system.c_str(), ""), whole))
                return " ";
        }
        equipment_row[0] = '\0';
        return "n";
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// The walk, paging, search and the menu.

namespace {

struct walk_state {
    explosion_tree* tree = nullptr;
    tree_kind* kind = nullptr;
    bool showing = false;    // put columns on the form
    bool searching = false;  // count pages without stopping
    std::string target;
    int stop_page = 0; // a silent walk up to this page (0 none)
    int line = 0, page = 1;
    bool found = false, any = false, stopped = false;
    int found_line = 0, found_level = 0;
    std::string last_key;
    std::vector<std::vector<std::string>> page_starts;  // codes of each page's first node
    std::vector<std::string> start;                       // codes that begin the current page
};

std::string path_key(const std::vector<const tree_node*>& path, const tree_node& node, const explosion_tree* tree) {
    std::string key;
    for (size_t i = 0; i < path.size(); ++i) key += padded(path[i]->code, type_width(tree->field_types[i]));
    key += padded(node.code, type_width(tree->field_types[path.size()]));
    return key;
}

// Begins a new page at the node (search and silent walks).
void new_page(walk_state& w, const std::vector<const tree_node*>& path, const tree_node& node) {
    std::vector<std::string> codes;
    for (const auto* p : path) codes.push_back(p->code);
    codes.push_back(node.code);
    w.page_starts.push_back(codes);
    w.start = codes;
    w.line = 0;
    ++w.page;
}

void place(walk_state& w, int level, const tree_node& node, const std::vector<const tree_node*>& path,
           int leaf_line) {
    explosion_tree* t = w.tree;
    const int line = w.line;
    for (int l = 0; l < level; ++l)
        std::snprintf(t->codes[line][l], sizeof t->codes[line][l], "%s", path[static_cast<size_t>(l)]->code.c_str());
    // A price category has versions by date: the line keeps the date of
    // the one it shows, which its code alone does not tell.
    if (node.row.size() > 51 && t->level_files[level] == RB_PRICE_CAT)
        t->line_dates[line] = ExtractPriceCatDate(node.row.data(), RB_PRICE_CAT);
    if (leaf_line == 0) {
        std::snprintf(t->codes[line][level], sizeof t->codes[line][level], "%s", node.code.c_str());
        t->shown[line][level] = node.hidden ? 0 : 1;
        std::snprintf(t->line_owner[line], sizeof t->line_owner[line], "%s", node.owner.c_str());
    }
    if (w.showing) w.kind->show(t->form, level, line, node, path, leaf_line);
}

// Depth first from level; false when the page is full and the walk stops.
bool walk(walk_state& w, int level, std::vector<const tree_node*>& path) {
    explosion_tree* t = w.tree;
    std::vector<tree_node> kids = w.kind->children(level, path);
    if (level == 0 && kids.empty()) {
        t->shown[0][0] = 1;
        return true;
    }
    std::string start = t->start_keys[level];
    if (!field_text(t->start_keys[level]).empty()) {
        t->start_keys[level][0] = '\0';
        const int width = type_width(t->field_types[level]);
        size_t skip = 0;
        while (skip < kids.size() && padded(kids[skip].code, width) < padded(start, width)) ++skip;
        // The deeper start keys belong to the start node only.
        if (skip >= kids.size() || kids[skip].code != field_text(start.c_str(), start.size()))
            for (int l = level + 1; l < RB_TREE_LEVELS; ++l) t->start_keys[l][0] = '\0';
        kids.erase(kids.begin(), kids.begin() + static_cast<long>(skip));
    }
    for (const tree_node& kid : kids) {
        const bool deeper = w.kind->has_children(level, kid);
        const int need = deeper ? 1 : w.kind->leaf_lines(level, kid);
        if (w.line >= t->lines_per_page || (w.line > 0 && w.line + need > t->lines_per_page)) {
            if (!w.searching) {
                t->more_to_come = 1;
                for (int l = 0; l < RB_TREE_LEVELS; ++l) t->next_keys[l][0] = '\0';
                for (int l = 0; l < level; ++l)
                    std::snprintf(t->next_keys[l], sizeof t->next_keys[l], "%s",
                                  path[static_cast<size_t>(l)]->code.c_str());
                std::snprintf(t->next_keys[level], sizeof t->next_keys[level], "%s", kid.code.c_str());
                w.stopped = true;
                return false;
            }
            new_page(w, path, kid);
            if (w.stop_page && w.page >= w.stop_page) {
                w.stopped = true;
                return false;
            }
        }
        if (w.searching && !w.target.empty() && !kid.hidden) {
            const std::string key = path_key(path, kid, t);
            w.any = true;
            w.last_key = key;
            if (key >= w.target) {  // the first node at or after the changed row
                w.found = true;
                w.found_line = w.line;
                w.found_level = level;
                w.stopped = true;
                return false;
            }
        }
        if (w.showing && w.line == 0)
            for (int l = level + 1; l < t->levels; ++l) putarray(t->form, t->field_names[l], 1, "");
        if (deeper) {
            place(w, level, kid, path, 0);
            const int before = w.line;
            path.push_back(&kid);
            const bool on = walk(w, level + 1, path);
            path.pop_back();
            if (!on) return false;
            if (w.line == before) ++w.line;  // a node without children
        } else {
            const int lines = std::min(need, t->lines_per_page - w.line);
            for (int i = 0; i < lines; ++i) {
                place(w, level, kid, path, i);
                ++w.line;
            }
        }
    }
    return true;
}

int count_used(const explosion_tree* t) {
    int used = 0;
    for (int line = 0; line < RB_TREE_LINES; ++line)
        for (int level = 0; level < RB_TREE_LEVELS; ++level)
            if (t->codes[line][level][0]) used = line + 1;
    return used;
}

void set_start(explosion_tree* t, const std::vector<std::string>& codes) {
    for (int l = 0; l < RB_TREE_LEVELS; ++l)
        std::snprintf(t->start_keys[l], sizeof t->start_keys[l], "%s",
                      l < static_cast<int>(codes.size()) ? codes[static_cast<size_t>(l)].c_str() : "");
}

// Walks from the top without showing: up to page stop_page, or up to the
// node of target. The start codes of the page reached go to the start keys.
walk_state locate(explosion_tree* t, tree_kind* kind, const std::string& target, int stop_page) {
    walk_state w;
    w.tree = t;
    w.kind = kind;
    w.showing = false;
    w.searching = true;
    w.target = target;
    w.stop_page = stop_page;
    for (int l = 0; l < RB_TREE_LEVELS; ++l) t->start_keys[l][0] = '\0';
    std::memset(t->shown, 0, sizeof t->shown);
    std::memset(t->codes, 0, sizeof t->codes);
    std::vector<const tree_node*> path;
    walk(w, 0, path);
    set_start(t, w.start);
    return w;
}

int build(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode, tree_kind& kind) {
    const int saved_key = fnkey;
    unit_state& u = unit();
    openform(form ? form : "");
    const bool top = mode == 'I' || (mode == 'P' && fnkey == TOP_KEY);
    if (top) {
        RBInitExplosionTree(form, tree, kind.levels(), kind.root_file(), kind.root_key().c_str(),
                            context->enquiry, kind.offers_actuals() ? context->show_actuals : 0);
        kind.declare(tree);
        u.contract = RBLockKey(context, context->coverage_contract);
    }
    int page = tree->page;
    int cursor_position = -1;
    if (mode == 'R') {
        std::vector<std::string> codes;
        for (int l = 0; l < tree->levels; ++l) codes.push_back(tree->codes[0][l]);
        set_start(tree, codes);
        const int kept_key = fnkey;
        fnkey = 0;
        RBClearExplosionPage(tree, 0);
        fnkey = kept_key;
    } else if (mode == 'S') {
        std::string target;
        for (int l = 0; l < tree->levels; ++l) target += padded(tree->start_keys[l], type_width(tree->field_types[l]));
        while (!target.empty() && target.back() == ' ') target.pop_back();
        walk_state w = locate(tree, &kind, target, 0);
        if (!w.found && w.any) w = locate(tree, &kind, w.last_key, 0);
        if (!w.found) {
            if (w.any) poplist({"Search will loop, F3 assumed"});
            set_start(tree, {});
            page = 1;
        } else {
            page = w.page;
            tree->cursor_line = w.found_line;
            tree->cursor_level = w.found_level;
            cursor_position = 0;
        }
        const int kept_key = fnkey;
        fnkey = 0;
        RBClearExplosionPage(tree, 1);
        fnkey = kept_key;
        tree->page = page;
    } else if (mode == 'P' && !top) {
        bool to_top = false;
        if (fnkey == NEXT_PAGE_KEY) {
            if (tree->more_to_come) {
                std::vector<std::string> codes;
                for (int l = 0; l < RB_TREE_LEVELS; ++l) codes.push_back(tree->next_keys[l]);
                set_start(tree, codes);
            } else {
                to_top = true;
            }
        } else if (fnkey == PREVIOUS_PAGE_KEY) {
            if (tree->page <= 2)
                to_top = true;
            else
                locate(tree, &kind, "", tree->page - 1);
        }
        RBClearExplosionPage(tree, 1);
        if (to_top) {
            set_start(tree, {});
            tree->page = 1;
        }
    }
    // The columns of the page are put blank before the walk.
    for (const std::string& field : kind.columns())
        for (int line = 1; line <= tree->lines_per_page; ++line) putarray(tree->form, field, line, "");
    if (fieldenq(tree->form, "dummy") == 1) putfield(tree->form, "dummy", "");
    walk_state w;
    w.tree = tree;
    w.kind = &kind;
    w.showing = true;
    w.searching = false;
    std::vector<const tree_node*> path;
    walk(w, 0, path);
    const int used = count_used(tree);
    if (used > 0) {
        char number[12];
        std::snprintf(number, sizeof number, "%d", tree->page);
        putfield(tree->form, "page_number", number);
        putfield(tree->form, "more_to_come", tree->more_to_come ? fmsg("more_to_come") : std::string());
    }
    if (cursor_position >= 0) {
        int position = 0;
        for (int line = 0; line < RB_TREE_LINES; ++line)
            for (int level = 0; level < RB_TREE_LEVELS; ++level) {
                if (!tree->shown[line][level]) continue;
                ++position;
                if (line == tree->cursor_line && level == tree->cursor_level) cursor_position = position;
            }
        tree->menu_position = cursor_position;
    }
    flushscr();
    fnkey = saved_key;
    return used;
}

}  // namespace

void AddSelRec(explosion_tree* tree, int level, const char* field, const char* type, int file) {
    if (level >= tree->levels || level < 0) {
        poplist({"AddSelRec - too many elements"});
        finish(0);
    }
    if (level == 0)
        tree->lines_per_page = RBArrayRows(tree->form, field, RB_TREE_LINES, -1);
    else
        RBArrayRows(tree->form, field, RB_TREE_LINES, tree->lines_per_page);
    std::snprintf(tree->field_names[level], sizeof tree->field_names[level], "%s", field);
    std::snprintf(tree->field_types[level], sizeof tree->field_types[level], "%s", type);
    tree->level_files[level] = file;
}

int RBExplodeContractCoverage(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    contract_coverage_kind kind(context);
    return build(form, context, tree, mode, kind);
}
int RBExplodeCharges(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    charges_kind kind(context);
    return build(form, context, tree, mode, kind);
}
int RBExplodeActivities(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    activities_kind kind(context);
    return build(form, context, tree, mode, kind);
}
int RBExplodeChargePriceCats(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    charge_price_cats_kind kind(context);
    return build(form, context, tree, mode, kind);
}
int RBExplodePriceCats(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    allowed_price_cats_kind kind(context);
    return build(form, context, tree, mode, kind);
}
int RBExplodeComponents(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    components_kind kind(context);
    return build(form, context, tree, mode, kind);
}

namespace {

// The sections tree: users, the groups open to each, and under a group
// with a live section the covered systems and their components.
class sections_kind : public tree_kind, equipment_lines {
public:
    sections_kind(const rb_maint_context* context, int levels) : tree_kind(context), levels_(levels) {}
    int levels() const override { return levels_; }
    int root_file() const override { return RB_SECTION; }
    std::string root_key() const override { return padded(context_->contract, 15); }
    void declare(explosion_tree* tree) const override {
        AddSelRec(tree, 0, "user", "S8", RB_AUTH_USER);
        AddSelRec(tree, 1, "coverage_group", "S10", RB_SECTION);
        AddSelRec(tree, 2, "system_number", "S10", RB_SYSTEM);
        if (levels_ > 3) AddSelRec(tree, 3, "component_number", "S10", RB_COMPONENT);
        if (levels_ > 4) AddSelRec(tree, 4, "serial_number", "S20", RB_COMPONENT);
    }
    std::vector<tree_node> children(int level, const std::vector<const tree_node*>& path) override {
        const std::string contract = context_->contract;
        if (level == 0) {
            auto nodes = read_all(RB_AUTH_USER_ROW, [&](char* row, int* first) {
                return RBNextUser(0, contract.c_str(), row, first);
            });
            for (auto& n : nodes) n.code = text_at(n.row.data(), 15, 8);
            return nodes;
        }
        if (level == 1) {
            auto nodes = read_all(RB_CONTRACT_COVERAGE_ROW, [&](char* row, int* first) {
                return RBNextCustomerCoverage(1, contract.c_str(), path[0]->code.c_str(), row, first,
                                              context_->enquiry);
            });
            for (auto& n : nodes) {
                n.code = text_at(n.row.data(), 15, 10);
                char section[RB_SECTION_ROW + 1] = {};
                const bool live = read_row(RB_SECTION, RBKey15_8_10(contract.c_str(), path[0]->code.c_str(),
                                                                     n.code.c_str()),
                                           section);
                n.owner = live ? std::string(section, RB_SECTION_ROW) : std::string();
            }
            return nodes;
        }
        if (level == 2) {
            auto nodes = systems(contract, path[0]->code, path[1]->code);
            // A live section without equipment still has its place for the
            // first system to be covered.
            if (nodes.empty()) nodes.emplace_back();
            return nodes;
        }
        if (level == 3) return components(*path[2]);
        tree_node serial;
        serial.code = text_at(path[3]->row.data(), 73, 20);
        if (serial.code.empty()) serial.code = fmsg("no_serial_number");
        return {serial};
    }
    bool has_children(int level, const tree_node& node) const override {
        if (level + 1 >= levels_ || node.hidden) return false;
        if (level == 1) return !node.owner.empty();  // only a live section lists equipment
        if (level == 2 && node.code.empty()) return false;
        return true;
    }
    void show(const std::string& form, int level, int line, const tree_node& node,
              const std::vector<const tree_node*>& path, int) override {
        unit_state& u = unit();
        auto& columns = u.lines[line];
        if (level == 0) {
            put(form, "user", line, node.code);
            put(form, "user_name", line, rb_cust_name(node.code.c_str(), 0));
            return;
        }
        const std::string user = path[0]->code;
        char user_row[RB_AUTH_USER_ROW + 1] = {};
        read_row(RB_AUTH_USER, RBKey15_8(context_->contract, user.c_str()), user_row);
        if (level == 1) {
            put(form, "coverage_group", line, node.code);
            put(form, "live_section", line, node.owner.empty() ? "n" : live_mark(node.owner.data(), 47));
            char bill_to[9] = {};
            if (!node.owner.empty()) {
                columns.price_cat = text_at(node.owner.data(), 107, 10);
                columns.description.clear();
            }
            RBEffectiveBillTo(context_, user_row, node.owner.empty() ? nullptr : node.owner.data(), nullptr, bill_to);
            columns.bill_to = bill_to;
            columns.bill_to_name = rb_cust_name(bill_to, 0);
            return;
        }
        if (level >= 4) {
            put(form, "serial_number", line, node.code);
            return;
        }
        if (level == 2 && node.code.empty()) return;
        const std::string group = path[1]->code;
        const std::string system = level == 2 ? node.code : path[2]->code;
        const std::string component = level == 3 ? node.code : std::string();
        if (level == 2 || line == 0) put(form, "system_number", line, system);
        char equipment[RB_EQUIPMENT_ROW + 1] = {};
        put(form, "covered", line, covered_mark(context_->contract, user, group, system, component, equipment));
        if (level == 3 && !node.hidden) {
            put(form, "component_number", line, component);
            columns.description = text_at(node.row.data(), 21, 40);
        } else if (level == 2) {
            char system_row[RB_SYSTEM_ROW + 1] = {};
            columns.description =
                read_row(RB_SYSTEM, padded(system, 10), system_row) ? text_at(system_row, 11, 40) : std::string();
        }
        columns.price_cat = equipment[0] ? text_at(equipment, 62, 10) : std::string();
        char bill_to[9] = {};
        const std::string& section = path[1]->owner;
        RBEffectiveBillTo(context_, user_row, section.empty() ? nullptr : section.data(),
                          equipment[0] ? equipment : nullptr, bill_to);
        columns.bill_to = bill_to;
        columns.bill_to_name = rb_cust_name(bill_to, 0);
    }
    std::vector<std::string> columns() const override {
        return {"user",     "user_name",   "coverage_group", "live_section",  "system_number", "component_number",
                "serial_number", "covered", "price_category", "description", "bill_to",       "bill_to_name"};
    }

private:
    int levels_;
};

}  // namespace

int RBExplodeSections(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    openform(form ? form : "");
    int levels = 3;
    if (fieldenq(form ? form : "", "component_number") == 1) ++levels;
    if (levels == 4 && fieldenq(form ? form : "", "serial_number") == 1) ++levels;
    if (mode == 'I') {
        unit_state& u = unit();
        for (auto& line : u.lines) line = {};
        u.columns = 'P';
    } else {
        for (auto& line : unit().lines) line = {};
    }
    sections_kind kind(context, levels);
    const int used = build(form, context, tree, mode, kind);
    RBSectionColumns(' ', tree);
    return used;
}

namespace {

// The systems covered for one user and group, each with a line of its own
// and one per installed component.
class systems_kind : public tree_kind, equipment_lines {
public:
    using tree_kind::tree_kind;
    int levels() const override { return 2; }
    int root_file() const override { return RB_EQUIPMENT; }
    std::string root_key() const override {
        return padded(context_->contract, 15) + padded(context_->user, 8) + padded(context_->coverage_group, 10);
    }
    void declare(explosion_tree* tree) const override {
        AddSelRec(tree, 0, "system_number", "S10", RB_SYSTEM);
        AddSelRec(tree, 1, "component_number", "S10", RB_COMPONENT);
    }
    std::vector<tree_node> children(int level, const std::vector<const tree_node*>& path) override {
        if (level == 0) return systems(context_->contract, context_->user, context_->coverage_group);
        return components(*path[0]);
    }
    void show(const std::string& form, int level, int line, const tree_node& node,
              const std::vector<const tree_node*>& path, int) override {
        const std::string system = level == 0 ? node.code : path[0]->code;
        const std::string component = level == 1 ? node.code : std::string();
        if (level == 0 || line == 0) put(form, "system_number", line, system);
        char equipment[RB_EQUIPMENT_ROW + 1] = {};
        put(form, "covered", line,
            covered_mark(context_->contract, context_->user, context_->coverage_group, system, component,
                         equipment));
        if (level == 1 && !node.hidden) {
            put(form, "component_number", line, component);
            put(form, "description", line, text_at(node.row.data(), 21, 40));
        } else if (level == 0) {
            char system_row[RB_SYSTEM_ROW + 1] = {};
            if (read_row(RB_SYSTEM, padded(system, 10), system_row))
                put(form, "description", line, text_at(system_row, 11, 40));
        }
        if (equipment[0]) put(form, "price_category", line, text_at(equipment, 62, 10));
    }
    std::vector<std::string> columns() const override {
        return {"system_number", "component_number", "covered", "price_category", "description"};
    }
};

}  // namespace

int RBExplodeSystems(const char* form, const rb_maint_context* context, explosion_tree* tree, char mode) {
    unit_state& u = unit();
    u.user = context->user;
    u.group = context->coverage_group;
    systems_kind kind(context);
    return build(form, context, tree, mode, kind);
}

void RBSectionColumns(char mode, explosion_tree* tree) {
    unit_state& u = unit();
    if (mode == 'B' || mode == 'P') u.columns = mode;
    if (mode == 'T') u.columns = u.columns == 'P' ? 'B' : 'P';
    const char* form = tree->form;
    putfield(form, "toggle_head", fmsg(u.columns == 'P' ? "price_cat_head" : "bill_to_head"));
    for (int line = 0; line < tree->lines_per_page; ++line) {
        const auto& c = u.lines[line];
        // Both pairs share the right-hand side: the other one is put blank.
        const bool prices = u.columns == 'P';
        putarray(form, "price_category", line + 1, prices ? c.price_cat : "");
        putarray(form, "description", line + 1, prices ? c.description : "");
        putarray(form, "bill_to", line + 1, prices ? "" : c.bill_to);
        putarray(form, "bill_to_name", line + 1, prices ? "" : c.bill_to_name);
    }
    flushscr();
}

void RBEffectiveBillTo(const rb_maint_context* context, const char* user_row, const char* section_row,
                       const char* equipment_row, char* result) {
    std::string bill_to;
    if (equipment_row) bill_to = text_at(equipment_row, 232, 8);
    if (bill_to.empty() && section_row) bill_to = text_at(section_row, 34, 8);
    if (bill_to.empty() && user_row) bill_to = text_at(user_row, 24, 8);
    if (bill_to.empty() && context) bill_to = text_at(context->contract_row, 97, 8);
    if (bill_to.empty() && user_row) bill_to = text_at(user_row, 15, 8);
    std::snprintf(result, 9, "%s", bill_to.c_str());
}

void RBExplodeActualCharges(explosion_tree* tree, int line, int level, const char* code) {
    if (!code || !field_text(code, std::strlen(code)).size() || line < 0 || line >= RB_TREE_LINES || level < 0 ||
        level >= RB_TREE_LEVELS) {
        bell();
        return;
    }
    const unit_state& u = unit();
    auto at = [&](int l) { return std::string(tree->codes[line][l]); };
    auto root_part = [&](size_t offset, size_t width) {
        const std::string root = tree->root_key;
        return offset < root.size() ? std::string(rtrim(root.substr(offset, width))) : std::string();
    };
    int file = tree->level_files[level];
    const bool sections = tree->levels > 2 && tree->level_files[0] == RB_AUTH_USER;
    if ((file == RB_SYSTEM || file == RB_COMPONENT) && !u.contract.empty() && sections) file = RB_EQUIPMENT;
    std::string user, group, charge, price_cat, system, component;
    bool section_level = false;
    switch (file) {
        case RB_AUTH_USER: user = at(0); break;
        case RB_CONTRACT_COVERAGE: group = at(0); break;
        case RB_CHARGE:
            group = level > 0 ? at(0) : root_part(15, 10);
            charge = at(level);
            break;
        case RB_PRICE_CAT:
            // Under the contract's groups, under the group's charges, or
            // under one charge.
            group = level >= 2 ? at(0) : root_part(15, 10);
            charge = level >= 2 ? at(1) : level == 1 ? at(0) : root_part(25, 10);
            price_cat = at(level);
            break;
        case RB_SYSTEM:
        case RB_COMPONENT:
            // The systems tree of one user and group counts as their
            // covered equipment; the components tree belongs to its system.
            if (tree->root_file == RB_EQUIPMENT) {
                user = u.user;
                group = u.group;
                system = at(0);
                if (level >= 1) component = at(1);
            } else if (file == RB_SYSTEM) {
                system = at(level);
            } else {
                system = field_text(tree->root_key, 10);
                component = at(level);
            }
            break;
        case RB_EQUIPMENT:
            user = at(0);
            group = at(1);
            system = at(2);
            if (level >= 3) component = at(3);
            break;
        case RB_SECTION:
            user = at(0);
            group = at(level);
            section_level = true;
            break;
        case RB_ALLOWED_PRICE_CAT:
            group = root_part(15, 10);
            price_cat = at(level);
            break;
        default: poplist({"No case yet"}); return;
    }
    RBChargeEnquiry(1, section_level ? 1 : 0, nullptr, "", "C", "", u.contract.c_str(), user.c_str(), group.c_str(),
                    charge.c_str(), price_cat.c_str(), system.c_str(), component.c_str());
    gotkey = fnkey = ACTUALS_KEY;
}

void RBExplodeMenu(explosion_tree* tree) {
    for (;;) {
        static char codes[RB_TREE_LINES][RB_TREE_LEVELS][21];
        std::memcpy(codes, tree->codes, sizeof codes);
        useform(tree->form);
        int count = 0;
        int cell_line[RB_TREE_LINES * RB_TREE_LEVELS], cell_level[RB_TREE_LINES * RB_TREE_LEVELS];
        for (int line = 0; line < tree->lines_per_page && line < RB_TREE_LINES; ++line)
            for (int level = 0; level < tree->levels; ++level) {
                if (!tree->shown[line][level]) continue;
                usefield(count + 1, tree->field_names[level], line + 1, codes[line][level], tree->field_types[level]);
                cell_line[count] = line;
                cell_level[count] = level;
                ++count;
            }
        if (count == 0) {
            usefield(1, tree->field_names[0], 1, codes[0][0], tree->field_types[0]);
            cell_line[0] = cell_level[0] = 0;
            count = 1;
        }
        if (tree->menu_position > count || tree->menu_position < 1) tree->menu_position = 1;
        const int key = menu(count, tree->menu_position, 0);
        gotkey = key;
        if (key == 1 || key == TOP_KEY || key == NEXT_PAGE_KEY || key == PREVIOUS_PAGE_KEY) return;
        const int chosen = fieldnum >= 1 && fieldnum <= count ? fieldnum - 1 : 0;
        tree->cursor_line = cell_line[chosen];
        tree->cursor_level = cell_level[chosen];
        tree->menu_position = chosen + 1;
        if (key == ACTUALS_KEY && tree->show_actuals) {
            RBExplodeActualCharges(tree, tree->cursor_line, tree->cursor_level,
                                   tree->codes[tree->cursor_line][tree->cursor_level]);
            continue;
        }
        if (key == NOTES_KEY && NotesInUse()) {
            if (!tree->codes[tree->cursor_line][tree->cursor_level][0]) bell();
            continue;
        }
        if (key == TOGGLE_KEY && tree->enquiry) {
            RBSectionColumns('T', tree);
            continue;
        }
        gotkey = key;
        return;
    }
}
