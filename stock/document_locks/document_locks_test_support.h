// A clerk at another terminal for the tests of the stock document locks: a
// process of its own that takes a row of stlock.m and holds it, until it
// is killed as a program is killed or loses its line, or until the test
// ends.
#pragma once
#include "common/screens/testing/holder_process.h"
#include "stock/document_locks/document_locks.h"

class st_doc_lock_holder : public holder_process {
public:
    // Starts the holder of key (as st_doc_lock_take pads it) in company,
    // and waits until it holds the row; the company is open again in this
    // process afterwards.
    st_doc_lock_holder(const char* company, const char* key)
        : holder_process(company, [key] {
              const int handle = st_doc_lock_open();
              return handle >= 0 && st_doc_lock_take(handle, key) == 0;
          }) {}
};
