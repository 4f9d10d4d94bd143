// Every index key, FOR condition and fill rule of the table catalogue
// compiles.  The texts are in catalogue_texts.tsv (kind, file or field,
// text[, the rule in words the text stands for]); keys and conditions are
// exactly as stored, fill rules written in words there are given as the
// expression that implements them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fixture.h"

namespace xb::eval::test {
namespace {

struct CatalogueText {
  std::string kind, where, text;
};

std::vector<CatalogueText> load_texts() {
  const char* dir = std::getenv("ZV_SOURCE_DIR");
  std::string path = std::string(dir ? dir : ".") + "/tests/xbase/eval/catalogue_texts.tsv";
  std::ifstream in(path);
  std::vector<CatalogueText> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    CatalogueText t;
    std::getline(fields, t.kind, '\t');
    std::getline(fields, t.where, '\t');
    std::getline(fields, t.text, '\t');
    // The file is UTF-8; program text is CP852.
    t.text = xb::pl(t.text);
    out.push_back(std::move(t));
  }
  return out;
}

using CatalogueTest = EvalTest;

TEST_F(CatalogueTest, EveryKeyForAndFillTextCompiles) {
  std::vector<CatalogueText> texts = load_texts();
  ASSERT_GT(texts.size(), 700u) << "catalogue_texts.tsv not found or short";
  int keys = 0, fors = 0, fills = 0;
  for (const CatalogueText& t : texts) {
    CompileResult r = compile(t.text);
    EXPECT_TRUE(r.ok()) << t.kind << " " << t.where << ": " << t.text << "\n  " << r.error.description;
    keys += t.kind == "key";
    fors += t.kind == "for";
    fills += t.kind == "fill";
  }
  EXPECT_GT(keys, 500);
  EXPECT_GT(fors, 50);
  EXPECT_GT(fills, 100);
}

// Keys and FOR conditions use only fields, literals, operators and pure
// functions, apart from the system's own routines named in them; all the
// others compile in restricted mode too.
TEST_F(CatalogueTest, KeysWithoutOwnRoutinesCompileRestricted) {
  const std::vector<std::string> own = {"SSS(", "RK1DOBR(", "EQ(", "SETIDENT(", "CYFRY(", "KONWERTID(", "XROUND("};
  CompileOptions restricted;
  restricted.restricted = true;
  for (const CatalogueText& t : load_texts()) {
    if (t.kind == "fill") continue;
    std::string up = t.text;
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    bool uses_own = false;
    for (const auto& o : own) uses_own |= up.find(o) != std::string::npos;
    if (uses_own) continue;
    CompileResult r = compile(t.text, restricted);
    EXPECT_TRUE(r.ok()) << t.where << ": " << t.text << "\n  " << r.error.description;
  }
}

}  // namespace
}  // namespace xb::eval::test
