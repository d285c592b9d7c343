// The file layer under the SQLite stores: the system's own, except that
// the writes to a store's log are gathered into one write a commit.
#pragma once

// The name of the file layer to open a store with (registered on the
// first call); null where it could not be registered, and the system's
// own layer serves.
const char* sqlite_log_vfs();
