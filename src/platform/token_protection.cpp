/*
 * Encrypts and decrypts a short text with AES-256-GCM under a key kept in a file. protect() gets
 * the key, creating or replacing the file when needed, seals the text and returns the prefix
 * followed by base64; unprotect() passes unprefixed text through and otherwise undoes those steps.
 * Objects hold just the path: the key is read from disk for each call that needs it and wiped when
 * the call ends. Failures travel back as a flag or state with a Polish message.
 */
#include "platform/token_protection.h"

#include "core/base64.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zorvex::platform {
namespace {

constexpr std::size_t KEY_SIZE = 32;
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;

// The key never lingers in freed memory.
struct SecretKey {
  std::array<unsigned char, KEY_SIZE> bytes{};
  ~SecretKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Missing and Invalid let key_for_protecting() make a new key; Failed does not, because the file
// may hold a good key that could not be opened.
enum class KeyState { Ok, Missing, Invalid, Failed };

struct KeyRead {
  KeyState state = KeyState::Failed;
  std::string error;
};

std::string errno_text() { return std::strerror(errno); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes early so that a failure can be seen; fd_ is cleared first, which keeps the destructor
  // from closing the same number twice.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Moves all `size` bytes with ::read or ::write, which may move fewer at a time.
template <typename Io, typename Byte>
bool move_all(Io io, int fd, Byte* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = io(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

KeyRead read_key(const std::filesystem::path& path, SecretKey& key) {
  // O_NOFOLLOW makes a symbolic link at this path fail to open, which gives Failed rather than
  // Missing, so no new key takes its place.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return {KeyState::Missing, fmt::format("brak klucza tokena {}", path.string())};
    return {KeyState::Failed,
            fmt::format("nie można odczytać klucza tokena {}: {}", path.string(), errno_text())};
  }
  struct stat info {};
  // The checks run on the open descriptor, so they describe the very file that is read. A 31-byte
  // or 33-byte file, or a directory, is Invalid.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(KEY_SIZE) || !move_all(::read, fd.get(), key.bytes.data(), KEY_SIZE))
    return {KeyState::Invalid, fmt::format("nieprawidłowy klucz tokena {}", path.string())};
  // A key that others could read was exposed by someone else's copy or umask; close it again.
  if ((info.st_mode & 077) != 0) ::fchmod(fd.get(), S_IRUSR | S_IWUSR);
  return {KeyState::Ok, {}};
}

// Writes a fresh key beside the target and moves it into place: `replace` swaps out an unusable
// file, otherwise a key that appeared meanwhile (another process) wins and is read instead.
KeyRead create_key(const std::filesystem::path& path, bool replace, SecretKey& key) {
  const auto fail = [&](const std::string& reason) {
    return KeyRead{KeyState::Failed,
                   fmt::format("nie można utworzyć klucza tokena {}: {}", path.string(), reason)};
  };
  if (RAND_bytes(key.bytes.data(), static_cast<int>(KEY_SIZE)) != 1) return fail("brak losowości");
  // In the same directory as the target, because rename() and link() cannot cross file systems.
  std::string temporary = path.string() + ".XXXXXX";
  FileDescriptor fd(::mkstemp(temporary.data()));  // mode 0600
  if (fd.get() < 0) return fail(errno_text());
  // fsync puts the bytes on disk before the final name points at them, which guards against a
  // half-written key after a crash.
  const bool written = move_all(::write, fd.get(), key.bytes.data(), KEY_SIZE) && ::fsync(fd.get()) == 0;
  const std::string write_error = errno_text();
  if (!fd.close() || !written) {
    ::unlink(temporary.c_str());
    return fail(write_error);
  }
  if (replace) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      const std::string error = errno_text();
      ::unlink(temporary.c_str());
      return fail(error);
    }
    return {KeyState::Ok, {}};
  }
  // Unlike rename(), link() fails with EEXIST when the name is taken, so of two processes creating
  // a key at once one wins and the other reads the winner's key. The temporary name can go either
  // way, since a linked file lives on under the final name.
  const int linked = ::link(temporary.c_str(), path.c_str());
  const int link_errno = errno;
  ::unlink(temporary.c_str());
  if (linked == 0) return {KeyState::Ok, {}};
  if (link_errno == EEXIST) return read_key(path, key);
  errno = link_errno;
  return fail(errno_text());
}

// A key that does not exist yet, or that no longer has the form of a key, is replaced by a new
// one: whatever it protected was unreadable anyway.
KeyRead key_for_protecting(const std::filesystem::path& path, SecretKey& key) {
  KeyRead read = read_key(path, key);
  if (read.state == KeyState::Missing) return create_key(path, false, key);
  if (read.state == KeyState::Invalid) return create_key(path, true, key);
  return read;
}

std::string encode_blob(const std::vector<unsigned char>& blob) {
  return base64_encode(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
}

std::optional<std::vector<unsigned char>> decode_blob(std::string_view text) {
  const std::optional<std::string> bytes = base64_decode(text);
  if (!bytes) return std::nullopt;
  return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// The version prefix is authenticated too, so a blob cannot be relabelled as another format.
bool add_prefix_as_aad(EVP_CIPHER_CTX* ctx, bool encrypt) {
  // A null output pointer tells OpenSSL that the bytes are additional data: authenticated but not
  // encrypted. Both directions must pass the same bytes before the text itself, or the tag will
  // not match.
  int ignored = 0;
  const auto* aad = reinterpret_cast<const unsigned char*>(TokenProtection::PREFIX.data());
  const int size = static_cast<int>(TokenProtection::PREFIX.size());
  return encrypt ? EVP_EncryptUpdate(ctx, nullptr, &ignored, aad, size) == 1
                 : EVP_DecryptUpdate(ctx, nullptr, &ignored, aad, size) == 1;
}

// The layout is nonce, cipher text, tag. GCM adds no padding, so a 20-byte token gives 12 + 20 +
// 16 = 48 bytes, which become 64 base64 characters, 71 with the prefix.
std::optional<std::vector<unsigned char>> seal(const SecretKey& key, std::string_view plain) {
  std::vector<unsigned char> blob(NONCE_SIZE + plain.size() + TAG_SIZE);
  unsigned char* nonce = blob.data();
  unsigned char* cipher = nonce + NONCE_SIZE;
  // A nonce must not repeat under one GCM key, so each call draws a new one; sealing the same text
  // twice gives different results.
  if (RAND_bytes(nonce, static_cast<int>(NONCE_SIZE)) != 1) return std::nullopt;
  const CipherContext ctx = new_context();
  int length = 0;
  int final_length = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
      !add_prefix_as_aad(ctx.get(), true) ||
      EVP_EncryptUpdate(ctx.get(), cipher, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), cipher + length, &final_length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_SIZE),
                          cipher + plain.size()) != 1)
    return std::nullopt;
  return blob;
}

// The caller must have checked that the blob holds at least 28 bytes; a shorter one would make the
// subtraction wrap round.
std::optional<std::string> open_sealed(const SecretKey& key, std::vector<unsigned char>& blob) {
  const std::size_t cipher_size = blob.size() - NONCE_SIZE - TAG_SIZE;
  unsigned char* nonce = blob.data();
  unsigned char* cipher = nonce + NONCE_SIZE;
  unsigned char* tag = cipher + cipher_size;
  std::string plain(cipher_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  const CipherContext ctx = new_context();
  int length = 0;
  int final_length = 0;
  // The tag is set before EVP_DecryptFinal_ex, which compares it. Until that succeeds the bytes in
  // `plain` are unverified, so a mismatch returns nothing of them.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), nonce) != 1 ||
      !add_prefix_as_aad(ctx.get(), false) ||
      EVP_DecryptUpdate(ctx.get(), out, &length, cipher, static_cast<int>(cipher_size)) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_SIZE), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + length, &final_length) != 1)
    return std::nullopt;
  return plain;
}

}  // namespace

TokenProtection::TokenProtection(std::filesystem::path key_file) : key_file_(std::move(key_file)) {}

bool TokenProtection::is_protected(std::string_view stored) { return stored.starts_with(PREFIX); }

TokenProtection::Result TokenProtection::protect(std::string_view plain) const {
  SecretKey key;
  if (const KeyRead read = key_for_protecting(key_file_, key); read.state != KeyState::Ok)
    return {false, {}, read.error};
  const auto blob = seal(key, plain);
  if (!blob) return {false, {}, "błąd szyfrowania tokena"};
  return {true, std::string(PREFIX) + encode_blob(*blob), {}};
}

TokenProtection::Result TokenProtection::unprotect(std::string_view stored) const {
  if (!is_protected(stored)) return {true, std::string(stored), {}};
  auto blob = decode_blob(stored.substr(PREFIX.size()));
  // 28 bytes is an empty token and passes; 27 cannot hold nonce and tag.
  if (!blob || blob->size() < NONCE_SIZE + TAG_SIZE) return {false, {}, "uszkodzony zaszyfrowany token"};
  SecretKey key;
  // Reads the key but does not create one: a new key could not open an existing blob.
  if (const KeyRead read = read_key(key_file_, key); read.state != KeyState::Ok)
    return {false, {}, read.error};
  auto plain = open_sealed(key, *blob);
  if (!plain) return {false, {}, "nie można odszyfrować tokena (klucz nie pasuje)"};
  return {true, std::move(*plain), {}};
}

}  // namespace zorvex::platform
