/*
 * Checks the JSON routines by calling them by name through the routine table, and checks
 * U_READJSONFILE on real files in a temporary folder. The file reader minifies unless its second
 * argument is false. It gives NIL for a missing file, a folder or a non-text argument. A document
 * written by U_TOJSON is also given to the system's Python, to show that an outside parser reads
 * it back to the same structure.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "business/register_business.h"
#include "common/temp_dir.h"
#include "platform/files.h"
#include "xbase/cp852.h"
#include "xbase/routines.h"

namespace biz {
namespace {

using xb::pl;
using xb::Value;

// Registers the business routines on every call, then calls the routine by name with an argument
// span over the vector's elements. The vector is a by-value parameter, so it lives until the call
// returns.
Value call(xb::RoutineName name, std::vector<Value> args) {
  register_business();
  return xb::routines::call(name, xb::Args(args.data(), args.size()));
}

TEST(JsonFile, ReadsTheFileMinifiedUnlessTold) {
  zv_test::TempDir dir("zv_json");
  const std::string path = dir.file("20261216.json");
  ASSERT_TRUE(plat::write_file_atomic(path, "[1, /* true */ \"a\"] // plik dzienny\n"));
  Value v = call("U_READJSONFILE", {Value(path)});
  ASSERT_TRUE(v.is_array());
  EXPECT_EQ(v.items().size(), 2u);
  // Without minifying, the comment's words are read as the reader finds them.
  Value raw = call("U_READJSONFILE", {Value(path), Value(false)});
  ASSERT_TRUE(raw.is_array());
  // Without minifying, the true inside the block comment becomes a third item between 1 and "a",
  // which the next line checks.
  EXPECT_EQ(raw.items().size(), 3u);
  EXPECT_TRUE(raw.items()[1].boolean());
  EXPECT_TRUE(call("U_READJSONFILE", {Value(dir.file("brak.json"))}).is_nil());
  EXPECT_TRUE(call("U_READJSONFILE", {Value(dir.path())}).is_nil());  // a folder
  EXPECT_TRUE(call("U_READJSONFILE", {Value(1)}).is_nil());
}

TEST(JsonFile, EveryRoutineAnswersByName) {
  EXPECT_EQ(call("U_FROMJSON", {Value(R"({"a": [1, "b"]})")}).object()->class_name(), "HASH");
  EXPECT_TRUE(call("U_FROMJSON", {Value(5)}).is_nil());
  EXPECT_EQ(call("U_TOJSON", {Value::array({Value(1), Value("\"")})}).str(), R"([1, "\""])");
  EXPECT_EQ(call("U_ESCPJSONSTR", {Value("a\\\n")}).str(), "a\\\\\\n");
  // A numeric second argument gives that many spaces per level, one here. Without it each level is
  // a tab. Lines end in CR LF in both cases.
  EXPECT_EQ(call("U_JSONPRETTIFY", {Value("[1]"), Value(1)}).str(), "[\r\n 1\r\n]");
  EXPECT_EQ(call("U_JSONPRETTIFY", {Value("[1]")}).str(), "[\r\n\t1\r\n]");
  EXPECT_EQ(call("U_JSONMINIFY", {Value("[ 1 ]")}).str(), "[1]");
}

// What the writer makes is JSON to an outside reader: Python's json reads
// it (as CP852 text) to the same structure.
TEST(JsonFile, PythonReadsTheWrittenText) {
  HashPtr h;
  Value t = make_hash(&h);
  h->set("nazwa", Value(pl("Spółka \"Łąka\"")));
  h->set("kwota", Value::num(-1234.5, 0, 2));
  h->set("lista", Value::array({Value(true), Value(), Value("C:\\QZ\\"), Value("\x01\t\r\n\f\b")}));
  h->set("pusty", make_hash());
  zv_test::TempDir dir("zv_json");
  const std::string path = dir.file("out.json");
  ASSERT_TRUE(plat::write_file_atomic(path, U_TOJSON(t)));
  const std::string cmd = "/usr/bin/python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='cp852'));"
                          " print(json.dumps(d, ensure_ascii=True))\" '" + path + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(::pclose(p), 0) << out;
  EXPECT_EQ(out,
            R"({"nazwa": "Sp\u00f3\u0142ka \"\u0141\u0105ka\"", "kwota": -1234.5, )"
            R"("lista": [true, null, "C:\\QZ\\", "\u0001\t\r\n\f\b"], "pusty": {}})"
            "\n");
}

}  // namespace
}  // namespace biz
