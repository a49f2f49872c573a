// Drives a running relay for the side-by-side benchmark: fills it over pipelined keep-alive
// connections, times large replies, and writes the same signals as stream commands.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the whole process with status 1, even when called from a fill worker thread.
[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "relay_load: %s\n", message.c_str());
  std::exit(1);
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- grants ------------------------------------------------------------------------------

std::string base64url(const unsigned char* bytes, std::size_t size) {
  // Encodes three bytes as four characters, without padding. Example: 4 bytes give one full group
  // of 4 characters, then size - i + 1 = 2 characters for the last byte, 6 in all.
  static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero, so a short last group is still shifted into the top bits.
    const std::uint32_t group = (bytes[i] << 16) | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < size ? bytes[i + 2] : 0);
    const std::size_t chars = std::min<std::size_t>(4, size - i + 1);
    for (std::size_t c = 0; c < chars; ++c) out += kAlphabet[(group >> (18 - 6 * c)) & 63];
  }
  return out;
}

// A grant for every capability, valid for years: the filler is never refused for expiry.
std::string make_grant(const std::string& secret, const std::string& session_id,
                       const std::string& participant_id, const std::string& role) {
  // The claims are built by hand, with ids and roles pasted in unescaped, so they are expected to
  // hold no quotes or backslashes.
  const std::string claims = "{\"sessionId\":\"" + session_id + "\",\"participantId\":\"" +
                             participant_id + "\",\"role\":\"" + role +
                             "\",\"capabilities\":[\"control\",\"signal\",\"file-transfer\"],"
                             "\"expiresAt\":\"2099-01-01T00:00:00Z\"}";
  // The signature covers the base64url text of the claims, not the raw claims; the grant is that
  // text, a dot, and the base64url HMAC-SHA256 digest.
  const std::string payload =
      base64url(reinterpret_cast<const unsigned char*>(claims.data()), claims.size());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), digest,
       &digest_size);
  return payload + "." + base64url(digest, digest_size);
}

// ---- HTTP over one pipelined connection --------------------------------------------------

struct Connection {
  int fd = -1;
  std::string pending;  // bytes read past the previous reply
};

Connection connect_local(int port) {
  Connection connection;
  connection.fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection ends the run, since nothing can be measured without the relay.
  if (connect(connection.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    die("cannot connect to 127.0.0.1:" + std::to_string(port));
  }
  int on = 1;
  // Turns off Nagle's algorithm, so small pipelined requests go out at once instead of waiting
  // behind unacknowledged data.
  setsockopt(connection.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return connection;
}

void send_all(Connection& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE; after a partial
    // send, the loop sends the rest.
    const ssize_t sent = send(connection.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) die("send failed");
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

// Appends at least one byte to pending; the relay closing early is a failure.
void read_more(Connection& connection) {
  char chunk[65536];
  const ssize_t got = recv(connection.fd, chunk, sizeof chunk, 0);
  if (got <= 0) die("connection closed before the reply was complete");
  connection.pending.append(chunk, static_cast<std::size_t>(got));
}

struct Reply {
  int status = 0;
  // body_bytes is the declared Content-Length, not a count of stored bytes.
  std::size_t body_bytes = 0;
  std::string body_start;  // the first bytes of the body, for messages
};

std::size_t content_length(std::string_view head) {
  std::string lower(head);
  // Header names are case-insensitive in HTTP, so the search runs on a lowercased copy.
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  const auto at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) die("reply without content-length");
  // 17 is the length of the searched marker, so parsing starts right after the colon; strtoull
  // skips the spaces before the number.
  return std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

// Reads one reply; the body is counted, and only its start kept, so replies of hundreds of
// megabytes cost no memory here.
Reply read_reply(Connection& connection) {
  std::size_t head_end;
  // Reads until the blank line that ends the head is buffered; bytes after it may already belong
  // to the body or to later replies.
  while ((head_end = connection.pending.find("\r\n\r\n")) == std::string::npos) {
    read_more(connection);
  }
  const std::string_view head(connection.pending.data(), head_end);
  Reply reply;
  // Offset 9 skips "HTTP/1.1 " to reach the three-digit status code.
  reply.status = std::atoi(connection.pending.c_str() + 9);
  reply.body_bytes = content_length(head);
  connection.pending.erase(0, head_end + 4);
  std::size_t left = reply.body_bytes;
  // Only the part of pending that lies inside this body is consumed; anything past it stays for
  // the next read_reply on this connection.
  const std::size_t buffered = std::min(left, connection.pending.size());
  reply.body_start = connection.pending.substr(0, std::min<std::size_t>(buffered, 200));
  connection.pending.erase(0, buffered);
  left -= buffered;
  // The 1 MiB scratch buffer is made only when the body extends past what was buffered, and its
  // contents are thrown away.
  std::vector<char> scratch(left > 0 ? 1 << 20 : 0);
  while (left > 0) {
    // Never asks for more than is left, so the next reply's bytes are not swallowed here.
    const ssize_t got = recv(connection.fd, scratch.data(), std::min(left, scratch.size()), 0);
    if (got <= 0) die("connection closed inside a reply body");
    left -= static_cast<std::size_t>(got);
  }
  return reply;
}

std::string request_text(std::string_view method, std::string_view path, std::string_view body) {
  std::string text;
  text.reserve(body.size() + 128);
  // Each request names HTTP/1.1 and has no Connection header, so the connection stays open for the
  // next one.
  text.append(method).append(" ").append(path).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // Requests without a body get no Content-Type or Content-Length header.
  if (!body.empty()) {
    text.append("Content-Type: application/json\r\nContent-Length: ")
        .append(std::to_string(body.size()))
        .append("\r\n");
  }
  return text.append("\r\n").append(body);
}

// Sends a batch in one go, then reads its replies in order; any reply but 200 ends the run.
void exchange(Connection& connection, const std::vector<std::string>& requests) {
  std::string batch;
  for (const auto& request : requests) batch += request;
  // On one HTTP/1.1 connection, replies come back in request order, so the i-th reply read belongs
  // to the i-th request.
  send_all(connection, batch);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    const Reply reply = read_reply(connection);
    if (reply.status != 200) {
      die("status " + std::to_string(reply.status) + ": " + reply.body_start);
    }
  }
}

// ---- filling -----------------------------------------------------------------------------

struct FillPlan {
  int port = 0;
  std::string secret;
  int sessions = 0;
  int signals_per_session = 0;
  std::size_t payload_bytes = 0;
  // Defaults to four parallel connections, each driven by its own thread.
  int connections = 4;
};

std::string session_id(int index) { return "bench-" + std::to_string(index); }

// A JSON object whose compact text is exactly `bytes` long (at least 11).
std::string payload_of(std::size_t bytes, int seed) {
  // The fixed text around the filler is 9 + 2 = 11 bytes, so bytes 16 gives five letters; below 11
  // the subtraction would wrap, which main rejects.
  std::string filler(bytes - 11, 'a');
  // Letters cycle through the alphabet starting seed places after 'a', so consecutive signals
  // carry different payloads.
  for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = char('a' + (i + seed) % 26);
  return "{\"note\":\"" + filler + "\"}";
}

std::vector<std::string> session_setup(const FillPlan& plan, const std::string& id) {
  const std::string base = "/sessions/" + id;
  auto join = [&](const std::string& participant, const std::string& role) {
    return request_text("POST", base + "/join",
                        "{\"participant_id\":\"" + participant + "\",\"role\":\"" + role +
                            "\",\"token\":\"" + make_grant(plan.secret, id, participant, role) +
                            "\"}");
  };
  // The create comes first in the batch and the two joins follow, each carrying a grant signed for
  // its own participant and role.
  return {request_text("POST", "/sessions",
                       "{\"session_id\":\"" + id +
                           "\",\"technician_id\":\"tech-1\",\"device_id\":\"device-1\"}"),
          join("tech-1", "technician"), join("device-1", "device")};
}

// Worker t takes sessions t, t + step, t + 2·step and so on; with 4 connections and 10 sessions,
// worker 0 fills sessions 0, 4 and 8.
void fill_sessions(const FillPlan& plan, int first, int step) {
  constexpr int kBatch = 32;
  Connection connection = connect_local(plan.port);
  for (int index = first; index < plan.sessions; index += step) {
    const std::string id = session_id(index);
    // All setup replies are read before any signal is sent.
    exchange(connection, session_setup(plan, id));
    const std::string prefix =
        "{\"from_participant_id\":\"tech-1\",\"to_participant_id\":\"device-1\","
        "\"kind\":\"input.note\",\"payload\":";
    const std::string suffix =
        ",\"token\":\"" + make_grant(plan.secret, id, "tech-1", "technician") + "\"}";
    std::vector<std::string> batch;
    for (int n = 0; n < plan.signals_per_session; ++n) {
      batch.push_back(request_text("POST", "/sessions/" + id + "/signals",
                                   prefix + payload_of(plan.payload_bytes, n) + suffix));
      // Signals are pipelined 32 at a time, and the last batch holds the rest: 100 signals go as
      // 32, 32, 32 and 4. With zero signals per session, nothing is sent after setup.
      if (batch.size() == kBatch || n + 1 == plan.signals_per_session) {
        exchange(connection, batch);
        batch.clear();
      }
    }
  }
  close(connection.fd);
}

int run_fill(const FillPlan& plan) {
  const auto start = Clock::now();
  std::vector<std::thread> workers;
  for (int t = 0; t < plan.connections; ++t) {
    workers.emplace_back(fill_sessions, std::cref(plan), t, plan.connections);
  }
  for (auto& worker : workers) worker.join();
  std::printf("payload_bytes=%zu seconds=%.2f\n",
              plan.payload_bytes * plan.sessions * plan.signals_per_session, seconds_since(start));
  return 0;
}

// One session "frame" holding one capture frame whose base64 text is `frame_bytes` long.
int run_frame(int port, const std::string& secret, std::size_t frame_bytes) {
  // A one-session plan is built only so that session_setup can reuse the secret; the session id is
  // "frame".
  FillPlan plan{port, secret, 1, 0, 0, 1};
  Connection connection = connect_local(port);
  exchange(connection, session_setup(plan, "frame"));
  const std::string body =
      "{\"from_participant_id\":\"device-1\",\"to_participant_id\":\"tech-1\","
      "\"kind\":\"capture.frame\",\"payload\":{\"fileName\":\"frame.png\",\"dataBase64\":\"" +
      std::string(frame_bytes, 'A') + "\"},\"token\":\"" +
      make_grant(secret, "frame", "device-1", "device") + "\"}";
  exchange(connection, {request_text("POST", "/sessions/frame/signals", body)});
  close(connection.fd);
  return 0;
}

// ---- timing large replies ----------------------------------------------------------------

std::size_t status_kib(int pid, const char* field) {
  // Returns 0 when the process or the field is missing.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matches only a line that starts with the field; the value is in kB, and strtoull skips the
    // spaces after the colon.
    if (line.rfind(field, 0) == 0)
      return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
  }
  return 0;
}

// GETs `path` `repeat` times, one after another, and prints the reply size, the best and median
// GB/s, and the server's largest resident growth over its size before each request (from the
// kernel's high-water mark, reset first, and from sampling every millisecond).
int run_fetch(int port, const std::string& path, int repeat, int pid) {
  Connection connection = connect_local(port);
  const std::string request = request_text("GET", path, "");
  std::vector<double> rates;
  std::size_t reply_bytes = 0;
  long long peak_extra_kib = 0;
  for (int i = 0; i < repeat; ++i) {
    std::atomic<bool> done = false;
    std::size_t before_kib = 0, peak_kib = 0;
    std::thread sampler;
    if (pid > 0) {
      // Writing 5 to clear_refs resets the process's peak resident size, so VmHWM read afterwards
      // reflects only this request.
      std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
      before_kib = status_kib(pid, "VmRSS:");
      // The sampler reads VmRSS about once a millisecond while the request runs; its largest
      // reading is combined with VmHWM afterwards.
      sampler = std::thread([&] {
        while (!done) {
          peak_kib = std::max(peak_kib, status_kib(pid, "VmRSS:"));
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }
    // The timing covers everything from sending the request to reading the last body byte.
    const auto start = Clock::now();
    send_all(connection, request);
    const Reply reply = read_reply(connection);
    const double seconds = seconds_since(start);
    if (reply.status != 200) die("status " + std::to_string(reply.status) + " for " + path);
    reply_bytes = reply.body_bytes;
    // The rate is in GB/s; a 500 MB body read in 0.25 s gives 2.0.
    rates.push_back(reply.body_bytes / seconds / 1e9);
    if (pid > 0) {
      done = true;
      sampler.join();
      peak_kib = std::max(peak_kib, status_kib(pid, "VmHWM:"));
      // Growth is the peak minus the size just before this request; peak_extra_kib starts at 0, so
      // a server that shrinks reports 0.
      peak_extra_kib = std::max(peak_extra_kib, (long long)peak_kib - (long long)before_kib);
    }
  }
  std::sort(rates.begin(), rates.end());
  std::printf("reply_bytes=%zu best_gbps=%.4f median_gbps=%.4f peak_extra_bytes=%lld\n",
              reply_bytes, rates.back(), rates[rates.size() / 2], peak_extra_kib * 1024);
  close(connection.fd);
  return 0;
}

// The anchor of a large reply: copying a buffer of the same size in memory.
int run_memcpy(std::size_t bytes) {
  // Both buffers are filled first, so their pages are mapped before the timing starts.
  std::vector<char> from(bytes, 'x'), to(bytes, 'y');
  double best = 0;
  // Takes the best of five copies, since the first copy can still pay costs that the later ones do
  // not.
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    best = std::max(best, bytes / seconds_since(start) / 1e9);
    from[i] = to[bytes - 1 - i];  // keeps the copies from being folded away
  }
  std::printf("gbps=%.4f\n", best);
  return 0;
}

// ---- the same data as stream commands ----------------------------------------------------

void put_command(std::string& out, const std::vector<std::string>& words) {
  // Each command is an array header with its word count, then each word as a length-prefixed bulk
  // string: {"XADD"} gives *1\r\n$4\r\nXADD\r\n.
  out += "*" + std::to_string(words.size()) + "\r\n";
  for (const auto& word : words) out += "$" + std::to_string(word.size()) + "\r\n" + word + "\r\n";
}

// Writes the protocol text of one XADD per signal, with the fields a stored signal has, to
// standard output (for a pipe into the stream server's command-line client).
int run_stream_commands(int sessions, int signals_per_session, std::size_t payload_bytes) {
  std::string out;
  for (int index = 0; index < sessions; ++index) {
    for (int n = 1; n <= signals_per_session; ++n) {
      // The id "*" lets the stream server assign the entry id. The sequence starts at 1, and the
      // payload seed n - 1 matches the seed that fill used for the same signal, so the payload
      // texts are identical.
      put_command(out, {"XADD", session_id(index), "*", "signal_id", "signal-" + std::to_string(n),
                        "sequence", std::to_string(n), "from_participant_id", "tech-1",
                        "to_participant_id", "device-1", "kind", "input.note", "payload",
                        payload_of(payload_bytes, n - 1), "created_at", "1700000000"});
    }
    // Output is written once per session, so the buffer never grows past one session's commands.
    std::fwrite(out.data(), 1, out.size(), stdout);
    out.clear();
  }
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: relay_load fill PORT SECRET SESSIONS SIGNALS PAYLOAD_BYTES [CONNECTIONS]\n"
               "       relay_load frame PORT SECRET FRAME_BYTES\n"
               "       relay_load fetch PORT PATH REPEAT [SERVER_PID]\n"
               "       relay_load memcpy BYTES\n"
               "       relay_load stream-commands SESSIONS SIGNALS PAYLOAD_BYTES\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Parses unsigned decimal numbers; text that is not a number gives 0.
  auto number = [&](std::size_t i) { return std::strtoull(args.at(i).c_str(), nullptr, 10); };
  if (args.empty()) return usage();
  const std::string& command = args[0];
  // Each command is accepted only with its exact argument count (fill and fetch also allow one
  // optional last argument); anything else prints usage and exits with 2.
  if (command == "fill" && args.size() >= 6) {
    FillPlan plan{int(number(1)), args[2], int(number(3)), int(number(4)), number(5), 4};
    if (args.size() > 6) plan.connections = int(number(6));
    // Guards payload_of, which subtracts 11 from this size.
    if (plan.payload_bytes < 11) die("payload must be at least 11 bytes");
    return run_fill(plan);
  }
  if (command == "frame" && args.size() == 4) return run_frame(int(number(1)), args[2], number(3));
  if (command == "fetch" && args.size() >= 4) {
    // A missing or zero server pid turns off memory sampling.
    return run_fetch(int(number(1)), args[2], int(number(3)), args.size() > 4 ? int(number(4)) : 0);
  }
  if (command == "memcpy" && args.size() == 2) return run_memcpy(number(1));
  if (command == "stream-commands" && args.size() == 4) {
    return run_stream_commands(int(number(1)), int(number(2)), number(3));
  }
  return usage();
}
