/*
 * Checks a detached Ed25519 signature over a piece of data or over a whole file. The file variant
 * reads both files into memory and hands their bytes to the data variant, which decodes the key
 * and the signature from base64, checks their sizes and then asks OpenSSL. Each step that fails
 * ends the check with its own Polish reason, and no state is kept between calls.
 */
#include "platform/signature_check.h"

#include "core/base64.h"
#include "core/text.h"

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

namespace zorvex::platform {
namespace {

constexpr std::size_t PUBLIC_KEY_SIZE = 32;
constexpr std::size_t SIGNATURE_SIZE = 64;

SignatureCheck refused(std::string error) { return {false, std::move(error)}; }

// Binary mode keeps the bytes as they are on disk, since a signature covers exact bytes. An empty
// file gives an empty string; nullopt means it could not be opened or read.
std::optional<std::string> read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

SignatureCheck verify_signature(std::string_view data, std::string_view signature_base64,
                                std::string_view public_key_base64) {
  if (trim(public_key_base64).empty()) return refused("brak klucza publicznego wydawcy");
  const auto key_bytes = base64_decode(trim(public_key_base64));
  // Raw Ed25519 keys have one fixed length, so decoded text of another size is turned away before
  // OpenSSL sees it.
  if (!key_bytes || key_bytes->size() != PUBLIC_KEY_SIZE)
    return refused("nieprawidłowy klucz publiczny wydawcy");
  const auto signature = base64_decode(trim(signature_base64));
  if (!signature || signature->size() != SIGNATURE_SIZE)
    return refused("nieprawidłowy format podpisu");

  // The raw-key call takes the 32 bytes directly, with no PEM or DER wrapping; the unique_ptr
  // frees the key on each return below.
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(key_bytes->data()),
                                  key_bytes->size()),
      EVP_PKEY_free);
  if (!key) return refused("nieprawidłowy klucz publiczny wydawcy");
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          EVP_MD_CTX_free);
  // Ed25519 signs the message itself, in one piece: no digest is named.
  const bool valid =
      context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                       signature->size(), reinterpret_cast<const unsigned char*>(data.data()),
                       data.size()) == 1;
  if (!valid) return refused("podpis nie pasuje do pliku");
  return {true, {}};
}

SignatureCheck verify_file_signature(const std::filesystem::path& file,
                                     const std::filesystem::path& signature_file,
                                     std::string_view public_key_base64) {
  const auto data = read_whole(file);
  if (!data) return refused("nie można odczytać pliku " + file.filename().string());
  const auto signature = read_whole(signature_file);
  if (!signature) return refused("brak podpisu " + signature_file.filename().string());
  return verify_signature(*data, *signature, public_key_base64);
}

}  // namespace zorvex::platform
