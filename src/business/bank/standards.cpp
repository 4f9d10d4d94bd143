/*
 * Builds the fixed table of export standards once, with row numbers and CP852 names, answers name
 * look-ups against it, and keeps the registry that maps a writer name to its export function. A
 * caller finds a row with standard_of from the name the bank dictionary stores, then asks
 * bank_writer for that row's writer; a null answer there means the writer is not registered.
 */
#include "business/bank/standards.h"

#include <map>

#include "xbase/cp852.h"

namespace biz::bank {

const std::vector<Standard>& standards() {
  // The lambda runs on the first call only, and every later call returns the same vector, so
  // pointers from standard_of stay valid for the program's life.
  static const std::vector<Standard> rows = [] {
    struct Row {
      const char* name;  // UTF-8 here, CP852 in the table
      const char* writer;
      const char* variant;
    };
    const Row table[] = {
        {"Zorba", "PRZELZORBA", ""},
        {"Multicash", "PRZELMTC", ""},
        {"Multicash 1250", "PRZELMTC", "1250"},
        {"MultiCash+\"PL\"", "PRZELMTC", "PL"},
        {"SoloCorporate", "SOLOCORP", ""},
        {"NOVUM-Bank", "PRZELNOVUM", ""},
        {"BGŻ-lista", "PRZELBGZ", ""},
        {"VideoTEL", "PVIDEOTEL", ""},
        {"VT-MilleNet", "PVIDEOTEL", "MilleNet"},
        {"VideoTel bez PL", "PVIDEOTEL", "bez PL"},
        {"VideoTel iPKO", "PVIDEOTEL", "iPKO"},
        {"HEUTHES-BASET", "PHEUTHES", ""},
        {"BASET-POBORY", "PHEUTHPOB", ""},
        {"MTMS-CITIBANK", "PMTMSCITI", ""},
        {"Minibank-WBK", "PMINIBANK", ""},
        {"Minibank-IBAN", "PMINI_IBAN", ""},
        {"Minibank-UNI", "PMINI_IBAN", "uni"},
        {"NetBank", "PNETBANK", ""},
        {"GONIEC", "PGONIEC", ""},
        {"DefCOM2000 ", "DEFCOM2", ""},
        {"PKOBP-lista", "PPKOBPLI", ""},
        {"BETA", "PRZELMTC", "BETA"},
        {"BREBANK", "PRZELMTC", "BRE"},
        {"InterBRESOK", "PRZELBREMC", ""},
        {"TERMIT", "TERMIT", ""},
        {"INTEGRUM", "INTEGRUM", "PL"},
        {"INTEGRUM-bez PL", "INTEGRUM", "bez PL"},
        {"KB24", "KREDYTBANK", ""},
        {"MC-bez PL", "PRZELMTC", "bez PL"},
        {"PKOBP-płace", "PKOBPPLACE", ""},
        {"DeutscheBank", "DEUTSCHEB", ""},
        {"WBK place   ", "PRZELWBK", ""},
        {"BGŻ zagraniczny", "PRZELBGZZ", ""},
        {"VeK Druk", "VEKEKSPORT", ""},
    };
    std::vector<Standard> out;
    int n = 0;
    // Rows are numbered from 1 in table order, so Zorba is row 1 and VeK Druk row 34; xb::pl turns
    // each UTF-8 name into the CP852 text the dictionary holds.
    for (const Row& r : table) out.push_back({++n, xb::pl(r.name), r.writer, r.variant});
    return out;
  }();
  return rows;
}

std::vector<std::string> APODPCNV() {
  std::vector<std::string> names;
  for (const Standard& s : standards()) names.push_back(s.name);
  return names;
}

const Standard* standard_of(std::string_view stored_name) {
  const size_t end = stored_name.find_last_not_of(' ');
  if (end == std::string_view::npos) return nullptr;  // empty or blank: no standard
  stored_name = stored_name.substr(0, end + 1);
  for (const Standard& s : standards()) {
    // The test is a case-sensitive prefix in table order: a stored "Multicash" picks row 2 before
    // "Multicash 1250", and a stored "VideoTel" skips "VideoTEL" and lands on "VideoTel bez PL".
    if (std::string_view(s.name).starts_with(stored_name)) return &s;
  }
  return nullptr;
}

namespace {

std::map<std::string, BankWriter>& writers() {
  // Being a function-local static, the map is already built when a registration comes from another
  // file's static initializer.
  static std::map<std::string, BankWriter> w;
  return w;
}

}  // namespace

void register_bank_writer(const std::string& writer, BankWriter fn) {
  if (fn) {
    writers()[writer] = std::move(fn);
  } else {
    writers().erase(writer);
  }
}

const BankWriter* bank_writer(const std::string& writer) {
  const auto it = writers().find(writer);
  // The pointer refers into the map and stays usable until that writer name is erased.
  return it == writers().end() ? nullptr : &it->second;
}

}  // namespace biz::bank
