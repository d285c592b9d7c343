// The project line writers that the posting programs of the stock floor
// register: each fills a pr_posting_line from its own record and writes it
// with pr_write_line.
#pragma once
#include <cstdio>

struct movement_project_line;
struct pr_posting_line;

// The line of a stock movement's project issue: project and expense code
// of the context, the project period, the movement's reference as source
// type and reference, the context's first four further texts as second
// and third reference, reference name and description, its date, the
// next two as resource type and unit, the nominal account, the source
// "ST", the analysis texts, the quantity as units (rate 0) and the value;
// with the journal marker (DA0589) "JRN" and the last two texts as product
// or service code and description.
void pr_line_from_movement(const movement_project_line& movement, pr_posting_line* line);
// The writer registered with movement_set_project_line_writer: 0 written.
int pr_movement_line_write(FILE* file, const movement_project_line& movement);
