// zevacurl: the base of every web-service client, one request at a time
// over the network layer (platform/net).
//
// States: no session (hCurl empty) -> InitSession -> a session (one easy
// handle with the header list, the URL and the options set) -> CurlExecute
// runs the transfer and ends the session -> no session.  EndSession
// releases the session's handle once; the library itself stays up for the
// next request (it is cleaned up once, when the program ends).
//
// Certificate and host are always verified (the CA bundle of NETCABUND, else
// the system store); the connect and total time-outs are NETCONNTO and
// NETTIMEOUT, or the client's own total time-out when it sets one.  An HTTP
// error status is no transfer error: the answer is kept as the service sent
// it (an EU VAT fault arrives with status 500 and a body) and its status is
// in nStatus.  Header lines never carry a line break (one is refused).
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/net.h"

namespace biz::web {

class zevacurl {
 public:
  zevacurl();
  virtual ~zevacurl();
  zevacurl(const zevacurl&) = delete;
  zevacurl& operator=(const zevacurl&) = delete;

  std::unique_ptr<plat::net::Easy> hCurl;  // the session's transfer handle
  std::string cEndPointURL;
  std::vector<std::string> aHeader;  // the HTTP header lines
  int nFlag = 1;                     // the header kind
  long Error = 0;                    // the transfer error code (libcurl's)
  long ErrorBIR = 0;                 // the service error code
  std::string ErrorMsg;
  int Method = 1;  // 1 POST, 2 GET
  std::string cResp;

  long nStatus = 0;          // the HTTP status of the last answer
  bool bProgress = false;    // the progress box while the transfer runs (downloads only)
  long nTimeout = 0;         // the total time-out in seconds; 0: NETTIMEOUT
  bool bQuiet = false;       // no message box for a transfer error
  std::vector<std::string> aSecret;  // values masked in the request and answer files
  // Where the answer goes instead of cResp (a download into a file): false
  // from the sink ends the transfer with a write error.
  std::function<bool(std::string_view)> fSink;

  // Kind 1 SOAP 1.2, 2 SOAP 1.1, 3 JSON: the header list emptied and its
  // Content-Type line added.
  virtual void InitHeader(int kind);
  // A header line of the client's own; false (and nothing added) when it
  // holds a line break or a NUL.
  bool AddHeader(std::string line);
  // A session: the handle with the headers, the URL, verification, the
  // answer collected, POST for Method 1.  False when no handle could be made
  // or the header list could not be built.
  virtual bool InitSession();
  // Ends the session: false without one.
  bool EndSession();
  // The transfer with `body` as the POST data (copied); the answer, empty
  // on a failure (Error, ErrorMsg and a message box with libcurl's text).
  // The session ends in every case.
  std::string CurlExecute(std::string_view body = {});
  bool CurlOK() const { return Error == 0 && ErrorBIR == 0; }
  // The text of cResp between the first `start` and the next `end`,
  // entities decoded once, UTF-8 made CP852 unless `translate` is false.
  std::string GetInfo(std::string_view start, std::string_view end, bool translate = true) const;
  // WRITERESP with this client's secrets.
  bool WriteResp(std::string_view file, std::string_view text) const;

 private:
  static size_t take(char* data, size_t size, size_t n, void* self);
  static int progress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);
  void free_headers();

  curl_slist* headers_ = nullptr;
  std::string post_;
  std::string answer_;
  char error_text_[CURL_ERROR_SIZE] = {};
  int64_t shown_ms_ = 0;
};

// CURL_PROGRESSBAR: the download's progress box ("Proszę czekać", "Pobieranie
// pliku płaskiego") while the total is known.
void CURL_PROGRESSBAR(double done, double total);

}  // namespace biz::web
