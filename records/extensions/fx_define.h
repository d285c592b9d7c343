// The one entry of the extension registry: whether a file number has an
// extension definition, and running that definition against the
// extension engine to build the file's extension context.
#pragma once

struct fx_definition;

// 1 when the file number has a definition, 0 when it has none. Without a
// context nothing else happens. With one, the context's item count is set
// and the definition run through the engine's definition calls: the
// installed rule of each item asked at this site, its table attached, its
// columns registered when the item is installed or rolled. A context for a
// file without a definition ends the program ("No file extension
// definition specified for <table>"), as does a definition that names a
// function nobody provides. errcode: that of the last switch asked.
int fx_define(int file, fx_definition* context);
