#include "report/views/clients.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "questionnaire/decimal.h"
#include "report/views/rows.h"
#include "text/unicode.h"
#include "text/utf8.h"

std::string_view client_index::key(std::size_t client) const {
  const std::size_t begin = client == 0 ? 0 : key_ends_[client - 1];
  return std::string_view(keys_).substr(begin, key_ends_[client] - begin);
}

std::size_t client_index::find_or_add(std::string_view first_name, std::string_view last_name,
                                      bool* added) {
  scratch_.clear();
  append_client_key(&scratch_, first_name, last_name);
  const std::size_t hash = std::hash<std::string_view>{}(scratch_);
  if (slots_.empty()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t client = slots_[slot] - 1;
    if (hashes_[client] == hash && key(client) == scratch_) {
      *added = false;
      return client;
    }
  }
  const std::size_t client = size();
  keys_.append(scratch_);
  key_ends_.push_back(keys_.size());
  hashes_.push_back(hash);
  slots_[slot] = static_cast<std::uint32_t>(client + 1);
  // At most half full, so that a search meets an empty slot soon.
  if (size() * 2 > slots_.size()) grow();
  *added = true;
  return client;
}

void client_index::grow() {
  std::pmr::vector<std::uint32_t> slots(slots_.empty() ? 64 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t client = 0; client < size(); ++client) {
    std::size_t slot = hashes_[client] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<std::uint32_t>(client + 1);
  }
  slots_.swap(slots);
}

bool sorts_before(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      // Two runs of digits: the one with fewer digits after its leading
      // zeros is the smaller; runs of one length compare digit by digit.
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      std::size_t a_end = i;
      std::size_t b_end = j;
      while (a_end < a.size() && is_digit(a[a_end])) ++a_end;
      while (b_end < b.size() && is_digit(b[b_end])) ++b_end;
      if (a_end - i != b_end - j) return a_end - i < b_end - j;
      const int order = a.substr(i, a_end - i).compare(b.substr(j, b_end - j));
      if (order != 0) return order < 0;
      i = a_end;
      j = b_end;
      continue;
    }
    if (a[i] != b[j]) {
      return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    }
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

namespace {

// A byte of an ordering key. A zero byte is written as 0 1, so that the 0 0
// that ends a key comes before whatever a longer key goes on with.
char* put_key_byte(char* at, char byte) {
  *at++ = byte;
  if (byte == '\0') *at++ = '\1';
  return at;
}

// The ordering key of `key` from `at`, `fold` applied to each byte; there is
// room for three bytes for each of the key's, and two more.
template <typename byte_fold>
char* put_ordering_key(char* at, std::string_view key, byte_fold fold) {
  for (std::size_t i = 0; i < key.size();) {
    if (!is_digit(key[i])) {
      at = put_key_byte(at, fold(key[i++]));
      continue;
    }
    while (i < key.size() && key[i] == '0') ++i;
    std::size_t end = i;
    while (end < key.size() && is_digit(key[end])) ++end;
    const std::size_t length = end - i;
    // The length one more in a byte, or after 0xff in four bytes for a run
    // too long for one.
    *at++ = '0';
    if (length < 0xfe) {
      *at++ = static_cast<char>(length + 1);
    } else {
      *at++ = '\xff';
      for (int shift = 24; shift >= 0; shift -= 8) {
        at = put_key_byte(at, static_cast<char>((length >> shift) & 0xff));
      }
    }
    at = std::copy(key.begin() + static_cast<std::ptrdiff_t>(i),
                   key.begin() + static_cast<std::ptrdiff_t>(end), at);
    i = end;
  }
  *at++ = '\0';
  *at++ = '\0';
  return at;
}

// The ordering key of an ASCII name from `at`, which has room for three bytes
// for each of the name's and two more: the end of what it wrote. The sorting
// key of ASCII is its letters made small, done on the way.
char* put_ascii_name_ordering_key(char* at, std::string_view ascii_name) {
  return put_ordering_key(at, ascii_name, [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
}

}  // namespace

void append_ordering_key(std::string* out, std::string_view key) {
  const std::size_t start = out->size();
  out->resize(start + 3 * key.size() + 2);
  char* const end = put_ordering_key(out->data() + start, key, [](char c) { return c; });
  out->resize(static_cast<std::size_t>(end - out->data()));
}

void append_name_ordering_key(std::string* out, std::string_view name) {
  if (!is_ascii(name)) {
    append_ordering_key(out, sorting_key(name));
    return;
  }
  const std::size_t start = out->size();
  out->resize(start + 3 * name.size() + 2);
  char* const end = put_ascii_name_ordering_key(out->data() + start, name);
  out->resize(static_cast<std::size_t>(end - out->data()));
}

std::string ordering_key(std::string_view key) {
  std::string bytes;
  bytes.reserve(key.size() + 8);
  append_ordering_key(&bytes, key);
  return bytes;
}

std::size_t display_spelling(const std::vector<std::uint64_t>& counts,
                             const std::vector<std::size_t>& latest) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    if (counts[i] > counts[best] || (counts[i] == counts[best] && latest[i] > latest[best])) {
      best = i;
    }
  }
  return best;
}

urgency urgency_of(const client_row& client) {
  // Below and above every change and count of days a row holds.
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
  return {client.latest_total,
          std::max(client.change.value_or(least), client.change_from_previous.value_or(least)),
          client.days_since_latest.value_or(most)};
}

void append_client_label(std::string* out, const client_row& client) {
  if (!client.unnamed.empty()) {
    out->append("no name: ").append(client.unnamed);
    return;
  }
  append_full_name(out, client.first_name, client.last_name);
}

std::string client_label(const client_row& client) {
  std::string label;
  append_client_label(&label, client);
  return label;
}

std::string unnamed_label(std::string_view source, std::uint64_t number) {
  return std::string(source) + " record " + std::to_string(number);
}

void append_full_name(std::string* out, std::string_view first_name, std::string_view last_name) {
  out->append(first_name);
  if (!last_name.empty()) out->append(" ").append(last_name);
}

std::string full_name(std::string_view first_name, std::string_view last_name) {
  std::string name;
  append_full_name(&name, first_name, last_name);
  return name;
}
