#include <aclapi.h>
#include <bcrypt.h>
#include <sddl.h>
#include <windows.h>

#include <string>
#include <utility>

#include "platform/secret.h"
#include "platform/windows_support.h"

namespace {

key_file refuse(std::string* reason, std::string words) {
  *reason = std::move(words);
  return key_file::refused;
}

// The access list of a new key, owned by the user: an administrator's new
// files otherwise belong to the Administrators group, and the key would then
// be refused as another's.
std::string owned_by_me_alone() {
  std::string buffer;
  char* sid = nullptr;
  if (const PSID me = current_user(&buffer); me == nullptr || !ConvertSidToStringSidA(me, &sid)) {
    return owner_only_access();
  }
  std::string sddl = std::string("O:") + sid + owner_only_access();
  LocalFree(sid);
  return sddl;
}

key_file create_key(const std::string& path, std::string* key, std::string* reason) {
  unsigned char bytes[secret_key_size];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return refuse(reason, "cannot be made: the system's random generator failed");
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
          owned_by_me_alone().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return refuse(reason, "cannot be made: " + describe(GetLastError()));
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const std::wstring name = system_path(path);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, &security, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD created = GetLastError();
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) return refuse(reason, "cannot be made: " + describe(created));
  DWORD written = 0;
  bool ok = WriteFile(file, bytes, sizeof bytes, &written, nullptr) && written == sizeof bytes &&
            FlushFileBuffers(file);
  const DWORD error = GetLastError();
  ok = CloseHandle(file) && ok;
  if (!ok) {
    DeleteFileW(name.c_str());
    return refuse(reason, "cannot be made: " + describe(error));
  }
  key->assign(reinterpret_cast<const char*>(bytes), sizeof bytes);
  return key_file::created;
}

// The last part of a path.
std::wstring last_name(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// Whether the file open is not the one `path` names but one a link led to.
// Windows shows a link as a reparse point; Wine follows a Unix symbolic link
// to a file without a word, but names the open file after the link's target.
bool reached_through_a_link(HANDLE file, const std::string& path) {
  const DWORD final_size = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (final_size == 0) return false;
  std::wstring opened(final_size, L'\0');
  const DWORD opened_size =
      GetFinalPathNameByHandleW(file, opened.data(), final_size, FILE_NAME_NORMALIZED);
  if (opened_size == 0 || opened_size >= final_size) return false;
  opened.resize(opened_size);
  // The name asked for, whole and spelt long as the final path is.
  std::wstring asked = full_path(system_path(path));
  if (asked.empty()) return false;
  const DWORD long_size = GetLongPathNameW(asked.c_str(), nullptr, 0);
  if (long_size > 0) {
    std::wstring long_name(long_size, L'\0');
    const DWORD long_length = GetLongPathNameW(asked.c_str(), long_name.data(), long_size);
    if (long_length > 0 && long_length < long_size) asked = long_name.substr(0, long_length);
  }
  const std::wstring asked_name = last_name(asked);
  const std::wstring opened_name = last_name(opened);
  return CompareStringOrdinal(opened_name.data(), static_cast<int>(opened_name.size()),
                              asked_name.data(), static_cast<int>(asked_name.size()),
                              TRUE) != CSTR_EQUAL;
}

// Whether anyone but the user, the system and the administrators may read or
// change the file, by its access list; true too when that cannot be told.
bool open_to_others(PACL access, PSID me) {
  BYTE system[SECURITY_MAX_SID_SIZE];
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD system_size = sizeof system;
  DWORD administrators_size = sizeof administrators;
  // No access list at all lets everyone in.
  if (access == nullptr || !CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &system_size) ||
      !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators,
                          &administrators_size)) {
    return true;
  }
  constexpr DWORD reading_or_changing = FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA |
                                        GENERIC_READ | GENERIC_WRITE | GENERIC_ALL | WRITE_DAC |
                                        WRITE_OWNER;
  for (DWORD i = 0; i < access->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(access, i, &entry)) return true;
    const auto* header = static_cast<ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    if (header->AceType == ACCESS_DENIED_ACE_TYPE ||
        header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE) {
      continue;
    }
    // Entries of other kinds may let someone in in ways not read here.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    const PSID who = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & reading_or_changing) != 0 && !EqualSid(who, me) &&
        !EqualSid(who, system) && !EqualSid(who, administrators)) {
      return true;
    }
  }
  return false;
}

// Why the key open in `file` may not be used, in words that follow its name;
// empty when it may.
std::string fault(HANDLE file, const std::string& path) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool tagged = GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag);
  const bool reparse = tagged && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  const char* const link = "is a link: name the key file itself";
  if (reparse && IsReparseTagNameSurrogate(tag.ReparseTag)) return link;
  // A device or a pipe, whose reading might wait; or a file kept elsewhere,
  // such as one still in the cloud. A folder does not open as a file.
  if (GetFileType(file) != FILE_TYPE_DISK || !tagged || reparse) return "is not a regular file";
  if (reached_through_a_link(file, path)) return link;
  PSID owner = nullptr;
  PACL access = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD asked =
      GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &access, nullptr, &descriptor);
  if (asked != ERROR_SUCCESS) return "cannot be opened: " + describe(asked);
  std::string buffer;
  const PSID me = current_user(&buffer);
  std::string found;
  if (me == nullptr || owner == nullptr || !EqualSid(owner, me)) {
    found = "belongs to another user: use a key file of your own";
  } else if (open_to_others(access, me)) {
    found = "can be read or changed by others: let your account alone open it";
  }
  LocalFree(descriptor);
  return found;
}

}  // namespace

key_file read_or_create_key(const std::string& path, std::string* key, std::string* reason) {
  // A link is opened as itself, not followed; and nothing is read before the
  // file is known to be one on disk.
  const std::wstring name = system_path(path);
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return create_key(path, key, reason);
    }
    // A folder, or a link to one, cannot be opened as a file: say what it is.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return refuse(reason, "is a link: name the key file itself");
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return refuse(reason, "is not a regular file");
    }
    return refuse(reason, "cannot be opened: " + describe(error));
  }
  std::string found = fault(file, path);
  char bytes[secret_key_size + 1];
  DWORD size = 0;
  if (found.empty() && !ReadFile(file, bytes, sizeof bytes, &size, nullptr)) {
    found = "cannot be read: " + describe(GetLastError());
  }
  CloseHandle(file);
  if (!found.empty()) return refuse(reason, found);
  if (size == 0) return refuse(reason, "is empty");
  if (size != secret_key_size) {
    return refuse(reason, "is not a key of " + std::to_string(secret_key_size) + " bytes");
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

// The system's own cryptography is always there.
bool load_keyed_hash(std::string* reason) {
  reason->clear();
  return true;
}
