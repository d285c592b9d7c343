// What a purchasing user may do with location codes.
#pragma once

// Reads the purchasing user (8 characters) with his location columns and
// copies his location use into out (2 bytes: the flag and a NUL; blank
// when the user or the column is missing). "A" lets him amend a location
// code. 1 when the user was read, else 0.
int pouser_location_use(const char* user, char* out);
