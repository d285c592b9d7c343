// Recursive descent over the element list of an expression.
#include "sales/charges/expression_evaluator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/engine_diagnostics.h"
#include "sales/charges/expression_elements.h"

namespace {

// level orders the operators from 1, which binds loosest, to 8, which binds tightest. name_key is
// a message key that fmsg turns into text for the log.
struct Operator {
    int kind;
    int level;
    const char* name_key;
};

// The unary kinds 501 to 503 and the brackets are absent because CGEvalPrimary handles them. In
// 1+2*3 the plus has level 5 and the times level 6, so 2*3 is worked out first and the result is
// 7.
const Operator OPERATORS[] = {
    {1301, 1, "cg_operator_log_or"},   {1302, 1, "cg_operator_log_or"},   {2002, 1, "cg_operator_log_or"},
    {1201, 2, "cg_operator_log_and"},  {1202, 2, "cg_operator_log_and"},  {2001, 2, "cg_operator_log_and"},
    {1101, 3, "cg_operator_not_eq"},   {1102, 3, "cg_operator_equal"},    {1103, 3, "cg_operator_equal"},
    {1001, 4, "cg_operator_less"},     {1002, 4, "cg_operator_greater"},  {1003, 4, "cg_operator_less_eq"},
    {1004, 4, "cg_operator_great_eq"}, {901, 5, "cg_operator_addition"},  {902, 5, "cg_operator_subtract"},
    {801, 6, "cg_operator_multiply"},  {802, 6, "cg_operator_div"},       {2005, 6, "cg_operator_div"},
    {803, 6, "cg_operator_modulus"},   {2006, 6, "cg_operator_modulus"},  {804, 6, "cg_operator_int_div"},
    {701, 7, "cg_operator_maximum"},   {2004, 7, "cg_operator_maximum"},  {702, 7, "cg_operator_minumum"},
    {2003, 7, "cg_operator_minumum"},  {601, 8, "cg_operator_pow"},       {602, 8, "cg_operator_round"},
    {2007, 8, "cg_operator_round"},
};

// Null tells CGEvalLevel that the element is no binary operator, which ends the operand in hand.
const Operator* find_operator(int kind) {
    for (const Operator& o : OPERATORS)
        if (o.kind == kind) return &o;
    return nullptr;
}

bool is_or(int kind) { return kind == 1301 || kind == 1302 || kind == 2002; }
bool is_comparison(int kind) { return (kind >= 1001 && kind <= 1004) || (kind >= 1101 && kind <= 1103); }
bool is_equality(int kind) { return kind >= 1101 && kind <= 1103; }
bool is_logical(int kind) { return is_or(kind) || kind == 1201 || kind == 1202 || kind == 2001; }
// Errors and unsolved values go up through the levels unchanged instead of entering an operation.
bool stops(const CGValue& v) { return v.type == 'E' || v.type == 'U'; }

// Rounding computed numbers and literals to nine decimals lets equality hold for binary fractions:
// 0.1+0.2 becomes 0.3 and equals the literal 0.3.
CGValue round9(double n) { return cg_number(pellround(n, 9, 0)); }

const char* CGOperatorName(int kind) {
    const Operator* o = find_operator(kind);
    return o ? o->name_key : "cg_operator_unknown";
}

const char* CGOperandTypeName(char type) {
    switch (type) {
    case 'B': return "cg_operand_boolean";
    case 'D': return "cg_operand_date";
    case 'E': return "cg_operand_error";
    case 'N': return "cg_operand_numeric";
    case 'S': return "cg_operand_string";
    default: return "cg_operand_unknown";
    }
}

// The types must fit before CGApplyOperator reads the values. A number is never compared with a
// text, but either may be compared with a date; truth values know only equality, and two dates
// cannot be added or subtracted.
bool CGOperandsAllowed(const CGValue& a, const CGValue& b, int op) {
    const char l = a.type, r = b.type;
    if (op == 901 || op == 902) return (l == 'N' && r == 'N') || (l == 'D' && r == 'N') || (l == 'N' && r == 'D');
    if (is_comparison(op)) {
        if (l == 'B' && r == 'B') return is_equality(op);
        const bool nsd_l = l == 'N' || l == 'S' || l == 'D';
        const bool nsd_r = r == 'N' || r == 'S' || r == 'D';
        if (!nsd_l || !nsd_r) return false;
        return l == r || l == 'D' || r == 'D';
    }
    if (is_logical(op)) return l == 'B' && r == 'B';
    if (find_operator(op)) return l == 'N' && r == 'N';
    return false;
}

// A text of at most 10 characters that is a date: its day number; else -1.
long CGStringToDate(const char* text) {
    if (!text || std::strlen(text) > 10) return -1;
    const long day = datchk(text);
    return day < 0 ? -1 : day;
}

// A number can stand for a date only as a day number, so 0, negatives and 2.5 are refused.
bool CGIsPositiveWhole(double n) { return n > 0 && std::trunc(n) == n; }

int compare(double a, double b) { return a < b ? -1 : a > b ? 1 : 0; }

// Only the sign of order counts, so a result of _scomp serves as well as one of compare.
bool holds(int op, int order) {
    switch (op) {
    case 1001: return order < 0;
    case 1002: return order > 0;
    case 1003: return order <= 0;
    case 1004: return order >= 0;
    case 1101: return order != 0;
    default: return order == 0;  // == and =
    }
}

CGValue CGApplyOperator(const CGValue& a, const CGValue& b, int op) {
    if (!CGOperandsAllowed(a, b, op)) {
        printlog(fmsg("cg_bad_operator", fmsg(CGOperatorName(op))) + " " +
                 fmsg("cg_bad_operator_ops", fmsg(CGOperandTypeName(a.type)), fmsg(CGOperandTypeName(b.type))));
        return cg_error(cgglob.calc_mode == 1 && (a.type == 'U' || b.type == 'U') ? -18 : -8);
    }
    if (is_logical(op)) {
        const bool both = a.v.i && b.v.i, either = a.v.i || b.v.i;
        return cg_bool(is_or(op) ? either : both);
    }
    if (is_comparison(op)) {
        if (a.type == 'B') {
            // TRUE is made with -1 but a comparison gives 1, so both sides are reduced to zero or
            // nonzero before they are compared.
            const bool same = (a.v.i != 0) == (b.v.i != 0);
            return op == 1101 ? cg_bool(same ? 0 : 1) : cg_bool(same ? -1 : 0);
        }
        int order = 0;
        if (a.type == 'N' && b.type == 'N') {
            order = compare(a.v.n, b.v.n);
        } else if (a.type == 'S' && b.type == 'S') {
            order = _scomp(a.v.s ? a.v.s : "", b.v.s ? b.v.s : "");
        } else if (a.type == 'D' && b.type == 'D') {
            order = compare(a.v.i, b.v.i);
        } else if (a.type == 'S' || b.type == 'S') {
            // A text that is no date gives error -9 rather than false. The operands keep their
            // sides below, so < and > keep their direction.
            const long day = CGStringToDate(a.type == 'S' ? a.v.s : b.v.s);
            if (day < 0) return cg_error(-9);
            order = a.type == 'S' ? compare(day, b.v.i) : compare(a.v.i, day);
        } else {
            const double n = a.type == 'N' ? a.v.n : b.v.n;
            if (!CGIsPositiveWhole(n)) return cg_error(-10);
            order = a.type == 'N' ? compare(n, b.v.i) : compare(a.v.i, n);
        }
        return cg_bool(holds(op, order) ? 1 : 0);
    }
    if (op == 901 || op == 902) {
        if (a.type == 'N' && b.type == 'N') return round9(op == 901 ? a.v.n + b.v.n : a.v.n - b.v.n);
        // One side is a date here. The number counts days and loses its fraction: day 1000 plus
        // 2.9 gives day 1002.
        const int32_t day = a.type == 'D' ? a.v.i : b.v.i;
        const double n = a.type == 'D' ? b.v.n : a.v.n;
        const int32_t whole = static_cast<int32_t>(std::trunc(n));
        return cg_date(op == 901 ? day + whole : day - whole);
    }
    const double x = a.v.n, y = b.v.n;
    // Modulus, whole division and the places of rounding use the truncated operands: 7.9 { 2.5
    // works on 7 and 2 and gives 3.
    const long long wx = static_cast<long long>(std::trunc(x)), wy = static_cast<long long>(std::trunc(y));
    switch (op) {
    case 601: return round9(std::pow(x, y));
    case 602:
    case 2007: return round9(pellround(x, static_cast<int>(wy), 0));
    case 701:
    case 2004: return round9(x > y ? x : y);
    case 702:
    case 2003: return round9(x <= y ? x : y);
    case 801: return round9(x * y);
    case 802:
    case 2005: return round9(y == 0 ? 0 : x / y);
    // A whole divisor of 0 gives 0, as a zero divisor of "/" does.
    case 803:
    // A divisor of 0.5 truncates to 0 and so gives 0 as well. The sign follows the left operand:
    // -7 % 2 gives -1.
    case 2006: return round9(wy == 0 ? 0 : static_cast<double>(wx % wy));
    case 804: return round9(wy == 0 ? 0 : static_cast<double>(wx / wy));
    default: break;
    }
    CGValue unknown;
    return unknown;
}

// The state of the one evaluation under way.
struct Evaluation {
    CGElementList elements;  // without blanks
    size_t next = 0;         // reads so far; one past the end reads the end
    const CGElement* current = nullptr;
    int kind = 0;
    const CGTokenList* tokens = nullptr;
};
// Evaluations must not nest or overlap, since a second CGEvaluate would clear these elements.
// current points into elements, so the list must not change while the levels run.
Evaluation ev;

void CGEvalNext() {
    if (ev.next < ev.elements.size()) {
        ev.current = &ev.elements[ev.next];
        ev.kind = ev.current->kind;
    } else {
        ev.current = nullptr;
        ev.kind = 0;
    }
    // Counts past the end too, so that CGEvalBack after reading the end returns to the end and not
    // to the last element.
    ++ev.next;
}

void CGEvalBack() {
    // Only the position moves; current and kind still show the element handed back until the next
    // CGEvalNext.
    if (ev.next > 0) --ev.next;
}

// Skips a right operand that cannot change the result. 0 when skipped,
// else the error -13 of unbalanced brackets.
int CGEvalSkipOperand(bool stop_at_or) {
    // With stop_at_or, FALSE&&B||C skips B and halts at ||, since C can still make the whole true.
    // Without it, TRUE||B&&C is skipped up to the end or the enclosing bracket.
    int depth = 0;
    for (;;) {
        CGEvalNext();
        if (ev.kind == 0 || ev.kind == CG_KIND_UNKNOWN) break;
        if (ev.kind == CG_KIND_OPEN) {
            ++depth;
        } else if (ev.kind == CG_KIND_CLOSE) {
            // This bracket was opened before the skip, so it is left for CGEvalPrimary to read.
            if (depth == 0) break;
            --depth;
        } else if (stop_at_or && depth == 0 && is_or(ev.kind)) {
            break;
        }
    }
    // The skip ended inside a bracket it had entered, as in TRUE||(A.
    if (depth != 0) return -13;
    CGEvalBack();
    return 0;
}

// A text beginning with a digit loses its first four characters, so 001_A finds a token listed as
// A or 002_A. The first match in list order supplies the value.
bool token_name_equal(std::string_view a, std::string_view b) {
    auto strip = [](std::string_view s) {
        return !s.empty() && s[0] >= '0' && s[0] <= '9' ? s.substr(std::min<size_t>(4, s.size())) : s;
    };
    return _scomp(strip(a), strip(b)) == 0;
}

CGValue CGEvalLevel(int level);

CGValue CGEvalPrimary() {
    CGEvalNext();
    const int kind = ev.kind;
    switch (kind) {
    case CG_KIND_TOKEN:
        if (ev.tokens)
            for (const CGToken& t : ev.tokens->tokens)
                if (token_name_equal(ev.current->text, t.text)) return t.value;
        return cg_error(-14);
    case CG_KIND_NUMBER: return round9(std::strtod(ev.current->text.c_str(), nullptr));
    case CG_KIND_STRING: {
        // Unquoting changes the text in place, which is allowed because the elements belong to
        // this evaluation and are not const themselves.
        auto* element = const_cast<CGElement*>(ev.current);
        CGUnquote(element->text.data());
        return cg_text(element->text.c_str());
    }
    case CG_KIND_OPEN: {
        // Precedence starts again at the loosest level inside brackets, so (1+2)*3 gives 9.
        const CGValue inner = CGEvalLevel(1);
        CGEvalNext();
        return ev.kind == CG_KIND_CLOSE ? inner : cg_error(-12);
    }
    case 901:
    case 501:
    case 902:
    case 502: {
        // A sign takes only the next primary and so binds tighter than the power: -2^2 is (-2)^2,
        // which gives 4.
        const CGValue v = CGEvalPrimary();
        if (stops(v)) return v;
        if (v.type != 'N') return cg_error(-4);
        return kind == 902 || kind == 502 ? round9(-v.v.n) : v;
    }
    case 503: {
        const CGValue v = CGEvalPrimary();
        if (stops(v)) return v;
        if (v.type != 'B') return cg_error(-16);
        return cg_bool(v.v.i ? 0 : 1);
    }
    case 2008: return cg_bool(-1);
    case 2009: return cg_bool(0);
    case CG_KIND_UNKNOWN: {
        // A default value has type U, which CGEvaluate turns into error -18.
        CGValue unknown;
        return unknown;
    }
    // The end of the text arrives here as kind 0, so 1+ gives -8.
    default: return cg_error(-8);
    }
}

// Levels 1 (or) to 8 (power and round); 9 is the primary.
CGValue CGEvalLevel(int level) {
    if (level > 8) return CGEvalPrimary();
    // Both operands come from the next tighter level and the loop folds them from the left: 10-4-3
    // is (10-4)-3, which gives 3.
    CGValue left = CGEvalLevel(level + 1);
    for (;;) {
        if (stops(left)) return left;
        CGEvalNext();
        const Operator* op = ev.kind ? find_operator(ev.kind) : nullptr;
        if (!op || op->level != level) {
            // The operator belongs to a looser level or is none at all, so it is handed back for
            // the caller to read again.
            CGEvalBack();
            return left;
        }
        // Once the left side is true the right side is never evaluated, so an unsolved or unlisted
        // token there does no harm.
        if (level == 1 && left.type == 'B' && left.v.i) {
            if (const int e = CGEvalSkipOperand(false)) return cg_error(e);
            left = cg_bool(-1);
            continue;
        }
        if (level == 2 && left.type == 'B' && !left.v.i) {
            if (const int e = CGEvalSkipOperand(true)) return cg_error(e);
            left = cg_bool(0);
            continue;
        }
        const CGValue right = CGEvalLevel(level + 1);
        left = stops(right) ? right : CGApplyOperator(left, right, op->kind);
    }
}

}  // namespace

CGValue CGEvaluate(const char* text, const CGTokenList* tokens) {
    app_context_scope context("ce", "ce_charge_calc", 0);
    ev = Evaluation{};
    ev.tokens = tokens;
    CGElementList all;
    int error = 0;
    // Stands when the text cannot be cut into elements or holds nothing but blanks.
    CGValue result = cg_error(-2);
    if (CreateElementLists(text, &all, nullptr, nullptr, "", false, &error)) {
        // Blanks must go, because CGEvalLevel would take one after an operand for the end of the
        // expression.
        for (CGElement& e : all)
            if (e.kind < 3000 || e.kind > 3099) ev.elements.push_back(std::move(e));
    }
    if (!ev.elements.empty()) {
        result = CGEvalLevel(1);
        if (!stops(result)) {
            // The whole text must be used up: 1 2 evaluates to 1, finds the 2 left over and gives
            // -1.
            CGEvalNext();
            if (ev.kind != 0) result = cg_error(-1);
        }
        // Only a truth value, a number or an error may leave; a bare text or date gives -6.
        if (result.type == 'U') result = cg_error(-18);
        else if (result.type != 'B' && result.type != 'E' && result.type != 'N') result = cg_error(-6);
    }
    // Clearing the elements here is possible because the result is no longer a text value that
    // could rely on them.
    ev = Evaluation{};
    return result;
}
