// The cells of a size by colour grid: each product of the family whose
// size and colour are on file becomes one cell, and its colour and size
// one row of each axis, in the grid's work tables.
#pragma once

struct pomatrix_state;
struct stock_row;
struct vestra_code_config;

// Adds the cell of the family product row, with the axis rows of its
// colour and size, when both codes are found in the open colour and size
// tables (handles colours and sizes). A second product of one cell and a
// second row of one axis code are refused by the work tables' keys.
void pomatrix_product_add(pomatrix_state& s, const vestra_code_config& config, const stock_row& row, int colours,
                          int sizes);
