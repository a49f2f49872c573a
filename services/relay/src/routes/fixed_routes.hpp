// The routes with fixed replies: health, readiness and the service capabilities.
#pragma once

#include <string>
#include <vector>

#include <json_records/record.hpp>

#include "server/http_request.hpp"

namespace relay {

struct HealthResponse {
  bool ok = true;
  std::string service;
  std::string timestamp;
};

struct ReadinessResponse {
  bool ok = true;
  std::string service;
  std::string readiness;
  std::string timestamp;
};

struct ServiceCapability {
  std::string name;
  std::string purpose;
};

const jsonrec::RecordSpec<HealthResponse>& record_spec(const HealthResponse*);
const jsonrec::RecordSpec<ReadinessResponse>& record_spec(const ReadinessResponse*);
const jsonrec::RecordSpec<ServiceCapability>& record_spec(const ServiceCapability*);

// The four capabilities the relay announces, in their fixed order.
const std::vector<ServiceCapability>& service_capabilities();

// Each answers 200 without taking the store's lock; health and readiness carry the current
// time.
void handle_health(HttpRequest& request);
void handle_readiness(HttpRequest& request);
void handle_capabilities(HttpRequest& request);

}  // namespace relay
