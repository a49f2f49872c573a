// Resolving a redirect's Location against the URL that was requested, byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace console {

// True when `reference` begins with a scheme ("letter, then letters, digits, '+', '-' or '.',
// then ':'"), that is, when it is an absolute URL and needs no resolving.
[[nodiscard]] bool has_scheme(std::string_view reference);

// The absolute URL that `reference` names when read relative to the absolute URL `base`
// ("scheme://authority/path?query"): a network-path reference ("//host/x") keeps the base's
// scheme, an absolute path ("/x") its authority too, a relative path ("x", "../x") is merged
// with the base's path, and an empty path ("?q", "#f", "") keeps the base's path and, without
// a query of its own, its query; dot segments are removed from the resulting path. Any fragment
// is dropped, since it is never sent. No byte is escaped or decoded. A `reference` with a scheme
// comes back unchanged but for its fragment.
[[nodiscard]] std::string resolve_reference(std::string_view base, std::string_view reference);

// `path` without its "." and ".." segments, as a URL path is resolved: "/a/b/../c/./d" gives
// "/a/c/d", and ".." never climbs above the root.
[[nodiscard]] std::string remove_dot_segments(std::string_view path);

}  // namespace console
