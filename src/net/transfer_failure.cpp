/*
 * Turns libcurl's result code into the failure kind shown to callers and decides separately
 * whether a connection was ever made. Both functions depend only on their arguments.
 */
#include "net/transfer_failure.h"

namespace zorvex::net {

FailureKind classify_transfer_failure(CURLcode code, bool connected) {
  switch (code) {
    case CURLE_OK:
      return FailureKind::None;
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? FailureKind::ReadTimeout : FailureKind::ConnectTimeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_SHUTDOWN_FAILED:
    // An exchange broken off midway counts as Connection too, just like one that never began.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return FailureKind::Connection;
    case CURLE_ABORTED_BY_CALLBACK:
      return FailureKind::Aborted;
    default:
      return FailureKind::Other;
  }
}

bool connection_never_made(CURLcode code, bool connected) {
  // Narrower than the Connection kind above: an unresolved name or a failed TLS handshake gives
  // false here.
  return code == CURLE_COULDNT_CONNECT || (code == CURLE_OPERATION_TIMEDOUT && !connected);
}

}  // namespace zorvex::net
