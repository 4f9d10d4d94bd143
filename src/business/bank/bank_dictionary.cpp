/*
 * Keeps an in-memory dictionary from six-character bank numbers to {name, folder} pairs, read from
 * kBankFile, together with a log of the changes made since the last load. ABANKINIT reads and
 * normalises the file and clears the log. ABANKPUT and ABANKREMOVE edit the in-memory copy and
 * append to the log. ABANKWRITE takes a file write lock, rereads the file, replays the log onto it
 * and writes the result, so entries that others stored in the meantime are kept. An empty
 * dictionary is held and stored as one placeholder entry whose key never matches a bank number.
 */
#include "business/bank/bank_dictionary.h"

#include <optional>
#include <vector>

#include "business/bank/transfer.h"
#include "frame/dict.h"
#include "platform/file_lock.h"

namespace biz::bank {

namespace {

using xb::Value;

// Three characters once the blanks are out, so stored_key never produces it and no lookup can hit
// it.
const char kPlaceholderKey[] = "Bez   ";
const char kPlaceholderName[] = "konwersji";

struct Change {
  std::string bank;
  std::optional<Value> value;  // {name, folder}; none for a removal
};

struct State {
  Value dict = Value::array();
  // Kept in order, because a put and a later removal of the same bank must be replayed in that
  // sequence by ABANKWRITE.
  std::vector<Change> changes;  // made since the last load, in order
};

State& state() {
  static State s;
  return s;
}

Value pair_value(const std::string& name, const std::string& folder) {
  return Value::array({Value(name), Value(folder)});
}

Value placeholder() {
  return Value::array({Value::array({Value(kPlaceholderKey), pair_value(kPlaceholderName, "")})});
}

// A key without its blanks.
std::string without_blanks(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c != ' ') out += c;
  }
  return out;
}

// A stored bank number: exactly 6 characters once the blanks are out, else "".
std::string stored_key(std::string_view bank) {
  std::string k = without_blanks(bank);
  return k.size() == 6 ? k : std::string();
}

// The value of one read pair in the current form: {name, folder} texts.
Value current_form(const Value& v) {
  if (v.is_array()) {
    const auto& items = v.items();
    const auto text = [&](size_t i) { return i < items.size() && items[i].is_str() ? items[i].str() : std::string(); };
    return pair_value(text(0), text(1));
  }
  return pair_value(v.is_str() ? v.str() : std::string(), "");
}

// A dictionary read from the file, in the current form, without the placeholder.
Value normalised(const Value& read) {
  Value dict = Value::array();
  if (!read.is_array()) return dict;
  for (const Value& p : read.items()) {
    // Entries that are not two-element arrays with a text key are dropped.
    if (!p.is_array() || p.items().size() != 2 || !p.items()[0].is_str()) continue;
    const std::string& key = p.items()[0].str();
    if (key == kPlaceholderKey) continue;
    // A key that is not a bank number is kept as read: it matches nothing.
    const std::string k = stored_key(key);
    // Stored under the key without blanks, so "12 3456" is stored as "123456".
    frame::DICTPUT(dict, Value(k.empty() ? key : k), current_form(p.items()[1]));
  }
  return dict;
}

Value read_file() {
  Value read;
  if (!frame::DICTREAD(kBankFile, read)) return Value::array();
  return normalised(read);
}

void apply(Value& dict, const Change& c) {
  if (c.value) {
    frame::DICTPUT(dict, Value(c.bank), *c.value);
  } else {
    frame::DICTREMOVE(dict, Value(c.bank));
  }
}

void placeholder_when_empty(Value& dict) {
  if (dict.items().empty()) dict = placeholder();
}

Value stored_pair(std::string_view bank) {
  const std::string k = stored_key(bank);
  return k.empty() ? Value() : frame::DICTSCAN(state().dict, Value(k));
}

}  // namespace

void ABANKINIT() {
  state().dict = read_file();
  state().changes.clear();
  placeholder_when_empty(state().dict);
}

Value bank_dictionary() { return state().dict.deep_copy(); }

Value ABANKSCAN(std::string_view bank) {
  const Value p = stored_pair(bank);
  return p.is_array() ? p.items()[0] : Value();
}

Value ABANKPATHSCAN(std::string_view bank) {
  const Value p = stored_pair(bank);
  return p.is_array() ? p.items()[1] : Value();
}

const Standard* bank_standard(std::string_view bank) {
  const Value name = ABANKSCAN(bank);
  return name.is_str() ? standard_of(name.str()) : nullptr;
}

Value ABANKPUT(std::string_view bank, const std::string& name, const std::string& folder) {
  const std::string k = stored_key(bank);
  if (k.empty()) return Value();
  // The placeholder is taken out before the first real entry goes in.
  frame::DICTREMOVE(state().dict, Value(kPlaceholderKey));
  Change c{k, pair_value(name, folder)};
  const Value replaced = frame::DICTPUT(state().dict, Value(k), *c.value);
  state().changes.push_back(std::move(c));
  return replaced;
}

Value ABANKREMOVE(std::string_view bank) {
  const std::string k = stored_key(bank);
  if (k.empty()) return Value();
  const Value removed = frame::DICTREMOVE(state().dict, Value(k));
  // The log records only a removal that actually removed something.
  if (!removed.is_nil()) state().changes.push_back({k, std::nullopt});
  placeholder_when_empty(state().dict);
  return removed;
}

bool ABANKWRITE() {
  plat::FileWriteLock lock;
  // If the lock or the write fails, false is returned with the log and the in-memory dictionary
  // unchanged, so a later call replays the same changes.
  if (!lock.acquire(kBankFile).is_ok()) return false;
  Value dict = read_file();
  for (const Change& c : state().changes) apply(dict, c);
  placeholder_when_empty(dict);
  if (!frame::DICTWRITE(kBankFile, dict)) return false;
  state().dict = dict;
  state().changes.clear();
  return true;
}

bool ISCONVER(const Value& transfers) {
  if (!transfers.is_array()) return false;
  for (const Value& t : transfers.items()) {
    const std::string bank = bank_number(text_element(t, kPayerAccount));
    // Looks up bank_number's result as given, without stored_key; true at the first payer whose
    // bank is in the loaded dictionary.
    if (!bank.empty() && !frame::DICTSCAN(state().dict, Value(bank)).is_nil()) return true;
  }
  return false;
}

}  // namespace biz::bank
