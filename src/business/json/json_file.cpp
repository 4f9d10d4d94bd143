// U_READJSONFILE: the whole file read at its size in one buffer, minified in
// that buffer, then read.
#include <memory>
#include <string>

#include "business/json/json.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace biz {

namespace {

// The file's bytes; false when it cannot be opened or read.
bool read_whole(std::string_view path, std::string& out) {
  std::unique_ptr<plat::File> in;
  if (!plat::fs().open(plat::resolve(path), plat::OpenMode::kRead, &in)) return false;
  int64_t size = 0;
  if (!in->size(&size) || size < 0) return false;
  out.resize(size_t(size));
  size_t at = 0;
  while (at < out.size()) {
    size_t got = 0;
    if (!in->read_at(int64_t(at), out.data() + at, out.size() - at, &got)) return false;
    if (got == 0) break;
    at += got;
  }
  out.resize(at);
  return true;
}

}  // namespace

xb::Value U_READJSONFILE(std::string_view path, bool minify) {
  std::string text;
  if (!read_whole(path, text)) return {};
  if (minify) minify_in_place(text);
  return U_FROMJSON(text);
}

}  // namespace biz
