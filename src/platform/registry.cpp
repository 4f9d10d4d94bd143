// The registry file: a header line, then per key a line "[path]" and one
// line "name=data" per value (the default value has an empty name).  Names,
// data and path components are escaped: control bytes, "%", "=", "[", "]"
// and "\" become "%XX", so every line stays one line and every component
// stays one component.
#include "platform/registry.h"

#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace plat::registry {
namespace {

// Written as the first line of every file; parse skips it because it has no '=' and no key is open
// yet.
constexpr std::string_view kHeader = "ZVREG 1";

// Set by set_folder; while it is empty, folder() falls back to the environment.
std::string g_folder;

// One key: its name as first written, its values in insertion order and the subkeys it owns.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<std::unique_ptr<Node>> children;
};

// ASCII-only and independent of locale; bytes above 127 compare exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Names match without regard to ASCII case, so "Run" and "RUN" name the same key or value.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string escape(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // "a=b" becomes "a%3Db" and a newline becomes "%0A".
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' || c == '\\') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Malformed escapes, such as "%G1" or a trailing "%4", stay as they are.
    if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
      out += char(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Components of a key path; leading and trailing backslashes are ignored.
// False when a component inside is empty.
bool split_key(std::string_view key, std::vector<std::string>& out) {
  // "\Soft\App\" gives ["Soft", "App"]; "" or "\" gives the empty path, which is the root, and
  // "A\\B" fails.
  out.clear();
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  if (key.empty()) return true;
  size_t start = 0;
  for (;;) {
    size_t p = key.find('\\', start);
    std::string_view part = key.substr(start, p == std::string_view::npos ? key.npos : p - start);
    if (part.empty()) return false;
    out.emplace_back(part);
    if (p == std::string_view::npos) return true;
    start = p + 1;
  }
}

// Linear search; names are compared without regard to case.
Node* child(Node& n, std::string_view name) {
  for (auto& c : n.children)
    if (same_name(c->name, name)) return c.get();
  return nullptr;
}

Node* find(Node& root, const std::vector<std::string>& path) {
  Node* n = &root;
  for (const auto& part : path)
    if (!(n = child(*n, part))) return nullptr;
  return n;
}

// Creates missing keys along the path; existing keys keep the spelling they were first given.
Node* make(Node& root, const std::vector<std::string>& path) {
  Node* n = &root;
  for (const auto& part : path) {
    Node* c = child(*n, part);
    if (!c) {
      n->children.push_back(std::make_unique<Node>());
      c = n->children.back().get();
      c->name = part;
    }
    n = c;
  }
  return n;
}

// current stays null until a valid "[path]" line, so value lines before any key are dropped.
void parse(std::string_view text, Node& root) {
  Node* current = nullptr;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line may have no newline.
    text.remove_prefix(eol == text.npos ? text.size() : eol + 1);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      std::vector<std::string> path;
      // "[]" gives the empty path, the root, which is how serialize writes root values.
      std::string_view inner = line.substr(1, line.size() - 2);
      bool good = true;
      size_t start = 0;
      // A path with an empty component, such as "[a\]", sets current to null, so its values are
      // skipped until the next key line.
      while (good && !inner.empty()) {
        size_t p = inner.find('\\', start);
        // The path is split on raw backslashes before unescaping, because a backslash inside a
        // name is stored as %5C.
        std::string part = unescape(inner.substr(start, p == inner.npos ? inner.npos : p - start));
        if (part.empty()) good = false;
        path.push_back(std::move(part));
        if (p == inner.npos) break;
        start = p + 1;
      }
      current = good ? make(root, path) : nullptr;
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == line.npos) continue;
    std::string name = unescape(line.substr(0, eq));
    std::string data = unescape(line.substr(eq + 1));
    bool replaced = false;
    // A repeated name replaces the earlier value instead of adding a second one.
    for (auto& v : current->values)
      if (same_name(v.first, name)) { v.second = data; replaced = true; }
    if (!replaced) current->values.emplace_back(std::move(name), std::move(data));
  }
}

void serialize(const Node& n, const std::string& path, std::string& out) {
  // The root gets a "[]" line only when it has values; every other key gets its line even when
  // empty, so empty keys survive a save.
  if (!path.empty() || !n.values.empty()) {
    out += '[' + path + "]\n";
    for (const auto& [name, data] : n.values) out += escape(name) + '=' + escape(data) + '\n';
  }
  for (const auto& c : n.children)
    serialize(*c, path.empty() ? escape(c->name) : path + '\\' + escape(c->name), out);
}

Node load(Root root) {
  Node tree;
  std::string text;
  // A missing or unreadable file gives an empty tree.
  if (read_file(file_of(root), text)) parse(text, tree);
  return tree;
}

// Runs `change` on the tree read under the file's lock and writes the tree
// back when it answers success.
template <class F>
Status update(Root root, F change) {
  // The folder is made first so that both the lock and the file can be created in it.
  Status made = make_dir(folder());
  if (!made) return made;
  FileWriteLock lock;
  // The lock is held across read, change and write, so two updates cannot drop each other's
  // change.
  Status st = lock.acquire(file_of(root));
  if (!st) return st;
  Node tree = load(root);
  st = change(tree);
  // A failing change leaves the file as it was.
  if (!st) return st;
  std::string out(kHeader);
  out += '\n';
  serialize(tree, "", out);
  return write_file_atomic(file_of(root), out);
}

std::string login_name() {
  // If getpwuid finds no entry, the numeric uid is used instead, giving names such as
  // "HKCU-1000.reg".
  if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_name;
  return std::to_string(::getuid());
}

}  // namespace

std::optional<Root> parse_root(std::string_view name) {
  if (same_name(name, "HKCU") || same_name(name, "HKEY_CURRENT_USER")) return Root::kCurrentUser;
  if (same_name(name, "HKLM") || same_name(name, "HKEY_LOCAL_MACHINE")) return Root::kLocalMachine;
  return std::nullopt;
}

void set_folder(std::string f) { g_folder = std::move(f); }

std::string folder() {
  if (!g_folder.empty()) return g_folder;
  // Order: set_folder, then ZV_REGISTRY, then $HOME/.config/zevafk, with /tmp standing in when
  // HOME is unset or empty.
  if (const char* env = std::getenv("ZV_REGISTRY"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/zevafk";
}

std::string file_of(Root root) {
  // One file per login name for the current user, one shared file for the local machine.
  return folder() + (root == Root::kCurrentUser ? "/HKCU-" + login_name() + ".reg" : "/HKLM.reg");
}

bool key_exists(Root root, std::string_view key) {
  std::vector<std::string> path;
  // A malformed key path counts as missing; the empty path is the root, which always exists.
  if (!split_key(key, path)) return false;
  Node tree = load(root);
  return find(tree, path) != nullptr;
}

namespace {

// Names of a key's children or values, nullopt when the key does not exist.
template <class Names>
std::optional<std::vector<std::string>> list_of(Root root, std::string_view key, Names names) {
  std::vector<std::string> path;
  if (!split_key(key, path)) return std::nullopt;
  Node tree = load(root);
  Node* n = find(tree, path);
  if (!n) return std::nullopt;
  return names(*n);
}

}  // namespace

std::optional<std::vector<std::string>> subkeys(Root root, std::string_view key) {
  return list_of(root, key, [](const Node& n) {
    std::vector<std::string> out;
    // Names come in creation order with their stored spelling.
    for (const auto& c : n.children) out.push_back(c->name);
    return out;
  });
}

std::optional<std::vector<std::string>> value_names(Root root, std::string_view key) {
  return list_of(root, key, [](const Node& n) {
    std::vector<std::string> out;
    for (const auto& v : n.values) out.push_back(v.first);
    return out;
  });
}

std::optional<std::string> get_value(Root root, std::string_view key, std::string_view name) {
  std::vector<std::string> path;
  if (!split_key(key, path)) return std::nullopt;
  Node tree = load(root);
  Node* n = find(tree, path);
  if (!n) return std::nullopt;
  for (const auto& v : n->values)
    if (same_name(v.first, name)) return v.second;
  return std::nullopt;
}

Status create_key(Root root, std::string_view key) {
  std::vector<std::string> path;
  // The empty path is refused, so no key is made for the root.
  if (!split_key(key, path) || path.empty()) return Status::from_errno(EINVAL, std::string(key));
  return update(root, [&](Node& tree) {
    make(tree, path);
    return Status::ok();
  });
}

Status set_value(Root root, std::string_view key, std::string_view name, std::string_view data) {
  std::vector<std::string> path;
  if (!split_key(key, path) || path.empty()) return Status::from_errno(EINVAL, std::string(key));
  return update(root, [&](Node& tree) {
    Node* n = make(tree, path);
    for (auto& v : n->values)
      if (same_name(v.first, name)) {
        v.second = std::string(data);
        return Status::ok();
      }
    n->values.emplace_back(std::string(name), std::string(data));
    return Status::ok();
  });
}

Status delete_value(Root root, std::string_view key, std::string_view name) {
  std::vector<std::string> path;
  // The empty path is accepted here and refers to the root's values.
  if (!split_key(key, path)) return Status::from_errno(ENOENT, std::string(key));
  return update(root, [&](Node& tree) {
    Node* n = find(tree, path);
    if (n)
      for (auto it = n->values.begin(); it != n->values.end(); ++it)
        if (same_name(it->first, name)) {
          n->values.erase(it);
          return Status::ok();
        }
    // A missing key and a missing value both give ENOENT; the file is then not rewritten.
    return Status::from_errno(ENOENT, std::string(key));
  });
}

Status delete_key(Root root, std::string_view key, bool tree_too) {
  std::vector<std::string> path;
  // The root itself cannot be deleted.
  if (!split_key(key, path) || path.empty()) return Status::from_errno(ENOENT, std::string(key));
  std::string last = path.back();
  path.pop_back();
  return update(root, [&](Node& tree) {
    Node* parent = find(tree, path);
    if (parent)
      for (auto it = parent->children.begin(); it != parent->children.end(); ++it) {
        if (!same_name((*it)->name, last)) continue;
        // Without tree_too, only a key with no subkeys can be removed; values do not block it.
        if (!tree_too && !(*it)->children.empty())
          return Status::from_errno(ENOTEMPTY, std::string(key));
        parent->children.erase(it);
        return Status::ok();
      }
    return Status::from_errno(ENOENT, std::string(key));
  });
}

}  // namespace plat::registry
