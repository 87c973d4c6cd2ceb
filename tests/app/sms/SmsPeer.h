#pragma once
// The message peer of the end-to-end tests: python-gammu behind
// tests/app/sms/sms_peer.py, which decodes the PDUs sent and builds those
// a phone would hold.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/SimulatedPhone.h"

namespace smstest {

inline bool HavePythonGammu() {
  return testsupport::RunCommand("/usr/bin/python3 -c 'import gammu' 2>/dev/null") == 0;
}

// One request to the peer and its answer (null after a failure, which the
// test is told).
inline nlohmann::json Peer(const nlohmann::json& request) {
  auto path = testsupport::MakeTempDir("peer") / "request.json";
  std::ofstream(path) << request.dump();
  std::string out;
  int rc = testsupport::RunCommand("/usr/bin/python3 '" +
                                       (testsupport::SourceDir() / "tests/app/sms/sms_peer.py").string() + "' '" +
                                       path.string() + "'",
                                   &out);
  EXPECT_EQ(rc, 0) << out;
  return rc == 0 ? nlohmann::json::parse(out) : nlohmann::json();
}

}  // namespace smstest
