/*
 * Runs one HTTP request per session over libcurl for the web-service clients. InitHeader fills
 * aHeader. InitSession turns it into a curl_slist and sets URL, callbacks, verification, time-out
 * and method on a fresh easy handle. CurlExecute sets the copied body if any, performs the
 * transfer, stores cResp, Error, ErrorMsg and nStatus, and ends the session. The handle's
 * callbacks reach the object through `this`: the answer goes to answer_ or to fSink, and the
 * progress box is drawn through ODOMETER1 by name.
 */
#include "business/web/zevacurl.h"

#include <chrono>

#include "business/mail/mail_settings.h"
#include "business/web/web_text.h"
#include "platform/cp852.h"
#include "xbase/cp852.h"
#include "xbase/routine_names.h"
#include "xbase/routines.h"

namespace biz::web {
namespace {

// A steady clock, so the progress throttle is not disturbed by changes to the wall clock.
int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool one_line(std::string_view s) {
  for (char c : s)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

}  // namespace

zevacurl::zevacurl() = default;

// The handle goes before the header list it was given.
zevacurl::~zevacurl() {
  EndSession();
  free_headers();
}

void zevacurl::free_headers() {
  curl_slist_free_all(headers_);
  headers_ = nullptr;
}

void zevacurl::InitHeader(int kind) {
  aHeader.clear();
  nFlag = kind;
  switch (kind) {
    case 1: aHeader.push_back("Content-Type: application/soap+xml; charset=utf-8"); break;
    case 2: aHeader.push_back("Content-Type: text/xml; charset=utf-8"); break;
    case 3: aHeader.push_back("Content-Type: application/json, text/plain; charset=utf-8"); break;
    default: break;
  }
}

bool zevacurl::AddHeader(std::string line) {
  if (!one_line(line)) return false;
  aHeader.push_back(std::move(line));
  return true;
}

bool zevacurl::InitSession() {
  EndSession();
  apply_net_settings();
  hCurl = std::make_unique<plat::net::Easy>();
  if (!*hCurl) {
    hCurl.reset();
    return false;
  }
  CURL* h = hCurl->get();
  // The old list is freed only after EndSession, because the previous handle pointed at it.
  free_headers();
  for (const std::string& line : aHeader) {
    // Lines with a break that were pushed into aHeader directly are skipped, not sent.
    if (!one_line(line)) continue;
    curl_slist* next = curl_slist_append(headers_, line.c_str());
    if (!next) {
      EndSession();
      return false;
    }
    headers_ = next;
  }
  answer_.clear();
  // Emptied so a failed transfer never reports an earlier session's error text.
  error_text_[0] = '\0';
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers_);
  curl_easy_setopt(h, CURLOPT_URL, cEndPointURL.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text_);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &zevacurl::take);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &zevacurl::progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  // libcurl calls the progress callback only while NOPROGRESS is 0.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, bProgress ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // With nTimeout at 0 the handle keeps the NETTIMEOUT time-out.
  if (nTimeout > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, nTimeout);
  if (Method == 1) curl_easy_setopt(h, CURLOPT_POST, 1L);
  else curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  return true;
}

bool zevacurl::EndSession() {
  if (!hCurl) return false;
  hCurl.reset();
  return true;
}

std::string zevacurl::CurlExecute(std::string_view body) {
  if (!hCurl) return {};
  CURL* h = hCurl->get();
  // libcurl does not copy CURLOPT_POSTFIELDS, so the body stays in post_ until the transfer ends.
  // The explicit size keeps NUL bytes from cutting the body short.
  post_.assign(body);
  if (Method == 1) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(post_.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, post_.c_str());
  }
  // Resets the throttle so the first progress callback draws.
  shown_ms_ = 0;
  const CURLcode rc = curl_easy_perform(h);
  // Reset before the query, so a transfer that got no answer leaves 0.
  nStatus = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &nStatus);
  if (rc == CURLE_OK) {
    Error = 0;
    cResp = std::move(answer_);
  } else {
    Error = long(rc);
    // Uses libcurl's detailed text when it wrote one, else the generic text of the code; any
    // partial answer is dropped.
    ErrorMsg = error_text_[0] ? std::string(error_text_) : std::string(curl_easy_strerror(rc));
    cResp.clear();
    if (!bQuiet) show(ErrorMsg);
  }
  answer_.clear();
  EndSession();
  return cResp;
}

std::string zevacurl::GetInfo(std::string_view start, std::string_view end, bool translate) const {
  const std::string value = decode_entities(text_between(cResp, start, end));
  return translate ? plat::utf8_to_cp852(value) : value;
}

bool zevacurl::WriteResp(std::string_view file, std::string_view text) const {
  return WRITERESP(file, text, aSecret);
}

size_t zevacurl::take(char* data, size_t size, size_t n, void* self) {
  auto* c = static_cast<zevacurl*>(self);
  const size_t bytes = size * n;
  // Returning fewer bytes than given makes libcurl stop with a write error; this is how a failing
  // sink ends a download.
  if (c->fSink) return c->fSink(std::string_view(data, bytes)) ? bytes : 0;
  c->answer_.append(data, bytes);
  return bytes;
}

int zevacurl::progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  auto* c = static_cast<zevacurl*>(self);
  // Upload counts are used while an upload has a size, else the download's.
  const curl_off_t total = ultotal > 0 ? ultotal : dltotal;
  const curl_off_t done = ultotal > 0 ? ulnow : dlnow;
  const int64_t t = now_ms();
  // The box is drawn about ten times a second and once more at the end.
  if (t - c->shown_ms_ < 100 && done != total) return 0;
  c->shown_ms_ = t;
  CURL_PROGRESSBAR(double(done), double(total));
  // Zero lets the transfer go on; libcurl aborts on any other value.
  return 0;
}

void CURL_PROGRESSBAR(double done, double total) {
  // A total of zero means the size is not yet known, so nothing is drawn.
  if (total <= 0) return;
  // Called by name, so the program's toolkit (or a test) draws it.
  (void)xb::routines::call_if_defined(  // the box's own answer means nothing
      xb::rn::ODOMETER1,
      {xb::Value(xb::pl("Proszę czekać")), xb::Value(xb::pl("Pobieranie pliku płaskiego")), xb::Value(total),
       xb::Value(done)});
}

}  // namespace biz::web
