// The generic enquiry engine: a request names an enquiry whose definition
// is loaded into the run's model and checked against the dictionary and
// the forms of its application, then run window by window. Every fault of
// a definition is shown in one pop-up list before any window is shown.
#pragma once
#include <string>

#include "records/enquiry/enquiry_model.h"

// Runs the request: in check mode ('T') true when the definition is valid;
// otherwise the result of the window chain.
bool enq_run(const enq_request& request);

// Builds and checks the model of the enquiry whose header context holds;
// last_level receives the highest level. True when every window is valid.
bool enq_load(const enq_request& request, enq_run_context& context, int& last_level, enq_model& model);

// The pop-up list of a definition fault (window and column when they
// apply). Always false.
bool enq_definition_error(const std::string& enquiry, const std::string& window, const std::string& column,
                          const std::string& text);

// Frees the model and closes the tables (and, when the chain ran, the
// forms) of the run.
void enq_release(enq_run_context& context, enq_model& model, bool forms_opened);
