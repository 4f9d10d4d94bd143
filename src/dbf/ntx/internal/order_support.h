// Helpers shared by the order's movement, maintenance and build code:
// status conversion, key encoding from values, the area selection and index
// lock scopes.  Internal to the index layer.
#pragma once

#include <optional>
#include <string>

#include "dbf/ntx/ntx_order.h"
#include "dbf/table.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "xbase/dates.h"

namespace ntx::order_support {

// An index status said of the index file `file`.
inline dbf::Status to_dbf(const NtxStatus& s, const std::string& file) { return s.in_file(plat::program_form(file)); }

inline dbf::Status from_error(const xb::Error& e, const std::string& file) {
  return xb::to_status(e, plat::program_form(file));
}

// Selects the order's work area while an expression is evaluated.
class AreaSelect {
 public:
  explicit AreaSelect(dbf::WorkArea& a) : areas_(a.areas()), prev_(areas_.select(a.number())) {}
  ~AreaSelect() { areas_.select(prev_); }

 private:
  dbf::WorkAreas& areas_;
  int prev_;
};

// A locked stretch of index work; the lock goes with the scope.  Releasing
// a shared index's write lock writes the changed pages out: a failure of
// that write is kept in `*failed` (when empty), for the order's commit to
// answer.  A read lock's release writes nothing.
class Locked {
 public:
  Locked(NtxFile& f, bool write, NtxStatus* failed = nullptr) : f_(f), s_(f.lock(write)), failed_(failed) {}
  ~Locked() {
    if (!s_.is_ok()) return;
    NtxStatus u = f_.unlock();
    if (!u.is_ok() && failed_ && failed_->is_ok()) *failed_ = u;
  }
  const NtxStatus& status() const { return s_; }

 private:
  NtxFile& f_;
  NtxStatus s_;
  NtxStatus* failed_;
};

inline std::optional<KeyType> type_of(const xb::Value& v) {
  switch (v.type()) {
    case xb::Type::Str: return KeyType::Char;
    case xb::Type::Num: return KeyType::Num;
    case xb::Type::Date: return KeyType::Date;
    case xb::Type::Bool: return KeyType::Bool;
    default: return std::nullopt;
  }
}

// Key bytes of a value of the index's type; false for another type.
inline bool encode(const xb::Value& v, KeyType t, size_t size, int dec, std::string& out) {
  switch (t) {
    case KeyType::Char:
      if (!v.is_str()) return false;
      out.assign(v.str(), 0, size);
      out.resize(size, ' ');
      return true;
    case KeyType::Num:
      if (!v.is_num()) return false;
      out = encode_num_key(v.num(), size, dec);
      return true;
    case KeyType::Date: {
      if (!v.is_date()) return false;
      int y, m, d;
      out = xb::split_date(v.date(), y, m, d) ? encode_date_key(y, m, d, size)
                                              : encode_empty_date_key(size);
      return true;
    }
    case KeyType::Bool:
      if (!v.is_bool()) return false;
      out = encode_bool_key(v.boolean(), size);
      return true;
  }
  return false;
}

inline const uint8_t* u8(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

inline NtxOptions options_for(dbf::WorkArea& area, KeyType type) {
  NtxOptions o;
  const dbf::Table* t = area.table();
  o.shared = t && t->shared();
  o.read_only = t && t->readonly();
  o.share_byte = o.shared ? ShareByte::Shared : ShareByte::Exclusive;
  o.key_type = type;
  o.weights = pl852_weights();
  return o;
}

using plat::folder_of;

}  // namespace ntx::order_support
