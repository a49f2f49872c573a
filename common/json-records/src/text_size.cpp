// How much room the text of a free value needs.
#include "text_size.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace jsonrec::detail {

std::size_t text_size_bound(const Value& v, std::size_t depth, Layout layout) {
  // In the pretty layout each member or element starts on a new line indented two spaces per
  // level, one level deeper than `depth`. At depth 0 that is 1 + 2 = 3 bytes; the compact layout
  // adds nothing.
  const std::size_t line = layout == Layout::pretty ? 1 + 2 * (depth + 1) : 0;  // before a member
  return std::visit(
      [&](const auto& held) -> std::size_t {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, bool>) {
          // Five bytes is enough for the longest of null, true and false.
          return 5;
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          return 20;
        } else if constexpr (std::is_same_v<T, double>) {
          return 24;
        } else if constexpr (std::is_same_v<T, std::string>) {
          return held.size() + 2;
        } else if constexpr (std::is_same_v<T, Array>) {
          // The two brackets plus one line's room, which covers the newline before the closing
          // bracket. Each element then adds a comma byte and its own line.
          std::size_t size = 2 + line;
          for (const Value& element : held)
            size += 1 + line + text_size_bound(element, depth + 1, layout);
          return size;
        } else {
          std::size_t size = 2 + line;
          for (const auto& [key, member] : held) {
            // The five bytes are the key's two quotes, the colon, a space and a comma. For
            // example, key "ab" takes 7 bytes before its value, plus the line.
            size += key.size() + 5 + line + text_size_bound(member, depth + 1, layout);
          }
          return size;
        }
      },
      v.data);
}

}  // namespace jsonrec::detail
