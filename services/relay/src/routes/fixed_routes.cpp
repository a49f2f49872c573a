// The routes with fixed replies: health, readiness and the service capabilities.
#include "routes/fixed_routes.hpp"

#include "process/timestamp.hpp"
#include "routes/replies.hpp"

namespace relay {

namespace {

// The service field of both health and readiness replies.
constexpr const char* kServiceName = "imbrix";

}  // namespace

using jsonrec::field;
using jsonrec::make_record;

// The pointer argument only picks this overload by its type and is never read; the spec is built
// on the first call and the same object is returned after that.
const jsonrec::RecordSpec<HealthResponse>& record_spec(const HealthResponse*) {
  using R = HealthResponse;
  static const auto spec =
      make_record<R>("HealthResponse", field("ok", &R::ok), field("service", &R::service),
                     field("timestamp", &R::timestamp));
  return spec;
}

// Same pattern as HealthResponse, with readiness between service and timestamp in the field list.
const jsonrec::RecordSpec<ReadinessResponse>& record_spec(const ReadinessResponse*) {
  using R = ReadinessResponse;
  static const auto spec =
      make_record<R>("ReadinessResponse", field("ok", &R::ok), field("service", &R::service),
                     field("readiness", &R::readiness), field("timestamp", &R::timestamp));
  return spec;
}

const jsonrec::RecordSpec<ServiceCapability>& record_spec(const ServiceCapability*) {
  using R = ServiceCapability;
  static const auto spec =
      make_record<R>("ServiceCapability", field("name", &R::name), field("purpose", &R::purpose));
  return spec;
}

const std::vector<ServiceCapability>& service_capabilities() {
  // Built once on first use and returned by reference, so each capabilities request serializes the
  // same four entries without rebuilding them.
  static const std::vector<ServiceCapability> capabilities = {
      {"signal-broker",
       "Coordinates technician, customer, and agent signaling for attended sessions."},
      {"presence-registry",
       "Tracks active session participants and their current role within the relay."},
      {"audit-fanout", "Prepares session lifecycle events for upstream audit ingestion."},
      {"signal-queue",
       "Buffers ordered offer, answer, candidate, and control messages per session."},
  };
  return capabilities;
}

void handle_health(HttpRequest& request) {
  // Only the timestamp changes between replies: current_timestamp reads the clock on each request
  // and gives decimal whole seconds.
  respond_ok(request, HealthResponse{true, kServiceName, current_timestamp()});
}

void handle_readiness(HttpRequest& request) {
  // The readiness text is always "ready"; this handler has no failing case.
  respond_ok(request, ReadinessResponse{true, kServiceName, "ready", current_timestamp()});
}

void handle_capabilities(HttpRequest& request) { respond_ok(request, service_capabilities()); }

}  // namespace relay
