// Program paths onto host paths, with case-insensitive resolution.
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "platform/cp852.h"

namespace plat {
namespace {

std::string& root_store() {
  static std::string r = [] {
    const char* env = std::getenv("ZV_ROOT");
    return std::string(env && *env ? env : "/");
  }();
  return r;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool same_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

// Upper case of the ASCII letters and of the 9 Polish letters of CP852.
const std::array<char, 256>& fold_table() {
  static const std::array<char, 256> t = [] {
    std::array<char, 256> f{};
    for (int b = 0; b < 256; ++b) f[size_t(b)] = char(b >= 'a' && b <= 'z' ? b - 32 : b);
    const uint8_t pairs[][2] = {{0xA5, 0xA4}, {0x86, 0x8F}, {0xA9, 0xA8}, {0x88, 0x9D}, {0xE4, 0xE3},
                                {0xA2, 0xE0}, {0x98, 0x97}, {0xAB, 0x8D}, {0xBE, 0xBD}};
    for (const auto& p : pairs) f[p[0]] = char(p[1]);
    return f;
  }();
  return t;
}

std::string folded(std::string_view s) {
  const auto& f = fold_table();
  std::string out(s);
  for (char& c : out) c = f[static_cast<unsigned char>(c)];
  return out;
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// One component of a path on its way to the disk: the name the program
// gave and its host form.
struct Component {
  std::string_view prog;
  std::string host;
};

// The entry of folder `dir` ("" = current) that `c` names, or its host
// form when none does.  Order of preference: the host form itself; an
// entry with a UTF-8 name equal to it but for case; an entry named with
// the program's very bytes (written so by earlier versions); one of those
// but for case.  Among entries of one rank the first in byte order wins,
// so the choice does not depend on the directory's order.
std::string find_entry(const std::string& dir, const Component& c) {
  if (exists(join(dir, c.host))) return c.host;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return c.host;
  std::string found = c.host;
  int best = 4;
  auto consider = [&](std::string_view name, int rank) {
    if (rank < best || (rank == best && name < found)) {
      best = rank;
      found = std::string(name);
    }
  };
  if (is_ascii(c.prog)) {
    while (dirent* e = ::readdir(d))
      if (same_ci(e->d_name, c.host)) consider(e->d_name, 3);
  } else {
    // The name folded as the program wrote it and, when it is UTF-8 (a
    // host name handed back), folded as the program shows it.
    const std::string key = folded(c.prog);
    std::string shown;
    const std::string key2 = utf8_to_cp852_exact(c.prog, &shown) ? folded(shown) : std::string();
    while (dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (is_ascii(name)) continue;
      const std::string prog = program_name(name);
      const std::string f = folded(prog);
      if (f != key && (key2.empty() || f != key2)) continue;
      consider(name, prog != name ? 1 : prog == c.prog ? 2 : 3);
    }
  }
  ::closedir(d);
  return found;
}

// Where a program path starts: the installation root (a drive or "\"),
// the host root ("/") or the current folder; `rest` is what follows.
struct Start {
  bool from_root = false;
  std::string_view rest;
};

Start start_of(std::string_view path) {
  Start s;
  s.rest = path;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    s.rest.remove_prefix(2);  // every drive is the installation root
    s.from_root = true;
  } else if (!path.empty() && path[0] == '\\') {
    s.from_root = true;
  }
  if (s.from_root)
    while (!s.rest.empty() && is_sep(s.rest[0])) s.rest.remove_prefix(1);
  return s;
}

// The host folder a path from the installation root continues ("" for "/").
std::string root_prefix() {
  std::string out = install_root();
  if (out == "/") out.clear();
  return out;
}

// Calls `each` with every name of `path` between the separators `seps`
// (empty ones included, as "a//b" has).
template <class F>
void for_each_component(std::string_view path, std::string_view seps, F&& each) {
  for (size_t i = 0;;) {
    const size_t j = std::min(path.find_first_of(seps, i), path.size());
    each(path.substr(i, j - i));
    if (j >= path.size()) return;
    i = j + 1;
  }
}

// Appends `path` to `out` with every separator (one of `seps`) written
// `sep` and every name with bytes >= 0x80 converted by `convert`.
template <class F>
void append_names(std::string& out, std::string_view path, std::string_view seps, char sep, F&& convert) {
  bool first = true;
  for_each_component(path, seps, [&](std::string_view name) {
    if (!first) out += sep;
    first = false;
    if (is_ascii(name)) out += name;
    else out += convert(name);
  });
}

}  // namespace

void set_install_root(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  root_store() = root.empty() ? "/" : std::move(root);
}

const std::string& install_root() { return root_store(); }

std::string host_name(std::string_view name) {
  if (is_ascii(name) || is_utf8(name)) return std::string(name);
  return cp852_to_utf8(name);
}

std::string program_name(std::string_view name) {
  std::string out, composed;
  if (is_ascii(name)) return std::string(name);
  if (utf8_to_cp852_exact(name, &out)) return out;
  // A name kept decomposed ("e" + combining ogonek): the letters composed.
  if (compose_letters(name, &composed) && utf8_to_cp852_exact(composed, &out)) return out;
  return std::string(name);
}

std::string program_names(std::string_view host_path) {
  std::string out;
  append_names(out, host_path, "/", '/', program_name);
  return out;
}

std::string host_form(std::string_view path) {
  const Start s = start_of(path);
  std::string out;
  if (s.from_root) {
    out = install_root();
    if (out == "/") out.clear();
    out += '/';
  }
  // The common case, ASCII, byte for byte; a name with other bytes sends
  // the whole rest through the names' conversion.
  const size_t start = out.size();
  for (char c : s.rest) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      out.resize(start);
      append_names(out, s.rest, "/\\", '/', host_name);
      return out;
    }
    out += c == '\\' ? '/' : c;
  }
  return out;
}

std::string resolve(std::string_view path) {
  std::string host = host_form(path);
  if (host.empty() || exists(host)) return host;
  const Start s = start_of(path);
  // The installation root's own folders are host names already.
  const std::string root = s.from_root ? root_prefix() : std::string();
  std::string out = host[0] == '/' ? "/" : "";
  bool missing = false;  // below a missing folder nothing can be found
  auto step = [&](const Component& c) {
    if (c.host.empty()) return;
    std::string name = c.host;
    if (!missing && c.host != "." && c.host != "..") name = find_entry(out, c);
    out = join(out, name);
    if (!missing && !exists(out)) missing = true;
  };
  if (s.from_root) {
    for_each_component(root, "/", [&](std::string_view c) { step({c, std::string(c)}); });
  }
  for_each_component(s.rest, "/\\", [&](std::string_view c) { step({c, host_name(c)}); });
  if (host.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string program_form(std::string_view host) {
  std::string_view rest = host;
  std::string out;
  if (!rest.empty() && rest[0] == '/') {
    const std::string& root = install_root();
    const bool all = root == "/";
    const bool under = all || (rest.starts_with(root) && (rest.size() == root.size() || rest[root.size()] == '/'));
    if (!under) return program_names(host);
    if (!all) rest.remove_prefix(root.size());
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    out = "\\";
  }
  append_names(out, rest, "/", '\\', program_name);
  return out;
}

bool wild_match(std::string_view mask, std::string_view name) {
  return mask == "*.*" || plain_wild_match(mask, name);
}

bool plain_wild_match(std::string_view mask, std::string_view name, bool fold_case) {
  // Iterative match with backtracking to the last "*".
  size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  const auto& f = fold_table();
  auto same = [&](char a, char b) {
    return a == b || (fold_case && f[static_cast<unsigned char>(a)] == f[static_cast<unsigned char>(b)]);
  };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      mark = n;
    } else if (star != std::string_view::npos) {
      m = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

bool has_wildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string_view dir_part(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? std::string_view{} : path.substr(0, p + 1);
}

std::string_view name_part(std::string_view path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? path : path.substr(p + 1);
}

std::string_view stem_part(std::string_view name) {
  name = name_part(name);
  size_t p = name.rfind('.');
  return p == std::string_view::npos || p == 0 ? name : name.substr(0, p);
}

std::string_view ext_part(std::string_view name) {
  name = name_part(name);
  size_t p = name.rfind('.');
  return p == std::string_view::npos || p == 0 ? std::string_view{} : name.substr(p + 1);
}

std::string with_ext(std::string_view path, std::string_view ext) {
  std::string_view dir = dir_part(path);
  std::string out(dir);
  out += stem_part(path);
  if (!ext.empty()) {
    out += '.';
    out += ext;
  }
  return out;
}

}  // namespace plat
