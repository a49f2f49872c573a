// Resolving a redirect's Location against the URL that was requested, byte for byte.
#include "http/url_reference.hpp"

#include <cctype>
#include <optional>

namespace console {
namespace {

// The parts of a URL or relative reference that a request needs; the fragment is cut off.
struct ReferenceParts {
  std::string_view scheme;  // without ':'; empty when there is none
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;  // without '?'
};

ReferenceParts split_reference(std::string_view text) {
  ReferenceParts parts;
  text = text.substr(0, text.find('#'));
  if (has_scheme(text)) {
    const std::size_t colon = text.find(':');
    parts.scheme = text.substr(0, colon);
    text.remove_prefix(colon + 1);
  }
  if (text.substr(0, 2) == "//") {
    text.remove_prefix(2);
    const std::size_t end = text.find_first_of("/?");
    parts.authority = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  const std::size_t question = text.find('?');
  parts.path = text.substr(0, question);
  if (question != std::string_view::npos) parts.query = text.substr(question + 1);
  return parts;
}

// A relative path appended to the base's directory: everything up to its last '/'.
std::string merged_path(const ReferenceParts& base, std::string_view relative) {
  if (base.authority && base.path.empty()) return "/" + std::string(relative);
  const std::size_t last_slash = base.path.rfind('/');
  if (last_slash == std::string_view::npos) return std::string(relative);
  return std::string(base.path.substr(0, last_slash + 1)).append(relative);
}

std::string joined(const ReferenceParts& parts, std::string_view path) {
  std::string url(parts.scheme);
  url += ':';
  if (parts.authority) url.append("//").append(*parts.authority);
  url += path;
  if (parts.query) url.append("?").append(*parts.query);
  return url;
}

// Removes the last segment of `output`, with the '/' before it.
void drop_last_segment(std::string& output) {
  const std::size_t last_slash = output.rfind('/');
  output.erase(last_slash == std::string::npos ? 0 : last_slash);
}

}  // namespace

bool has_scheme(std::string_view reference) {
  if (reference.empty() || std::isalpha(static_cast<unsigned char>(reference[0])) == 0) {
    return false;
  }
  for (char c : reference.substr(1)) {
    if (c == ':') return true;
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

std::string remove_dot_segments(std::string_view path) {
  std::string output;
  while (!path.empty()) {
    if (path.substr(0, 3) == "../") {
      path.remove_prefix(3);
    } else if (path.substr(0, 2) == "./") {
      path.remove_prefix(2);
    } else if (path.substr(0, 3) == "/./") {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.substr(0, 4) == "/../") {
      path.remove_prefix(3);
      drop_last_segment(output);
    } else if (path == "/..") {
      path = "/";
      drop_last_segment(output);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      const std::size_t next_slash = path.find('/', 1);
      const std::size_t length = next_slash == std::string_view::npos ? path.size() : next_slash;
      output.append(path.substr(0, length));
      path.remove_prefix(length);
    }
  }
  return output;
}

std::string resolve_reference(std::string_view base_text, std::string_view reference) {
  const ReferenceParts base = split_reference(base_text);
  ReferenceParts target = split_reference(reference);
  if (!target.scheme.empty()) return joined(target, target.path);
  target.scheme = base.scheme;
  if (target.authority) return joined(target, remove_dot_segments(target.path));
  target.authority = base.authority;
  if (target.path.empty()) {
    if (!target.query) target.query = base.query;
    return joined(target, base.path);
  }
  if (target.path.front() == '/') return joined(target, remove_dot_segments(target.path));
  return joined(target, remove_dot_segments(merged_path(base, target.path)));
}

}  // namespace console
