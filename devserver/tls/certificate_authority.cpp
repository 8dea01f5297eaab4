/*
 * Generates a small certificate chain for loopback HTTPS and keeps it as PEM files. A self-signed
 * CA is made first, then its key signs a certificate for localhost. ensure_tls_files() writes the
 * CA certificate and the server pair but not the CA key, so a later run cannot extend the same
 * chain and instead replaces all of it.
 */
#include "tls/certificate_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zorvex::devtls {
namespace {

// Takes the OpenSSL free function as a template argument, so the smart pointers stay the size of a
// plain pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("TLS: ") + what);
}

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context gives OpenSSL the subject certificate, from which the "hash" key identifier is
  // computed.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  // X509_add_ext stores a copy, so ext is still owned here and freed next.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate self-signed; issuer_key must then be the certificate's own
// key.
CertPtr new_certificate(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                        EVP_PKEY* issuer_key, bool is_ca) {
  CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  std::random_device random;
  // The mask keeps 31 bits, so the serial is never negative and fits a 32-bit long.
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(random() & 0x7fffffff));
  // Starting an hour in the past tolerates a client whose clock runs slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  // This pointer belongs to the certificate, so adding the entry edits the subject in place.
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  // The subject must be set by now, because a self-signed certificate copies its own name as
  // issuer.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (is_ca) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients match the host against these names rather than the common name, so a new loopback
    // address has to be added here.
    add_extension(cert.get(), signer, NID_subject_alt_name,
                  "DNS:localhost,IP:127.0.0.1,IP:0:0:0:0:0:0:0:1");
  }
  // Hashes the public key, so X509_set_pubkey must come earlier.
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  // Signing comes last because the signature covers all fields and extensions set above. The call
  // returns the signature size, or 0 on failure.
  check(X509_sign(cert.get(), issuer_key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string pem_of(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  // The data pointer refers to the BIO's own buffer, so the text is copied out before the BIO is
  // freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher or passphrase is given, so the key is written as unencrypted PEM.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(size));
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  check(static_cast<bool>(out), "writing a PEM file");
}

}  // namespace

TlsMaterial make_tls_material(const std::string& ca_name) {
  KeyPtr ca_key = new_key();
  CertPtr ca_cert = new_certificate(ca_key.get(), ca_name, nullptr, ca_key.get(), true);
  KeyPtr server_key = new_key();
  CertPtr server_cert =
      new_certificate(server_key.get(), "localhost", ca_cert.get(), ca_key.get(), false);
  return TlsMaterial{{pem_of(ca_cert.get()), pem_of(ca_key.get())},
                     {pem_of(server_cert.get()), pem_of(server_key.get())}};
}

TlsFiles ensure_tls_files(const std::filesystem::path& folder, const std::string& ca_name) {
  TlsFiles files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
  // All three files must exist to be reused, and ca_name is then ignored. If one is missing, all
  // are made anew, since an old certificate would not match the new keys; clients must then trust
  // the new ca.pem.
  if (std::filesystem::exists(files.ca_certificate) &&
      std::filesystem::exists(files.server_certificate) && std::filesystem::exists(files.server_key))
    return files;
  std::filesystem::create_directories(folder);
  const TlsMaterial material = make_tls_material(ca_name);
  write_file(files.ca_certificate, material.ca.certificate);
  write_file(files.server_certificate, material.server.certificate);
  write_file(files.server_key, material.server.private_key);
  std::filesystem::permissions(files.server_key, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write);
  return files;
}

}  // namespace zorvex::devtls
