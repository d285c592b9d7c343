// The fields of one print block of the invoice, bound by number from 1
// (or after the numbers already taken), kept so that the block can be
// bound again when it is printed once more after a page continuation (the
// continuation binds blocks of its own in between).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/fixed_text.h"
#include "platform/print/print.h"

class invp_binder {
public:
    invp_binder() = default;
    explicit invp_binder(int bound) : first_(bound) {}
    void text(std::string_view name, std::string_view value, int element = 0) {
        // A line's block binds about a hundred fields: room for them at
        // once, so that the kept fields are not moved again and again.
        if (fields_.empty()) fields_.reserve(FIELDS_AT_ONCE);
        fields_.push_back({count() + 1, std::string(name), element, std::string(value)});
        usefield_text(fields_.back().number, name, element, value);
    }
    void amount(std::string_view name, double value, int decimals) { text(name, fixed(value, decimals)); }
    // An amount with decimals places as "%.*f" gives it (0 for one that is
    // not finite), formatted without the printf machinery: a document
    // line has some thirty of them.
    static std::string fixed(double value, int decimals) {
        char t[400];
        const int n = fixed_real(t, sizeof t, std::isfinite(value) ? value : 0.0, 0, decimals < 0 ? 0 : decimals);
        return std::string(t, std::min(static_cast<size_t>(n), sizeof t - 1));
    }
    // Fields that a service binds itself from the next number on, advancing
    // the count it is given; bound again with the others.
    void service(std::function<void(int*)> bind) {
        const int start = count();
        int n = start;
        bind(&n);
        extra_ += n - start;
        services_.push_back({start, std::move(bind)});
    }
    int count() const { return first_ + static_cast<int>(fields_.size()) + extra_; }
    void bind_again() const {
        for (const field& f : fields_) usefield_text(f.number, f.name, f.element, f.value);
        for (const service_step& s : services_) {
            int n = s.start;
            s.bind(&n);
        }
    }

private:
    static constexpr size_t FIELDS_AT_ONCE = 128;
    struct field {
        int number;
        std::string name;
        int element;
        std::string value;
    };
    struct service_step {
        int start;
        std::function<void(int*)> bind;
    };
    int first_ = 0;
    int extra_ = 0;
    std::vector<field> fields_;
    std::vector<service_step> services_;
};
