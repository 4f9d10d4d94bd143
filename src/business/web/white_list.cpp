#include "business/web/white_list.h"

#include <memory>

#include "business/hash_table.h"
#include "business/json/json.h"
#include "business/web/flat_file.h"
#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "platform/cp852.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/dates.h"

namespace biz::web {

namespace {

constexpr std::string_view kSearch[] = {"bank-account/", "bank-accounts/", "nip/", "nips/", "regon/", "regons/"};

// One identifier of the kind searched by `func`, or nullopt.
std::optional<std::string> normal_id(int func, std::string_view v) {
  if (func <= 2) return normal_account(v);
  if (func <= 4) return normal_nip(v);
  return normal_regon(v);
}

// The value of a search: one identifier, or for the plural searches a list
// separated by commas, each normalised; nullopt when one is refused.
std::optional<std::string> normal_value(int func, std::string_view value) {
  if (func % 2 == 1) return normal_id(func, value);
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(',', start);
    auto id = normal_id(func, value.substr(start, comma == std::string_view::npos ? value.npos : comma - start));
    if (!id) return std::nullopt;
    out += (out.empty() ? "" : ",") + *id;
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::string text_of(const xb::Value* v) { return v && v->is_str() ? v->str() : std::string(); }

// The answer of a white-list search read: {value, message, request
// date-time, request id}; `take` gives the value from the object `result`,
// `none` stands for it without one.
template <typename Take>
xb::Value read_answer(const std::string& answer, Take take, const xb::Value& none) {
  // The service writes UTF-8; the reader makes \u escapes CP852 itself.
  const xb::Value json = U_FROMJSON(plat::utf8_to_cp852(answer));
  const HashTable* top = hash_of(json);
  const HashTable* result = top ? hash_of(top->get("result")) : nullptr;
  if (!result) {
    std::string message = top ? text_of(top->find("message")) : std::string();
    if (message.empty() && top) message = text_of(top->find("code"));
    if (!top) message = xb::pl("Nieczytelna odpowiedź serwisu białej listy.");
    return xb::Value::array({none, xb::Value(message), xb::Value(""), xb::Value("")});
  }
  return xb::Value::array({take(*result), xb::Value(""), xb::Value(text_of(result->find("requestDateTime"))),
                           xb::Value(text_of(result->find("requestId")))});
}

// One search of the white list kept in `file`; nullopt on a transfer
// failure or a value refused (`refused` then says so).
std::optional<std::string> search(int func, const xb::Value& value, const xb::Value& date, const char* file,
                                  bool* refused) {
  GetWL wl;
  const std::string query = white_list_query(date);
  *refused = query.empty() || !value.is_str() || !wl.New(func, value.str(), query);
  if (*refused) return std::nullopt;
  std::string answer = wl.GetData();
  if (!wl.CurlOK()) return std::nullopt;
  // The answer file is kept for diagnosis only: the answer itself is read
  // from memory whether or not it could be written.
  (void)wl.WriteResp(file, answer);
  return answer;
}

xb::Value refused_answer(const xb::Value& none) {
  return xb::Value::array({none, xb::Value(xb::pl("Niepoprawny numer do sprawdzenia na białej liście.")),
                           xb::Value(""), xb::Value("")});
}

}  // namespace

std::optional<std::string> endpoint_base(const EndpointSetting& e) {
  std::optional<std::string> url = endpoint(e);
  while (url && !url->empty() && url->back() == '/') url->pop_back();
  return url;
}

bool GetWL::New(int func, std::string_view value, std::string_view query) {
  InitHeader(3);
  Method = 2;
  nFunc = func;
  cEndPointURL.clear();
  if (func < 1 || func > 6) return false;
  const auto id = normal_value(func, value);
  const auto base = endpoint_base(kWhiteListUrl);
  if (!id || !base) return false;
  cEndPointURL = *base + "/api/search/" + std::string(kSearch[func - 1]) + *id + "?" + std::string(query);
  (func <= 2 ? cBAccount : func <= 4 ? cNIP : cRegon) = *id;
  return true;
}

void GetWL::InitHeader(int kind) { zevacurl::InitHeader(kind); }

std::string GetWL::GetData() {
  InitHeader(nFlag);
  if (cEndPointURL.empty() || !InitSession()) {
    Error = Error ? Error : -1;
    return {};
  }
  return CurlExecute();
}

std::string white_list_query(const xb::Value& date) {
  const std::string s = flat_day(date);
  if (s.empty()) return {};
  return "date=" + s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

xb::Value GETFROMBL(const xb::Value& account, const xb::Value& date) {
  bool refused = false;
  const auto answer = search(1, account, date, "BL_Result_R.txt", &refused);
  if (refused) return refused_answer(xb::Value(""));
  if (!answer) return xb::Value::array();
  return read_answer(*answer, [](const HashTable& r) {
    const xb::Value subjects = r.get("subjects");
    if (!subjects.is_array() || subjects.items().empty()) return xb::Value("");
    const HashTable* first = hash_of(subjects.items()[0]);
    return xb::Value(first ? text_of(first->find("nip")) : std::string());
  }, xb::Value(""));
}

xb::Value GETRFROMBL(const xb::Value& nip, const xb::Value& date) {
  bool refused = false;
  const auto answer = search(3, nip, date, "BL_Result_N.txt", &refused);
  if (refused) return refused_answer(xb::Value::array());
  if (!answer) return xb::Value::array();
  return read_answer(*answer, [](const HashTable& r) {
    const HashTable* subject = hash_of(r.get("subject"));
    const xb::Value accounts = subject ? subject->get("accountNumbers") : xb::Value();
    return accounts.is_array() ? accounts : xb::Value::array();
  }, xb::Value::array());
}

namespace {

// The day's archive downloaded from the flat-file server into `folder`,
// written beside its name and renamed into place when whole.
bool download_archive(const std::string& day, const std::string& folder) {
  const auto base = endpoint_base(kFlatFileUrl);
  if (!base) return false;
  std::unique_ptr<plat::File> out;
  if (!plat::fs().scratch(folder, "pp", ".tmp", &out).is_ok()) return false;
  const std::string tmp = out->path();
  zevacurl c;
  c.Method = 2;
  c.bProgress = true;
  c.cEndPointURL = *base + "/pliki/" + day + ".7z";
  int64_t at = 0;
  bool written = true;
  c.fSink = [&](std::string_view data) {
    written = out->write_at(at, data.data(), data.size()).is_ok();
    at += int64_t(data.size());
    return written;
  };
  c.InitHeader(0);
  bool ok = c.InitSession();
  if (ok) {
    c.CurlExecute();
    ok = c.Error == 0 && written && c.nStatus == 200 && out->sync().is_ok();
  }
  out.reset();
  if (ok) ok = plat::fs().rename(tmp, folder + "/" + day + ".7z", true).is_ok();
  // The partial download's removal after a failure the caller reports: it
  // carries no day's name and is never read.
  if (!ok) (void)plat::fs().remove(tmp);
  return ok;
}

bool exists(const std::string& host_path) {
  plat::FileInfo info;
  return plat::fs().stat(host_path, &info).is_ok() && !info.is_dir;
}

}  // namespace

bool GETPP(const xb::Value& day_v) {
  const std::string day = flat_day(day_v);
  if (day.empty()) return false;
  if (exists(flat_file_path(day, "spc")) && exists(flat_file_path(day, "spz"))) {
    show(xb::pl("Plik płaski jest aktualny."));
    return true;
  }
  const std::string folder = plat::resolve(flat_folder());
  if (!clean_flat_folder(folder)) show(xb::pl("Błąd podczas czyszczenia folderu z plikiem płaskim."));
  plat::FileInfo info;
  if ((!plat::fs().stat(folder, &info).is_ok() || !info.is_dir) && !plat::fs().make_dir(folder).is_ok()) {
    show(xb::pl("Brak dostępu do folderu ") + flat_folder());
    return false;
  }
  if (!download_archive(day, folder)) {
    show(xb::pl("Błąd podczas pobierania pliku płaskiego."));
    return false;
  }
  std::vector<std::string> written;
  if (!extract_archive(flat_file_path(day, "7z"), folder, kMaxExtracted, &written).is_ok() ||
      !exists(flat_file_path(day, "json"))) {
    show(xb::pl("Błąd podczas rozpakowania pliku płaskiego."));
    return false;
  }
  if (!PREPAREPP(xb::Value(day))) {
    show(xb::pl("Błąd podczas odczytui skrótów podatników."));
    return false;
  }
  return true;
}

}  // namespace biz::web
