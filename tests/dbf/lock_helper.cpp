// A second process for the lock tests.
//
//   dbf_lock_helper            reads commands from stdin, one per line, and
//                              answers "ok [n]" or "err <gen> <dos>":
//                                open <path> shared|excl, close, lock <n>,
//                                unlock <n>, flock, append <tag>,
//                                put <recno> <tag>, count, quit
//   dbf_lock_helper append <path> <tag> <n>
//                              appends n records (TAG, SEQ, and NOTE when the
//                              table has that memo field) to a shared table,
//                              committing each and printing its SEQ; n = 0
//                              appends until killed.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "dbf/work_areas.h"

namespace {

void answer(const dbf::Status& s, const std::string& extra = {}) {
  if (s)
    std::cout << "ok" << (extra.empty() ? "" : " " + extra) << std::endl;
  else
    std::cout << "err " << s.gen_code() << " " << s.os_code() << std::endl;
}

// The memo a record gets when the table has a NOTE field: long enough to
// take one to three blocks.
std::string memo_text(const std::string& tag, long seq) {
  return tag + "-" + std::to_string(seq) + std::string(size_t(seq * 7 % 1100), 'x');
}

dbf::Status append_one(dbf::WorkArea& a, const std::string& tag, long seq) {
  dbf::Status s;
  for (int tries = 0; tries < 10000; ++tries) {
    s = a.append_blank();
    if (s.gen_code() != xb::kGenAppendLock) break;
  }
  if (!s) return s;
  DBF_TRY(a.put("TAG", xb::Value(tag)));
  DBF_TRY(a.put("SEQ", xb::Value(seq)));
  if (a.field_pos("NOTE") >= 0) DBF_TRY(a.put("NOTE", xb::Value(memo_text(tag, seq))));
  return a.commit();
}

int append_loop(const std::string& path, const std::string& tag, long n) {
  dbf::WorkAreas areas;
  dbf::Status s = areas.use(1, path, "", dbf::OpenMode{true, false});
  if (!s) {
    std::cerr << s.to_string() << std::endl;
    return 2;
  }
  dbf::WorkArea& a = *areas.area(1);
  for (long i = 1; n == 0 || i <= n; ++i) {
    s = append_one(a, tag, i);
    if (!s) {
      std::cerr << s.to_string() << std::endl;
      return 3;
    }
    std::cout << i << std::endl;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "append") return append_loop(argv[2], argv[3], std::stol(argv[4]));
  dbf::WorkAreas areas;
  dbf::WorkArea& a = *areas.area(1);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd, arg1, arg2;
    in >> cmd >> arg1 >> arg2;
    if (cmd == "open") {
      answer(areas.use(1, arg1, "", dbf::OpenMode{arg2 == "shared", false}));
    } else if (cmd == "close") {
      answer(a.close());
    } else if (cmd == "lock") {
      answer(a.lock_record(uint32_t(std::stoul(arg1)), true));
    } else if (cmd == "unlock") {
      answer(a.unlock(uint32_t(std::stoul(arg1))));
    } else if (cmd == "flock") {
      answer(a.lock_file());
    } else if (cmd == "append") {
      dbf::Status s = append_one(a, arg1, 0);
      answer(s, std::to_string(a.recno()));
    } else if (cmd == "put") {
      dbf::Status s = a.go_to(uint32_t(std::stoul(arg1)));
      if (s) s = a.lock_record(0, true);
      if (s) s = a.put("TAG", xb::Value(arg2));
      if (s) s = a.commit();
      if (s) s = a.unlock(0);
      answer(s);
    } else if (cmd == "count") {
      dbf::Status s = a.go_top();
      answer(s, std::to_string(a.reccount()));
    } else if (cmd == "quit") {
      std::cout << "ok" << std::endl;
      return 0;
    } else {
      std::cout << "err 0 0" << std::endl;
    }
  }
  return 0;
}
