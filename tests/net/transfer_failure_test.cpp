/*
 * Checks, row by row, how a libcurl result code combined with whether the connection was up
 * decides the failure kind, and whether it counts as a connection that was never made.
 */
#include "net/transfer_failure.h"

#include <gtest/gtest.h>

namespace zorvex::net {
namespace {

TEST(TransferFailure, KindAndRetryFollowWhetherTheConnectionWasUp) {
  const struct {
    CURLcode code;
    bool connected;
    FailureKind kind;
    // Not simply the opposite of connected: a failed host lookup and a failed TLS handshake have
    // connected false and still expect false here.
    bool never_connected;
  } cases[] = {
      {CURLE_OPERATION_TIMEDOUT, false, FailureKind::ConnectTimeout, true},
      {CURLE_OPERATION_TIMEDOUT, true, FailureKind::ReadTimeout, false},
      {CURLE_COULDNT_CONNECT, false, FailureKind::Connection, true},
      {CURLE_COULDNT_RESOLVE_HOST, false, FailureKind::Connection, false},
      {CURLE_PEER_FAILED_VERIFICATION, true, FailureKind::Connection, false},
      {CURLE_SSL_CONNECT_ERROR, false, FailureKind::Connection, false},
      {CURLE_GOT_NOTHING, true, FailureKind::Connection, false},
      {CURLE_PARTIAL_FILE, true, FailureKind::Connection, false},
      {CURLE_RECV_ERROR, true, FailureKind::Connection, false},
      {CURLE_ABORTED_BY_CALLBACK, true, FailureKind::Aborted, false},
      {CURLE_UNSUPPORTED_PROTOCOL, false, FailureKind::Other, false},
      {CURLE_URL_MALFORMAT, false, FailureKind::Other, false},
      {CURLE_TOO_MANY_REDIRECTS, true, FailureKind::Other, false},
  };
  // The two timeout rows print the same text when they fail, because the message names the code
  // and not the connected flag.
  for (const auto& c : cases) {
    EXPECT_EQ(classify_transfer_failure(c.code, c.connected), c.kind) << curl_easy_strerror(c.code);
    EXPECT_EQ(connection_never_made(c.code, c.connected), c.never_connected)
        << curl_easy_strerror(c.code);
  }
}

}  // namespace
}  // namespace zorvex::net
