// The project lines of the stock movement posting, written through the one
// writer of the line so that the project postings run reads them back.
#include <string>

#include "common/projects/project_ledger/project_ledger.h"
#include "common/projects/project_ledger/project_line_writers.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "platform/base/strings.h"

void pr_line_from_movement(const movement_project_line& m, pr_posting_line* line) {
    *line = pr_posting_line{};
    const movement_project_ctx* ctx = m.context;
    if (ctx) {
        field_set(line->project, field_text(ctx->project));
        field_set(line->expense, field_text(ctx->expense));
        // The movement's reference is both its source and its reference, so
        // that the transactions of one movement are found by either key.
        field_set(line->source_type, field_text(ctx->reference));
        field_set(line->reference, field_text(ctx->reference));
        field_set(line->reference2, field_text(ctx->texts[0]));
        field_set(line->reference3, field_text(ctx->texts[1]));
        field_set(line->ref_name, field_text(ctx->texts[2]));
        field_set(line->description, field_text(ctx->texts[3]));
        field_set(line->trans_date, field_text(ctx->date));
        field_set(line->resource_type, field_text(ctx->texts[4]));
        field_set(line->unit, field_text(ctx->texts[5]));
    }
    field_set(line->period, field_text(m.period));
    field_set(line->nominal, field_text(m.account));
    field_set(line->ledger, field_text(m.source));
    if (m.analysis)
        for (int i = 0; i < 3; ++i) field_set(line->analysis[i], field_text(m.analysis[i], 11));
    line->num_units = m.quantity;
    line->rate = 0;
    line->amount = m.value;
    if (m.journal) {
        field_set(line->tran_type, "JRN");
        if (ctx) {
            field_set(line->prod_code, field_text(ctx->texts[6]));
            field_set(line->prod_desc, field_text(ctx->texts[7]));
        }
    }
}

int pr_movement_line_write(FILE* file, const movement_project_line& m) {
    pr_posting_line line{};
    pr_line_from_movement(m, &line);
    return pr_write_line(file, line) < 0 ? -1 : 0;
}
