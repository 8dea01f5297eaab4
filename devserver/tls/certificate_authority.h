#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A private certificate authority for loopback HTTPS: the stand-in server and the tests' fake
// servers present a certificate that only clients trusting this CA accept.
namespace zorvex::devtls {

struct PemPair {
  std::string certificate;
  std::string private_key;
};

struct TlsMaterial {
  PemPair ca;
  PemPair server;  // valid for 127.0.0.1, ::1 and localhost, signed by `ca`
};

// New keys (ECDSA P-256) and certificates, valid for ten years. `ca_name` is the CA's common name.
TlsMaterial make_tls_material(const std::string& ca_name);

struct TlsFiles {
  std::filesystem::path ca_certificate;
  std::filesystem::path server_certificate;
  std::filesystem::path server_key;
};

// Files ca.pem, server.pem and server-key.pem in `folder`: reused when present, created otherwise.
TlsFiles ensure_tls_files(const std::filesystem::path& folder, const std::string& ca_name);

}  // namespace zorvex::devtls
