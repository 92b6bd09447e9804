#include <fcntl.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/secret.h"
#include "platform/system_reason.h"

namespace {

key_file create_key(const std::string& path, std::string* key, std::string* reason) {
  unsigned char bytes[secret_key_size];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    *reason = "the system's random generator failed";
    return key_file::refused;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    *reason = system_reason(errno);
    return key_file::refused;
  }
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
    *reason = system_reason(error != 0 ? error : EIO);
    return key_file::refused;
  }
  key->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return key_file::created;
}

}  // namespace

key_file read_or_create_key(const std::string& path, std::string* key, std::string* reason) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return create_key(path, key, reason);
  if (fd < 0) {
    *reason = system_reason(errno);
    return key_file::refused;
  }
  struct stat status {};
  char bytes[secret_key_size + 1];
  ssize_t size = -1;
  if (fstat(fd, &status) != 0) {
    *reason = system_reason(errno);
  } else if (!S_ISREG(status.st_mode)) {
    *reason = "it is not a regular file";
  } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *reason = "others can read or change it; make it yours alone (chmod 600)";
  } else {
    do {
      size = read(fd, bytes, sizeof bytes);
    } while (size < 0 && errno == EINTR);
    if (size < 0) *reason = system_reason(errno);
  }
  close(fd);
  if (!reason->empty()) return key_file::refused;
  if (size == 0) {
    *reason = "it is empty";
    return key_file::refused;
  }
  if (static_cast<std::size_t>(size) != secret_key_size) {
    *reason = "it is not a key of " + std::to_string(secret_key_size) + " bytes";
    return key_file::refused;
  }
  key->assign(bytes, secret_key_size);
  return key_file::read;
}

bool keyed_hash(std::string_view key, std::string_view message, sha256_digest* digest) {
  unsigned int size = 0;
  return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(),
              digest->data(), &size) != nullptr &&
         size == digest->size();
}
