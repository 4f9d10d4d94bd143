// Program paths onto host paths, with case-insensitive resolution.
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <vector>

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

bool same_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
  return true;
}

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return dir.back() == '/' ? dir + std::string(name) : dir + "/" + std::string(name);
}

// The entry of folder `dir` ("" = current) matching `name`
// case-insensitively, or `name` itself.
std::string find_entry(const std::string& dir, std::string_view name) {
  if (exists(join(dir, name))) return std::string(name);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string(name);
  std::string found(name);
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d))
    if (same_ci(e->d_name, name)) hits.push_back(e->d_name);
  ::closedir(d);
  if (!hits.empty()) {
    // Several spellings of one name: take the first in byte order, so the
    // choice does not depend on the directory's order.
    found = hits[0];
    for (const auto& h : hits)
      if (h < found) found = h;
  }
  return found;
}

}  // namespace

void set_install_root(std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  root_store() = root.empty() ? "/" : std::move(root);
}

const std::string& install_root() { return root_store(); }

std::string host_form(std::string_view path) {
  std::string out;
  std::string_view rest = path;
  bool from_root = false;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);  // every drive is the installation root
    from_root = true;
  } else if (!rest.empty() && rest[0] == '\\') {
    from_root = true;
  }
  if (from_root) {
    out = install_root();
    if (out == "/") out.clear();
    out += '/';
    while (!rest.empty() && is_sep(rest[0])) rest.remove_prefix(1);
  }
  for (char c : rest) out += c == '\\' ? '/' : c;
  return out;
}

std::string resolve(std::string_view path) {
  std::string host = host_form(path);
  if (host.empty() || exists(host)) return host;
  std::string out = host[0] == '/' ? "/" : "";
  bool missing = false;  // below a missing folder nothing can be found
  for (size_t i = 0; i < host.size();) {
    size_t j = host.find('/', i);
    if (j == std::string::npos) j = host.size();
    std::string_view comp(host.data() + i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string name(comp);
    if (!missing && comp != "." && comp != "..") name = find_entry(out, comp);
    out = join(out, name);
    if (!missing && !exists(out)) missing = true;
  }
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
    if (!under) return std::string(host);
    if (!all) rest.remove_prefix(root.size());
    while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    out = "\\";
  }
  for (char c : rest) out += c == '/' ? '\\' : c;
  return out;
}

bool wild_match(std::string_view mask, std::string_view name) {
  return mask == "*.*" || plain_wild_match(mask, name);
}

bool plain_wild_match(std::string_view mask, std::string_view name, bool fold_case) {
  // Iterative match with backtracking to the last "*".
  size_t m = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (m < mask.size() &&
        (mask[m] == '?' || mask[m] == name[n] || (fold_case && lower_ascii(mask[m]) == lower_ascii(name[n])))) {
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
