// Writing the doubles whose exact decimal value is short without searching for shortest digits.
#pragma once

namespace jsonrec::detail {

// Writes finite `d` at `out` in the floating-point writing form when d is a whole number or a
// fraction over a power of two up to 2^10 whose exact decimal value has at most 15 significant
// digits, and lies in plain notation's range; returns the end, or nullptr (nothing written) for
// every other number. Such an exact value is also the shortest digit string that reads back as
// d: two different decimals of at most 15 significant digits never read as the same normal
// double, so no shorter or other string of that length does.
char* write_short_binary_double(char* out, double d);

}  // namespace jsonrec::detail
