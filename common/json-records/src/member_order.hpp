// Putting the members of an object's compact written text in held order, without a tree.
#pragma once

#include <cstddef>
#include <string>

namespace jsonrec::detail {

// Compares two keys in the written form, each given at its opening quote, by the bytes they
// stand for (escapes decoded): negative, zero or positive as a sorts before, with or after b.
int compare_written_keys(const char* a, const char* b);

// Rewrites the object text that takes up `out` from `start` to its end, in the compact written
// form with `member_count` members, in held order: ascending keys, and of a repeated key only its
// last member. Needs 16 bytes a member and a copy of the object's text besides, in room that the
// thread keeps for the next object while it is a few megabytes at most.
void put_members_in_order(std::string& out, std::size_t start, std::size_t member_count);

}  // namespace jsonrec::detail
