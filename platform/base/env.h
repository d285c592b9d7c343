// The environment variables of the system, read in one place.
//
// Known switches: POP_FILE (file-call trace), ADI_ALL (associate every
// catalogue handle), TEST_LINKEDLIST, INTPHASE, SLEEP (lock retries without
// pause), DEBUG (posting trace), ALLOC_DIAG, ONO_DIAG, STTRANVAL, CGFILTER,
// CGCACHE, CGMEMFREE, PKTEST, VATREG, VOTE, PROFIX, NECONLY, TITLE.
// Runtime settings: VESTRA_HOME (where data/ lies), VESTRA_ROOT (where the
// companies live), VESTRA_COMPANY (current company), VESTRA_TODAY and
// VESTRA_TIME (test clock), VESTRA_SCRIPT (scripted screen driver),
// VESTRA_USER (another user's name, taken only where user_may_be_named()
// of platform/base/process.h allows it: the scripted driver and tests).
#pragma once
#include <string>

// The variable's text, "" when unset.
std::string env_text(const char* name);
// True when the variable is set (to anything, even "").
bool env_set(const char* name);
// True when the variable is set to "1".
bool env_on(const char* name);
// The pause between two tries of a row or file another process holds: a
// second, or a hundredth of a second where SLEEP is set. Never nothing, so
// that a retry loop leaves the processor to the holder and a bound of tries
// always spans some time.
void lock_retry_pause();
// The length of that pause in milliseconds (1000, or 10 where SLEEP is
// set): also how long a try that waits in line for a row may wait.
int lock_retry_ms();
// Where the system's data files (messages, forms, table definitions) live:
// VESTRA_HOME, or the source tree the build came from.
std::string vestra_home();
// Path of a data file below the home's data/ folder.
std::string data_path(const std::string& relative);
