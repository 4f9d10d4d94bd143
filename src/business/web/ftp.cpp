/*
 * GetFTP fetches a folder listing or a file over FTP/FTPS with libcurl. New checks the address,
 * stores it and makes the handle through Reset. Each transfer runs InitSession first, streams the
 * body through write_cb into a scratch file in the target's folder, and renames that file over the
 * target only after the transfer, the writes and a sync have all succeeded. Error and ErrorMsg
 * hold the last outcome: a libcurl code, -1 for a refused address, or -2 for a local file failure.
 */
#include "business/web/ftp.h"

#include "business/mail/mail_settings.h"
#include "business/web/web_settings.h"
#include "business/web/web_text.h"
#include "business/web/zevacurl.h"
#include "frame/param_store.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "xbase/cp852.h"

namespace biz::web {

namespace {

// The wrapper frees its CURLU on destruction. `h` can be null when curl_url fails, and
// ftp_address_ok checks for that.
struct Url {
  CURLU* h = curl_url();
  ~Url() { curl_url_cleanup(h); }
  bool has(CURLUPart p) const {
    char* v = nullptr;
    // A part counts as present only when it has a non-empty value.
    const bool there = curl_url_get(h, p, &v, 0) == CURLUE_OK && v && *v;
    curl_free(v);
    return there;
  }
  std::string get(CURLUPart p) const {
    char* v = nullptr;
    std::string out;
    if (curl_url_get(h, p, &v, 0) == CURLUE_OK && v) out = v;
    curl_free(v);
    return out;
  }
};

// The system parameter WEBFTPTLS defaults to false.
bool tls_required() {
  return frame::system_parameter("WEBFTPTLS", "0", "L", xb::Value(false)).bool_or(false);
}

// `at` is the offset of the next write, and `ok` goes false at the first failed write.
struct Sink {
  plat::File* file = nullptr;
  int64_t at = 0;
  bool ok = true;
};

size_t write_cb(char* data, size_t size, size_t n, void* self) {
  auto* s = static_cast<Sink*>(self);
  s->ok = s->file->write_at(s->at, data, size * n).is_ok();
  s->at += int64_t(size * n);
  // Returning 0 instead of size*n makes libcurl abort the transfer with a write error.
  return s->ok ? size * n : 0;
}

int progress_cb(void*, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
  // Upload figures are shown when an upload total is known, and download figures otherwise.
  CURL_PROGRESSBAR(double(ultotal > 0 ? ulnow : dlnow), double(ultotal > 0 ? ultotal : dltotal));
  // Returning 0 lets the transfer go on.
  return 0;
}

}  // namespace

bool ftp_address_ok(std::string_view url) {
  Url u;
  if (!u.h || curl_url_set(u.h, CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return false;
  const std::string scheme = u.get(CURLUPART_SCHEME);
  // Only ftp and ftps are accepted, with no user, password or login options in the address, and
  // with a host that plat::net::valid_host accepts.
  return (scheme == "ftp" || scheme == "ftps") && !u.has(CURLUPART_USER) && !u.has(CURLUPART_PASSWORD) &&
         !u.has(CURLUPART_OPTIONS) && plat::net::valid_host(u.get(CURLUPART_HOST));
}

bool GetFTP::New(std::string_view address) {
  cEndPointURL.clear();
  Error = 0;
  ErrorMsg.clear();
  std::string url(address);
  // An empty address falls back to the configured FTP endpoint, or to "" when there is none, and
  // "" then fails the check below.
  if (url.empty()) url = endpoint(kFtpUrl, true).value_or("");
  if (!ftp_address_ok(url)) {
    Error = -1;
    ErrorMsg = xb::pl("Niepoprawny adres serwera FTP.");
    return false;
  }
  cEndPointURL = url;
  Reset();
  return hCurl != nullptr;
}

void GetFTP::Reset() {
  apply_net_settings();
  hCurl = std::make_unique<plat::net::Easy>();
  // A handle that failed to initialise is dropped, so a null hCurl means there is no usable
  // handle.
  if (!*hCurl) hCurl.reset();
}

bool GetFTP::InitSession() {
  if (!hCurl || cEndPointURL.empty()) return false;
  CURL* h = hCurl->get();
  // Clearing the buffer keeps a message from an earlier transfer from being reported for this one.
  error_text_[0] = '\0';
  curl_easy_setopt(h, CURLOPT_URL, cEndPointURL.c_str());
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text_);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // CURLUSESSL_TRY goes on without TLS when the server does not offer it, while CURLUSESSL_ALL
  // fails the transfer instead.
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(tls_required() ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  curl_easy_setopt(h, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
  // This limits the handle to ftp and ftps whatever the URL or any redirect names.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
  const std::string login = credential("WEBFTPLOG");
  // Without a login no credentials are set, so libcurl's own anonymous login is used.
  if (!login.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, login.c_str());  // copied by libcurl
    curl_easy_setopt(h, CURLOPT_PASSWORD, credential("WEBFTPPSW").c_str());
  }
  return true;
}

bool GetFTP::transfer(const std::string& target, bool progress) {
  // The comma expression calls Reset and then tests the new handle.
  if (!hCurl && !(Reset(), hCurl)) return false;
  if (!InitSession()) return false;
  const std::string folder = plat::folder_of(target);
  std::unique_ptr<plat::File> out;
  // The scratch file sits in the target's folder so that the final rename stays within one folder.
  if (!plat::fs().scratch(folder, "ftp", ".tmp", &out).is_ok()) {
    Error = -2;
    ErrorMsg = xb::pl("Nie można zapisać pliku ") + plat::program_form(target);
    show(ErrorMsg);
    return false;
  }
  const std::string tmp = out->path();
  Sink sink{out.get()};
  CURL* h = hCurl->get();
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_cb);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress_cb);
  const CURLcode rc = curl_easy_perform(h);
  bool ok = rc == CURLE_OK && sink.ok && out->sync().is_ok();
  out.reset();
  if (ok) ok = plat::fs().rename(tmp, target, true).is_ok();
  // The partial file's removal after a failure told just below: it carries
  // a work name no one reads.
  if (!ok) (void)plat::fs().remove(tmp);
  // Error becomes the libcurl code, or 0 on success, or -2 when the sink, sync or rename failed.
  Error = rc != CURLE_OK ? long(rc) : ok ? 0 : -2;
  // A local failure after a successful transfer leaves ErrorMsg empty, so "?" is shown.
  ErrorMsg = rc == CURLE_OK ? std::string() : error_text_[0] ? std::string(error_text_) : curl_easy_strerror(rc);
  if (!ok) show(ErrorMsg.empty() ? std::string("?") : ErrorMsg);
  return ok;
}

bool GetFTP::GetDir() {
  // A value of 0 asks for the full listing rather than bare names.
  if (hCurl) curl_easy_setopt(hCurl->get(), CURLOPT_DIRLISTONLY, 0L);
  return transfer(plat::resolve("dir_ftp.111"), false);
}

bool GetFTP::DownLoad() {
  const std::string folder = plat::resolve("ftp");
  plat::FileInfo info;
  // The folder is created when it cannot be stat'ed or is not a folder, and a failure to create it
  // ends the download.
  if ((!plat::fs().stat(folder, &info).is_ok() || !info.is_dir) && !plat::fs().make_dir(folder).is_ok()) {
    Error = -2;
    ErrorMsg = xb::pl("Brak dostępu do folderu ") + plat::program_form(folder);
    show(ErrorMsg);
    return false;
  }
  return transfer(plat::resolve("ftp\\wsez.zip"), true);
}

bool GetFTP::EndSession() {
  if (!hCurl) return false;
  // A later transfer makes a new handle through Reset.
  hCurl.reset();
  return true;
}

}  // namespace biz::web
