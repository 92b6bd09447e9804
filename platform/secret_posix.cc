#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/hmac.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/secret.h"
#include "platform/system_reason.h"

namespace {

// OpenSSL's libcrypto, loaded when a keyed hash is first asked for: only
// --pseudonyms uses it, and every other run is spared the cost of mapping it.
struct crypto_library {
  decltype(&HMAC) hmac = nullptr;
  decltype(&EVP_sha256) sha256 = nullptr;
  decltype(&RAND_bytes) random_bytes = nullptr;
  std::string failure;  // why it could not be loaded; empty when it was
};

template <typename Function>
bool find(void* library, const char* name, Function* function, std::string* failure) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  if (*function == nullptr && failure->empty()) *failure = std::string(name) + " is missing";
  return *function != nullptr;
}

crypto_library load_crypto() {
  crypto_library loaded;
  // The release whose headers k10 was built with.
  const std::string name = "libcrypto.so." + std::to_string(OPENSSL_SHLIB_VERSION);
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    loaded.failure = "OpenSSL's " + name + " cannot be loaded";
    return loaded;
  }
  if (!find(library, "HMAC", &loaded.hmac, &loaded.failure) ||
      !find(library, "EVP_sha256", &loaded.sha256, &loaded.failure) ||
      !find(library, "RAND_bytes", &loaded.random_bytes, &loaded.failure)) {
    loaded.failure = "OpenSSL's " + name + " is not as expected: " + loaded.failure;
  }
  return loaded;
}

// Loaded once, and kept for the rest of the run.
const crypto_library& crypto() {
  static const crypto_library library = load_crypto();
  return library;
}

key_file refuse(std::string* reason, std::string_view why) {
  *reason = why;
  return key_file::refused;
}

key_file create_key(const std::string& path, std::string* key, std::string* reason) {
  unsigned char bytes[secret_key_size];
  if (!crypto().failure.empty()) return refuse(reason, "cannot be made: " + crypto().failure);
  if (crypto().random_bytes(bytes, sizeof bytes) != 1) {
    return refuse(reason, "cannot be made: the system's random generator failed");
  }
  // Never through a link, nor over a file that appeared meanwhile.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return refuse(reason, "cannot be made: " + system_reason(errno));
  // The mode given is the most the file gets; make sure of it whatever the umask.
  bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  std::size_t written = 0;
  while (ok && written < sizeof bytes) {
    const ssize_t n = write(fd, bytes + written, sizeof bytes - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  const int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(path.c_str());
    return refuse(reason, "cannot be made: " + system_reason(error != 0 ? error : EIO));
  }
  key->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return key_file::created;
}

// Why the key file open as `fd` may not be used; empty when it may.
std::string_view unfit_key_file(int fd, std::string* error) {
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    *error = "cannot be opened: " + system_reason(errno);
    return *error;
  }
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  // Root too: a key planted by another user would give them every id.
  if (status.st_uid != geteuid()) return "belongs to another user: use a key file of your own";
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return "can be read or changed by others: make it yours alone (chmod 600)";
  }
  return {};
}

}  // namespace

key_file read_or_create_key(const std::string& path, std::string* key, std::string* reason) {
  // Without following a link, and without waiting on a pipe or a device.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return create_key(path, key, reason);
  if (fd < 0 && errno == ELOOP) return refuse(reason, "is a link: name the key file itself");
  if (fd < 0) return refuse(reason, "cannot be opened: " + system_reason(errno));
  std::string error;
  const std::string_view unfit = unfit_key_file(fd, &error);
  char bytes[secret_key_size + 1];
  ssize_t size = -1;
  if (unfit.empty()) {
    do size = read(fd, bytes, sizeof bytes);
    while (size < 0 && errno == EINTR);
    if (size < 0) error = "cannot be read: " + system_reason(errno);
  }
  close(fd);
  if (!unfit.empty()) return refuse(reason, unfit);
  if (size < 0) return refuse(reason, error);
  if (size == 0) return refuse(reason, "is empty");
  if (static_cast<std::size_t>(size) != secret_key_size) {
    return refuse(reason, "is not a key of " + std::to_string(secret_key_size) + " bytes");
  }
  key->assign(bytes, secret_key_size);
  return key_file::read;
}

bool keyed_hash(std::string_view key, std::string_view message, sha256_digest* digest) {
  unsigned int size = 0;
  if (!crypto().failure.empty()) return false;
  return crypto().hmac(crypto().sha256(), key.data(), static_cast<int>(key.size()),
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       digest->data(), &size) != nullptr &&
         size == digest->size();
}

bool load_keyed_hash(std::string* reason) {
  *reason = crypto().failure;
  return reason->empty();
}
