#pragma once

// The menu values as free functions: the front panel holds them as
// callbacks; each calls the one main window (null: 0 and nothing done).
bool gMenuValueBool(unsigned int id, int column, int row, bool value);
int gMenuValueInt(unsigned int id, int column, int row, int value);
// No float item exists: always 0.0.
float gMenuValueFloat(unsigned int id, int column, int row, float value);
