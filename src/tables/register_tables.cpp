/*
 * Binds routine names in the routine registry to lambdas that read runtime Value arguments, call
 * the typed table-layer functions, and turn their results back into Values. Small helpers convert
 * between the runtime forms and typed ones: descriptors, string arrays, file overrides, alias
 * entries and index requests. Registration is grouped into catalogue, open and lock routines, plus
 * the goods and key-function groups, and all of it runs through register_once. Path locks taken by
 * LOCKPATH are kept in a function-local static map keyed by handle, so each lock outlives the call
 * that took it.
 */
#include "tables/register_tables.h"

#include <map>
#include <memory>
#include <utility>

#include "tables/alias_dict.h"
#include "tables/catalogue.h"
#include "tables/dbfopen.h"
#include "tables/dictionaries/hr_payroll.h"
#include "tables/dictionaries/ledger_assets.h"
#include "tables/fk_dictionary.h"
#include "tables/goods_dictionaries.h"
#include "tables/key_functions.h"
#include "tables/path_lock.h"
#include "tables/period_dates.h"
#include "tables/table_open.h"
#include "tables/table_services.h"
#include "tables/timed_locks.h"
#include "xbase/args.h"
#include "xbase/routines.h"

namespace tables {
namespace {

using xb::Args;
using xb::Value;
using xb::arg;
using xb::bool_arg;
using xb::int_arg;
using xb::opt_bool_arg;
using xb::str_arg;

// An absent descriptor reaches the caller as NIL rather than an empty array.
Value desc_or_nil(const std::optional<TableDesc>& d) { return d ? to_value(*d) : Value(); }

Value strings(const std::vector<std::string>& v) {
  // Each string becomes one element of the returned array, in the same order.
  std::vector<Value> out(v.begin(), v.end());
  return Value::array(std::move(out));
}

// A non-array value yields an empty list; each array item is taken through str_or.
std::vector<std::string> string_list(const Value& v) {
  std::vector<std::string> out;
  if (v.is_array())
    for (const Value& x : v.items()) out.push_back(x.str_or());
  return out;
}

// A non-array or an empty array means no override. Item 0 names the table, and an optional item 1
// holds its index files.
std::optional<FileOverride> file_override(const Value& v) {
  if (!v.is_array() || v.items().empty()) return std::nullopt;
  FileOverride f;
  f.table = v.items()[0].str_or();
  if (v.items().size() > 1) f.indexes = string_list(v.items()[1]);
  return f;
}

std::vector<IndexEntry> index_list(const Value& v) {
  // Builds a 9-element descriptor probe with `v` in slot 7 and an empty field array, so index
  // entries are parsed exactly as inside a full descriptor.
  Value probe = Value::array({0, Value(), Value(), Value(), "", Value(), Value(), v, Value::array()});
  return from_value(probe, false)->indexes;
}

std::vector<FieldReq> field_list(const Value& v) {
  // Same probe as index_list, but with `v` in slot 8, the field list.
  Value probe = Value::array({0, Value(), Value(), Value(), "", Value(), Value(), Value::array(), v});
  return from_value(probe, false)->fields;
}

// A string is an alias and a number is an area. Any other value becomes 0.
TableRef table_ref(const Value& v) {
  if (v.is_str()) return v.str();
  return v.is_num() ? int(v.num()) : 0;
}

// Returns the pair [area, file], or NIL when there is no entry.
Value alias_entry(const std::optional<AliasEntry>& e) {
  return e ? Value::array({e->area, e->file}) : Value();
}

IndexRequest index_request(Args a) {
  // The eight positional arguments map in order onto the request's fields, shared by CRTINDEX and
  // ADDINDEX.
  return {str_arg(a, 0), str_arg(a, 1), str_arg(a, 2), str_arg(a, 3), int_arg(a, 4), bool_arg(a, 5), bool_arg(a, 6), bool_arg(a, 7)};
}

// The map is the owner of every lock handed out by LOCKPATH, so the locks stay held after the
// routine returns.
std::map<int, std::unique_ptr<PathLock>>& path_locks() {
  static std::map<int, std::unique_ptr<PathLock>> m;
  return m;
}

void define(const char* name, xb::RoutineFn fn) { xb::routines::define(name, std::move(fn)); }

void register_catalogue() {
  define("ZEVAFILE", [](Args a) {
    int no = int_arg(a, 0);
    // Numbers beyond the catalogue describe an ad hoc table only when argument 3 is a string.
    // Arguments 1 to 7 then supply its names, indexes and fields; otherwise the catalogue is
    // consulted.
    if (no > kLastCatalogueNumber && arg(a, 3).is_str()) {
      AdHoc h{str_arg(a, 1), str_arg(a, 2), str_arg(a, 3), str_arg(a, 4), str_arg(a, 5), index_list(arg(a, 6)),
              field_list(arg(a, 7))};
      return desc_or_nil(ZEVAFILE(no, &h));
    }
    return desc_or_nil(ZEVAFILE(no));
  });
  define("ZEVAPREPARE", [](Args a) {
    // A descriptor that does not parse gives NIL. Otherwise the prepared descriptor is both
    // returned and written back into argument 0.
    std::optional<TableDesc> d = from_value(arg(a, 0), false);
    if (!d) return Value();
    std::optional<FileOverride> f = file_override(arg(a, 2));
    ZEVAPREPARE(*d, str_arg(a, 1), f ? &*f : nullptr, str_arg(a, 3));
    Value out = to_value(*d);
    if (!a.empty()) a[0] = out;
    return out;
  });
  define("ZEVAOPEN", [](Args a) {
    std::optional<FileOverride> f = file_override(arg(a, 3));
    return Value(ZEVAOPEN(int_arg(a, 0), str_arg(a, 1), str_arg(a, 2), f ? &*f : nullptr, str_arg(a, 4)));
  });
  define("ZEVAOPENALL", [](Args a) {
    std::vector<int> nos;
    if (arg(a, 0).is_array())
      for (const Value& v : arg(a, 0).items()) nos.push_back(v.is_num() ? int(v.num()) : 0);
    return Value(ZEVAOPENALL(nos, str_arg(a, 1)));
  });
  define("ZEVACLOSE", [](Args a) {
    ZEVACLOSE(table_ref(arg(a, 0)));
    return Value();
  });
  define("ZEVACLOSEALL", [](Args a) {
    std::vector<TableRef> refs;
    if (arg(a, 0).is_array())
      for (const Value& v : arg(a, 0).items()) refs.push_back(table_ref(v));
    ZEVACLOSEALL(refs);
    return Value();
  });
  define("DBCLOSEANY", [](Args) {
    DBCLOSEANY();
    return Value();
  });
  define("ZEVACLASS", [](Args a) { return Value(ZEVACLASS(int_arg(a, 0))); });
  define("ZEVADBF", [](Args a) { return Value(ZEVADBF(int_arg(a, 0))); });
  define("ZEVADBT", [](Args a) { return Value(ZEVADBT(int_arg(a, 0))); });
  define("ZEVANTX", [](Args a) {
    // A number without a catalogue entry gives NIL before any index list is built.
    if (!ZEVAFILE(int_arg(a, 0))) return Value();
    return strings(ZEVANTX(int_arg(a, 0)));
  });
  define("OPUM", [](Args a) { return Value(OPUM(opt_bool_arg(a, 0))); });
  define("GETOPENMODE", [](Args a) { return Value(GETOPENMODE(opt_bool_arg(a, 0))); });
  define("SELDICTINIT", [](Args) {
    SELDICTINIT();
    return Value();
  });
  define("SELDICTPUT", [](Args a) {
    std::optional<std::string> file;
    if (arg(a, 2).is_str()) file = arg(a, 2).str();
    return alias_entry(SELDICTPUT(int_arg(a, 0), int_arg(a, 1), file));
  });
  define("SELDICTREMOVE", [](Args a) { return alias_entry(SELDICTREMOVE(int_arg(a, 0))); });
  define("SELDICTSCAN", [](Args a) {
    int area = SELDICTSCAN(int_arg(a, 0));
    // SELDICTSCAN reports "not found" as 0, which is passed to the caller as NIL.
    return area == 0 ? Value() : Value(area);
  });
  define("SELDICTSTATSCAN", [](Args a) { return Value(SELDICTSTATSCAN(int_arg(a, 0))); });
  define("SELDICTTBLSCAN", [](Args a) { return Value(SELDICTTBLSCAN(int_arg(a, 0))); });
  define("FIRSTWORKAREA", [](Args) { return Value(FIRSTWORKAREA()); });
  define("SSS", [](Args a) { return Value(SSS(arg(a, 0).num_or(0))); });
  define("__DATASP", [](Args a) {
    // A default that is not a date becomes the empty date.
    xb::Date dflt = arg(a, 1).is_date() ? arg(a, 1).date() : xb::Date{};
    return Value(__DATASP(str_arg(a, 0), dflt));
  });
  define("BO_FINANSE", [](Args a) { return desc_or_nil(BO_FINANSE(int_arg(a, 0))); });
  // The dictionaries of the other modules answer by name as the catalogue
  // asks them: a descriptor, or NIL for a number they do not hold.
  using Lookup = std::optional<TableDesc> (*)(int);
  for (const auto& [name, lookup] : {std::pair<const char*, Lookup>{"BO_KADPLA", BO_KADPLA}, {"BO_KPR", BO_KPR},
                                     {"BO_EPP", BO_EPP}, {"BO_ST", BO_ST}, {"BO_KSI", BO_KSI}}) {
    // A structured binding cannot be captured by a C++17 lambda, so the function pointer is first
    // copied into `f`.
    Lookup f = lookup;
    define(name, [f](Args a) { return desc_or_nil(f(int_arg(a, 0))); });
  }
  define("LAST_DAY", [](Args a) { return Value(LAST_DAY(str_arg(a, 0), str_arg(a, 1))); });
  define("F_STPROC", [](Args) { return F_STPROC(); });
  define("INITKPRMEM", [](Args a) { return Value(INITKPRMEM(str_arg(a, 0))); });
  define("WEZ_DATA", [](Args a) { return Value(WEZ_DATA(str_arg(a, 0))); });
  define("WST_DATA", [](Args a) { return Value(WST_DATA(str_arg(a, 0))); });
}

void register_open() {
  define("DBFOPEN", [](Args a) { return Value(DBFOPEN(arg(a, 0), str_arg(a, 1))); });
  define("DBFOPENALL", [](Args a) {
    std::vector<TableDesc> list;
    if (arg(a, 0).is_array())
      for (const Value& v : arg(a, 0).items())
        if (std::optional<TableDesc> d = from_value(v, true)) list.push_back(std::move(*d));
    return Value(DBFOPENALL(list, str_arg(a, 1)));
  });
  define("ERRRETFILE", [](Args a) { return Value(ERRRETFILE(int_arg(a, 0))); });
  define("ERASECHECKED", [](Args) {
    ERASECHECKED();
    return Value();
  });
  define("LOCKPATH", [](Args a) {
    std::unique_ptr<PathLock> lock = LOCKPATH(str_arg(a, 0));
    // On failure the routine returns false and writes nothing back. On success [handle, file name]
    // goes into argument 1, and the lock moves into the map; an entry with the same handle is
    // replaced.
    if (!lock) return Value(false);
    Value out = Value::array({lock->handle(), lock->file_name()});
    if (a.size() > 1) a[1] = out;
    path_locks()[lock->handle()] = std::move(lock);
    return Value(true);
  });
  define("ISPATHFREE", [](Args a) { return Value(ISPATHFREE(str_arg(a, 0))); });
  define("DISKFREE", [](Args a) { return Value(double(DISKFREE(str_arg(a, 0)))); });
  define("CAN_OPEN", [](Args a) { return Value(CAN_OPEN(int_arg(a, 0))); });
  define("FILES", [](Args) { return Value(FILES()); });
  define("CAN_CREATE", [](Args a) { return Value(CAN_CREATE(str_arg(a, 0), bool_arg(a, 1))); });
  define("EXTENSION", [](Args a) {
    std::string name = str_arg(a, 0);
    // The extension defaults to "DBF". The adjusted name is written back into argument 0 and also
    // returned.
    EXTENSION(name, str_arg(a, 1, "DBF"));
    if (!a.empty()) a[0] = name;
    return Value(name);
  });
  define("IS_FILE", [](Args a) {
    std::string name = str_arg(a, 0);
    // Like EXTENSION, the name as IS_FILE leaves it is written back into argument 0.
    bool r = IS_FILE(name, str_arg(a, 1, "DBF"));
    if (!a.empty()) a[0] = name;
    return Value(r);
  });
  define("PUSTE", [](Args a) { return PUSTE(arg(a, 0)); });
  define("SAREA", [](Args) {
    AreaPos p = SAREA();
    // Returns the area, record number and order in this order, which is the one RAREA reads back.
    return Value::array({p.area, long(p.recno), p.order});
  });
  define("RAREA", [](Args a) {
    const Value& s = arg(a, 0);
    // An argument that is not an array of at least three items is ignored.
    if (s.is_array() && s.items().size() >= 3)
      RAREA({int(s.items()[0].num_or()), uint32_t(s.items()[1].num_or()), int(s.items()[2].num_or())});
    return Value();
  });
  define("INFOIND", [](Args) { return strings(INFOIND()); });
  define("LASTINDEX", [](Args) { return Value(LASTINDEX()); });
  define("RESTIND", [](Args a) {
    if (!arg(a, 0).is_array()) return Value(false);
    return Value(RESTIND(string_list(arg(a, 0))));
  });
  define("DELINDEX", [](Args a) {
    DELINDEX(str_arg(a, 0));
    return Value();
  });
  define("CRTINDEX", [](Args a) { return Value(CRTINDEX(index_request(a))); });
  define("ADDINDEX", [](Args a) { return Value(ADDINDEX(index_request(a))); });
  // The third argument defaults to true when missing or mistyped.
  define("NRREPL", [](Args a) { return Value(NRREPL(str_arg(a, 0), arg(a, 1).num_or(0), bool_arg(a, 2, true))); });
  define("GETMED", [](Args) { return Value(GETMED()); });
  // Registered so that expressions naming it still evaluate; it does nothing and answers NIL.
  define("SQLCRTINDEX", [](Args) { return Value(); });
  define("GETWINMSG", [](Args a) { return Value(GETWINMSG(opt_bool_arg(a, 0))); });
  define("SETDATA", [](Args) { return Value(SETDATA()); });
}

void register_locks() {
  define("LOOPTIMEOUTED", [](Args a) {
    // If argument 0 is not a block, every attempt fails. A block result that is not logical also
    // counts as failure. The wait defaults to 5.
    xb::BlockPtr b = arg(a, 0).is_block() ? arg(a, 0).block() : nullptr;
    auto attempt = [b]() { return b != nullptr && b->call({}).bool_or(false); };
    return Value(LOOPTIMEOUTED(attempt, str_arg(a, 1), arg(a, 2).num_or(5), bool_arg(a, 3), str_arg(a, 4)));
  });
  define("LOCKFILE", [](Args a) { return Value(LOCKFILE(bool_arg(a, 0))); });
  define("LOCKREC", [](Args a) { return Value(LOCKREC(bool_arg(a, 0), bool_arg(a, 1), bool_arg(a, 2))); });
  define("ADDREC", [](Args a) { return Value(ADDREC(bool_arg(a, 0), bool_arg(a, 1))); });
  define("ADDRECALL", [](Args a) { return Value(ADDRECALL(bool_arg(a, 0), bool_arg(a, 1))); });
  define("REMOVEREC", [](Args a) { return Value(REMOVEREC(bool_arg(a, 0), bool_arg(a, 1), bool_arg(a, 2))); });
  define("CZYSCREK", [](Args) {
    CZYSCREK();
    return Value();
  });
}

}  // namespace

void register_tables_routines() {
  // register_once runs the registration lambda a single time, so repeated calls do not define the
  // names again.
  xb::routines::register_once([] {
    register_catalogue();
    register_open();
    register_locks();
    register_goods_dictionaries();
    register_key_functions();
  });
}

}  // namespace tables
