// A small FTP downloader (GetFTP): the listing of a folder into
// "dir_ftp.111" and a file into "ftp\wsez.zip", both in the current folder.
//
// TLS is used whenever the server offers it (AUTH TLS; "ftps://" from the
// first byte), and required when the parameter WEBFTPTLS is true; the
// certificate and host are always verified.  The address carries no user or
// password: the login and password are the credentials WEBFTPLOG and
// WEBFTPPSW (anonymous when the login is empty) and are handed to libcurl
// apart from the address, so they reach no listing, message or file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/net/net.h"

namespace biz::web {

class GetFTP {
 public:
  std::unique_ptr<plat::net::Easy> hCurl;
  std::string cEndPointURL;
  long Error = 0;
  std::string ErrorMsg;

  // Keeps the address (the setting WEBFTPURL when empty) and makes the
  // handle; false for an address that is not ftp or ftps, names no valid
  // host or carries a user or password.
  bool New(std::string_view address = {});
  // The URL, verification, TLS and the login set on the handle.
  bool InitSession();
  // A fresh handle: every option set before is dropped.
  void Reset();
  // The folder's full listing into "dir_ftp.111".
  bool GetDir();
  // The address's file into "ftp\wsez.zip" with the progress box.
  bool DownLoad();
  // Ends the session; false without one.
  bool EndSession();

 private:
  bool transfer(const std::string& target, bool progress);
  char error_text_[CURL_ERROR_SIZE] = {};
};

// Whether `url` may be used by GetFTP (see New).
bool ftp_address_ok(std::string_view url);

}  // namespace biz::web
