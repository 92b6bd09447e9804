#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <windows.h>

#include "platform/secret.h"
#include "platform/windows_support.h"

namespace {

key_file refuse(std::string* reason, DWORD error) {
  *reason = describe(error);
  return key_file::refused;
}

key_file create_key(const std::string& path, std::string* key, std::string* reason) {
  unsigned char bytes[secret_key_size];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    *reason = "the system's random generator failed";
    return key_file::refused;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          owner_only_access().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return refuse(reason, GetLastError());
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD created = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return refuse(reason, created);
  DWORD written = 0;
  bool ok = WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes &&
            FlushFileBuffers(file);
  const DWORD error = GetLastError();
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DeleteFileA(path.c_str());
    return refuse(reason, error);
  }
  key->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return key_file::created;
}

// Whether anyone but the user, the system and the administrators may read or
// change the file; true too when that cannot be told.
bool open_to_others(const std::string& path) {
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return true;
  }
  std::string buffer;
  const PSID me = current_user(&buffer);
  BYTE system[SECURITY_MAX_SID_SIZE];
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof system;
  DWORD administrators_size = sizeof administrators;
  const bool known = me != nullptr &&
                     CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size) &&
                     CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators,
                                        &administrators_size);
  // No access list at all lets everyone in.
  bool open = access == nullptr || !known;
  constexpr DWORD reading_or_changing = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                        GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                        WRITE_OWNER;
  for (DWORD i = 0; !open && i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(access, i, &entry)) continue;
    if (static_cast<ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID who = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & reading_or_changing) == 0) continue;
    open = !EqualSid(who, me) && !EqualSid(who, system) && !EqualSid(who, administrators);
  }
  LocalFree(descriptor);
  return open;
}

}  // namespace

key_file read_or_create_key(const std::string& path, std::string* key, std::string* reason) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return create_key(path, key, reason);
    return refuse(reason, error);
  }
  char bytes[secret_key_size + 1];
  DWORD size = 0;
  const bool read = ReadFile(file, bytes, sizeof bytes, &size, nullptr) != 0;
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!read) return refuse(reason, error);
  if (open_to_others(path)) {
    *reason = "others can read or change it; let your account alone open it";
    return key_file::refused;
  }
  if (size == 0) {
    *reason = "it is empty";
    return key_file::refused;
  }
  if (size != secret_key_size) {
    *reason = "it is not a key of " + std::to_string(secret_key_size) + " bytes";
    return key_file::refused;
  }
  key->assign(bytes, secret_key_size);
  return key_file::read;
}

bool keyed_hash(std::string_view key, std::string_view message, sha256_digest* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                  BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
    return false;
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0,
                                            reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())),
                                            static_cast<ULONG>(key.size()), 0));
  ok = ok && BCRYPT_SUCCESS(
                 BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(message.data())),
                                static_cast<ULONG>(message.size()), 0));
  ok = ok && BCRYPT_SUCCESS(
                 BCryptFinishHash(hash, digest->data(), static_cast<ULONG>(digest->size()), 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}
