#include "frame/duplicate_columns.h"

#include <cstring>
#include <set>
#include <vector>

#include "dbf/dbt_file.h"
#include "dbf/lock_scheme.h"
#include "dbf/table.h"
#include "dbf/table_routines.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "frame/internal/services.h"
#include "frame/run_log.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/collate.h"
#include "xbase/cp852.h"
#include "xbase/numfmt.h"
#include "xbase/routines.h"
#include "xbase/routine_names.h"

namespace frame {
namespace {

using xb::Value;

int choose(const std::string& text, const std::vector<std::string>& buttons, const std::string& footer = {}) {
  std::vector<Value> b(buttons.begin(), buttons.end());
  Value args[] = {Value(text), Value::array(std::move(b)), Value(footer)};
  Value answer = call_hook(xb::rn::MYALERT, xb::Args(args, footer.empty() ? 2 : 3));
  return answer.is_num() ? int(answer.num()) : 0;
}

void tell(const std::string& text) { ask_user(text); }

// The fields that stay: for each repeated name the user's choice.  Answers
// false when the user cancelled.
bool reduce(const std::vector<dbf::Field>& fields, std::vector<int>& keep, bool& changed) {
  keep.clear();
  changed = false;
  for (int i = 0; i < int(fields.size()); ++i) {
    int earlier = -1;
    for (size_t k = 0; k < keep.size(); ++k)
      if (xb::pl_upper(fields[size_t(keep[k])].name()) == xb::pl_upper(fields[size_t(i)].name()))
        earlier = int(k);
    if (earlier < 0) {
      keep.push_back(i);
      continue;
    }
    changed = true;
    int answer = choose(xb::pl("W tabeli występuje duplikat kolumny: ") + fields[size_t(i)].name() +
                            xb::pl(";Wskaż, którą usunąć."),
                        {xb::str(keep[size_t(earlier)] + 1, 5), xb::str(i + 1, 5), "Rezygnacja"});
    if (answer == 1) keep[size_t(earlier)] = i;  // the later column takes the first one's place
    else if (answer != 2) return false;
  }
  return true;
}

// A table file read without the engine's checks (the engine refuses a
// structure with a repeated name): the field descriptors up to the
// terminator and the records after the header.
struct RawTable {
  std::unique_ptr<plat::File> file;
  std::vector<dbf::Field> fields;
  uint16_t header_len = 0, record_len = 0;
  uint32_t count = 0;
};

uint32_t le(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// Opens `host` holding the table's share byte exclusively.
bool open_raw(const std::string& host, RawTable& t) {
  if (!plat::fs().open(host, plat::OpenMode::kReadWrite, &t.file)) return false;
  if (!t.file->lock(dbf::kShareLockOffset, 1, plat::LockKind::kExclusive, false)) return false;
  unsigned char head[32];
  if (!t.file->read_at(0, head, 32)) return false;
  t.count = le(head + 4, 4);
  t.header_len = uint16_t(le(head + 8, 2));
  t.record_len = uint16_t(le(head + 10, 2));
  uint32_t offset = 1;
  for (int64_t at = 32; at + 32 <= t.header_len; at += 32) {
    unsigned char d[32];
    if (!t.file->read_at(at, d, 32) || d[0] == 0x0D) break;
    dbf::Field f;
    f.def.name = std::string(reinterpret_cast<char*>(d), strnlen(reinterpret_cast<char*>(d), 11));
    f.def.type = char(d[11]);
    f.def.len = d[16];
    f.def.dec = d[17];
    if (f.def.type == 'C') f.def.len = uint16_t(d[16] | d[17] << 8), f.def.dec = 0;
    f.offset = offset;
    offset += f.def.len;
    t.fields.push_back(std::move(f));
  }
  return !t.fields.empty() && offset <= t.record_len;
}

// Copies every record (deletion mark, kept columns, memo texts) of `src`
// into the new table `dst`.
dbf::Status copy_records(RawTable& src, dbf::DbtFile* memo, dbf::Table& dst, const std::vector<int>& keep) {
  const auto& df = dst.fields();
  std::string record(src.record_len, ' '), buf;
  for (uint32_t r = 1; r <= src.count; ++r) {
    int64_t at = int64_t(src.header_len) + int64_t(r - 1) * src.record_len;
    if (!src.file->read_at(at, record.data(), record.size()))
      return dbf::Status::error(xb::kGenRead, xb::pl("Błąd odczytu pliku"), plat::program_form(src.file->path()));
    buf.assign(dst.record_len(), ' ');
    buf[0] = record[0];
    for (size_t k = 0; k < keep.size(); ++k) {
      const dbf::Field& from = src.fields[size_t(keep[k])];
      const dbf::Field& to = df[k];
      std::string_view raw(record.data() + from.offset, from.len());
      uint32_t block = 0;
      if (from.type() == dbf::FieldType::kMemo) {
        std::string text;
        if (memo && dbf::parse_memo_pointer(raw, &block) && block != 0) DBF_TRY(memo->read(block, &text));
        DBF_TRY(dst.write_memo(text, buf.data() + to.offset));
      } else {
        buf.replace(to.offset, to.len(), raw.substr(0, to.len()));
      }
    }
    uint32_t added = 0;
    DBF_TRY(dst.add_record(buf.data(), &added));
  }
  return dst.commit();
}

std::string with_ext(const std::string& path, const char* ext) { return plat::with_ext(path, ext); }

}  // namespace

int CHKDUPLSTR(const std::string& table, bool open) {
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  std::string path = table, alias;
  int area_no = 0;
  bool was_shared = false;
  std::vector<std::string> orders;
  if (!open) {
    // The table in the current area: closed for the repair, opened again after.
    if (!areas || !areas->selected_area().in_use()) return -1;
    dbf::WorkArea& cur = areas->selected_area();
    area_no = cur.number();
    path = cur.table()->path();
    alias = std::string(cur.alias());
    was_shared = cur.table()->shared();
    orders = cur.order_files();
    // Records or keys that did not reach the files: no repair over them.
    if (!dbf::checked("DBCLOSEAREA", [&] { return areas->close(area_no); })) return -1;
  }
  auto reopen = [&] {
    if (!open && areas)
      dbf::checked("DBUSEAREA", [&] { return areas->use(area_no, path, alias, dbf::OpenMode{was_shared, false}); });
  };

  RawTable src;
  if (!open_raw(plat::resolve(path), src)) {
    reopen();
    return -1;
  }
  std::vector<int> keep;
  bool changed = false;
  if (!reduce(src.fields, keep, changed)) {
    src.file.reset();
    reopen();
    return 1;
  }
  if (!changed) {
    src.file.reset();
    reopen();
    return 0;
  }

  std::string folder(plat::dir_part(path));
  std::string work = folder + "tmpstr__.dbf";
  std::string memo = with_ext(path, "DBT");
  // Only on a failure already told: a work copy that stays is replaced by
  // the next repair's create and holds nothing the table lacks.
  auto drop_work = [&] {
    (void)plat::erase_file(work);
    (void)plat::erase_file(with_ext(work, "dbt"));
  };
  std::vector<dbf::FieldDef> defs;
  bool has_memo = false;
  for (int i : keep) {
    defs.push_back(src.fields[size_t(i)].def);
    has_memo = has_memo || defs.back().type == 'M';
  }
  // Without its memo file the copy would leave every memo blank.
  std::unique_ptr<dbf::DbtFile> memo_file;
  const bool memo_read = !has_memo || !plat::file_exists(memo) ||
                         dbf::DbtFile::open(plat::resolve(memo), false, true, &memo_file).is_ok();
  std::unique_ptr<dbf::Table> dst;
  bool copied = memo_read && dbf::Table::create(work, defs).is_ok() &&
                dbf::Table::open(work, dbf::OpenMode{false, false}, &dst).is_ok() &&
                copy_records(src, memo_file.get(), *dst, keep).is_ok();
  dst.reset();
  memo_file.reset();
  if (!copied) {
    tell(xb::pl("Nie można utworzyć tabeli roboczej."));
    src.file.reset();
    drop_work();
    reopen();
    return -1;
  }

  // The backup is named after the file name alone (folder names may hold dots).
  std::string stem(plat::stem_part(plat::name_part(path)));
  std::string backup = folder + stem + ".BAK";
  std::string memo_backup = folder + stem + ".TBK";
  if (plat::file_exists(backup) &&
      choose(xb::pl("Kopia robocza tabeli ") + backup + xb::pl(" istnieje. Usunąć ją ?"), {"Tak", "Nie"},
             xb::pl("Błąd kopiowania")) == 1) {
    // A copy that stays in the way makes its rename below fail, which is told.
    (void)plat::erase_file(backup);
    (void)plat::erase_file(memo_backup);
  }
  // The renames happen while this process still holds the table's share byte.
  if (!plat::rename_file(path, backup)) {
    tell(xb::pl("Nie można utworzyć kopii tabeli przed naprawą."));
    src.file.reset();
    drop_work();
    reopen();
    return -1;
  }
  bool memo_moved = false, placed = true;
  if (plat::file_exists(memo)) {
    memo_moved = plat::rename_file(memo, memo_backup).is_ok();
    placed = memo_moved;
  }
  if (placed) placed = plat::rename_file(work, path).is_ok();
  if (placed && has_memo) placed = plat::rename_file(with_ext(work, "dbt"), memo).is_ok();
  if (!placed) {
    tell(xb::pl("Nie można zmienić nazwy naprawionej tabeli na nazwę oryginalną."));
    // The repaired files are moved out of the way (one that stays makes the
    // rename back fail, which is told) and the backups take their names again.
    if (!plat::file_exists(work) && plat::file_exists(path)) (void)plat::rename_file(path, work);
    bool restored = plat::rename_file(backup, path).is_ok();
    if (memo_moved) {
      if (plat::file_exists(memo) && !plat::file_exists(with_ext(work, "dbt")))
        (void)plat::rename_file(memo, with_ext(work, "dbt"));
      restored = plat::rename_file(memo_backup, memo).is_ok() && restored;
    }
    if (!restored) tell(xb::pl("Nie można przywrócić tabeli z kopii ") + backup);
    src.file.reset();
    drop_work();
    reopen();
    return -1;
  }
  src.file.reset();
  // Index files built over the old columns are removed; the next open rebuilds them.
  for (const auto& o : orders)
    if (!plat::erase_file(o)) log_note(xb::pl("Plik ") + o + xb::pl(": nie usunięto indeksu sprzed naprawy struktury"));
  reopen();
  if (choose(xb::pl("Naprawa struktury zakończyła sie sukcesem. Usunać kopię roboczą tabeli ?"), {"Tak", "Nie"},
             "Koniec naprawy") == 1) {
    bool erased = plat::erase_file(backup).is_ok();
    if (plat::file_exists(memo_backup)) erased = plat::erase_file(memo_backup).is_ok() && erased;
    if (!erased) tell(xb::pl("Nie można usunąć kopii roboczej tabeli ") + backup);
  }
  return 0;
}

void register_duplicate_columns() {
  xb::routines::define("CHKDUPLSTR", [](xb::Args a) {
    return Value(CHKDUPLSTR(xb::arg(a, 0).str_or(), xb::arg(a, 1).bool_or()));
  });
}

}  // namespace frame
