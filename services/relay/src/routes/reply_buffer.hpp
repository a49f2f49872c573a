// Buffers that large replies are written into.
#pragma once

#include <cstddef>
#include <string>

namespace relay {

// Makes `buffer` empty with room for exactly `bytes` without reallocating. A large reply is
// written into memory the process has never touched, where first touching each small page costs
// more than the writing itself; for such a buffer the kernel is asked for huge pages, which it
// may ignore.
void reserve_reply_buffer(std::string& buffer, std::size_t bytes);

}  // namespace relay
