/*
 * Checks the settings and the request, builds the message and hands it to the SMTP layer. The
 * sender, every recipient, every attachment and the port are checked before apply_net_settings, so
 * nothing connects until all pass. The first failure answers a SendOutcome whose message starts
 * with the general error line. The log, when on, is opened after the message is built and receives
 * the SMTP transcript through the request's callback. Files are removed only after a successful
 * sending.
 */
#include "business/mail/mail_send.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "business/mail/mail_message.h"
#include "business/mail/mail_params.h"
#include "business/mail/mail_settings.h"
#include "platform/cp852.h"
#include "platform/file.h"
#include "platform/net/smtp.h"
#include "platform/paths.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz {
namespace {

using plat::net::SmtpFailure;

// A relative host path is joined to the current folder (the error_code form does not throw) and
// lexically normalised, so "." and ".." segments cannot upset the prefix test in lies_under.
std::string absolute_host(const std::string& program_path) {
  std::filesystem::path p(plat::resolve(program_path));
  std::error_code ec;
  if (p.is_relative()) p = std::filesystem::current_path(ec) / p;
  return p.lexically_normal().string();
}

// Always answers at least one element: "a;;b;" gives "a", "", "b", "".
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(sep, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

bool read_file(const std::string& path, std::string* out) {
  std::unique_ptr<plat::File> f;
  if (!plat::fs().open(plat::resolve(path), plat::OpenMode::kRead, &f).is_ok()) return false;
  int64_t size = 0;
  if (!f->size(&size).is_ok()) return false;
  out->assign(size_t(size), '\0');
  size_t got = 0;
  // The whole file in one read; a short read counts as failure.
  return f->read_at(0, out->data(), out->size(), &got).is_ok() && got == out->size();
}

// The mail log, appended line by line with the time in front.
class MailLog {
 public:
  // With the log off or not openable, file_ stays empty and line() does nothing.
  explicit MailLog(bool on) {
    if (!on) return;
    const std::string path = plat::resolve(mail_log_path());
    if (!plat::fs().open(path, plat::OpenMode::kCreateNoLink, &file_).is_ok()) return;
    // A log made before its rights were kept is kept from others now.
    keep_from_others(mail_log_path());
    // Writing starts at the current size, so new lines follow the existing log.
    if (!file_->size(&end_).is_ok()) file_.reset();
  }
  void line(std::string_view text) {
    if (!file_) return;
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &tm);
    const std::string l = stamp + std::string(text) + "\r\n";
    // end_ moves only after a successful write.
    if (file_->write_at(end_, l.data(), l.size()).is_ok()) end_ += int64_t(l.size());
  }

 private:
  std::unique_ptr<plat::File> file_;
  int64_t end_ = 0;
};

std::string failure_text(const plat::net::SmtpResult& r) {
  switch (r.failure) {
    case SmtpFailure::kTimeout: return xb::pl("Serwer poczty nie odpowiedział w wyznaczonym czasie.");
    case SmtpFailure::kConnect: return xb::pl("Nie można połączyć się z serwerem poczty.");
    case SmtpFailure::kTls: return xb::pl("Nie można nawiązać bezpiecznego połączenia z serwerem poczty.");
    case SmtpFailure::kAuth: return xb::pl("Serwer poczty nie przyjął adresu nadawcy lub hasła.");
    case SmtpFailure::kRefused:
      return xb::pl("Serwer poczty odrzucił wiadomość (kod ") + std::to_string(r.reply) + ").";
    case SmtpFailure::kBadAddress: return xb::pl("Niepoprawna nazwa serwera poczty.");
    case SmtpFailure::kNoRecipient: return xb::pl("Brak adresata wiadomości.");
    // Any other failure shows the network layer's detail, converted from UTF-8.
    default: return xb::pl("Błąd połączenia: ") + plat::utf8_to_cp852(r.detail);
  }
}

// A setting as the log may hold it: control bytes shown as "?".
std::string printable(std::string s) {
  // A CR or LF in a setting would otherwise split a log line.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return s;
}

SendOutcome refused(std::string why) {
  SendOutcome o;
  // The ";" puts the reason on a second message line.
  o.message = xb::pl("Wystąpił błąd podczas wysyłania poczty.;") + why;
  return o;
}

}  // namespace

bool lies_under(const std::string& file, const std::string& folder) {
  // A blank folder holds nothing.
  if (xb::alltrim(folder).empty()) return false;
  std::string f = absolute_host(file), d = absolute_host(std::string(xb::alltrim(folder)));
  if (d.empty()) return false;
  // The trailing "/" keeps "/data/out" from matching "/data/output/x"; the strict size test means
  // the folder itself is not under itself.
  if (d.back() != '/') d += '/';
  return f.size() > d.size() && f.compare(0, d.size(), d) == 0;
}

SendOutcome send_mail(const SendRequest& r) {
  const std::string sender_text(xb::alltrim(mail_text(3)));
  std::optional<std::string> from = mail_address(sender_text);
  // An empty or malformed sender stops the sending before any recipient is looked at.
  if (!from || from->empty()) return refused(xb::pl("Niepoprawny adres nadawcy: ") + sender_text);
  MailMessage m;
  m.from = *from;
  for (const std::string& part : split(r.to, ';')) {
    std::optional<std::string> a = mail_address(part);
    if (!a) return refused(xb::pl("Niepoprawny adres adresata: ") + std::string(xb::alltrim(part)));
    if (!a->empty()) m.to.push_back(*a);
  }
  if (m.to.empty()) return refused(xb::pl("Brak adresata wiadomości."));
  std::vector<std::string> envelope = m.to;
  // The sender joins the envelope only, once the list is known not to be empty.
  if (mail_flag(9)) envelope.push_back(m.from);
  m.subject = r.subject;
  m.body = r.body;
  m.priority = r.priority;
  for (const std::string& f : r.files) {
    // Named without its folders and read whole now, so an unreadable file stops the sending before
    // connecting.
    Attachment a{std::string(plat::name_part(f)), {}};
    if (!read_file(f, &a.bytes)) return refused(xb::pl("Nie można odczytać pliku: ") + f);
    m.attachments.push_back(std::move(a));
  }
  if (mail_port() < 1 || mail_port() > 65535)
    return refused(xb::pl("Numer portu musi mieścić się w zakresie 1-65535 (0 oznacza 25)."));
  apply_net_settings();
  plat::net::SmtpRequest q;
  q.host = std::string(xb::alltrim(mail_text(2)));
  q.port = mail_port();
  // Whether TLS starts at connect is left to the network layer, judged from the port.
  q.implicit_tls = plat::net::smtp_implicit_tls(q.port);
  q.require_tls = mail_requires_tls();
  // No password kept: no login (a server that wants one refuses the mail).
  q.password = plat::cp852_to_utf8(unscramble_password(mail_text(4)));
  if (!q.password.empty()) q.user = m.from;
  q.from = m.from;
  q.recipients = envelope;
  q.message = build_message(m);
  MailLog log(mail_flag(5));
  std::string to_list;
  for (const std::string& a : envelope) to_list += (to_list.empty() ? "" : ", ") + a;
  log.line("Sending to " + to_list + " through " + printable(q.host) + ":" + std::to_string(q.port));
  // The callback refers to the local log, which outlives smtp_send.
  q.log = [&log](std::string_view l) { log.line(l); };
  const plat::net::SmtpResult res = plat::net::smtp_send(q);
  log.line(res.ok() ? "Sent." : "Not sent.");
  if (!res.ok()) return refused(failure_text(res));
  SendOutcome o;
  o.sent = true;
  o.message = xb::pl("Poczta została wysłana.");
  // Without the deletion option every file is kept.
  if (!mail_flag(8)) return o;
  for (const std::string& f : r.files) {
    // A file outside both element 7's folder and the current folder is never removed; a failed
    // removal simply leaves it out of removed.
    if (!lies_under(f, mail_text(7)) && !lies_under(f, ".")) continue;
    if (plat::fs().remove(plat::resolve(f)).is_ok()) o.removed.push_back(f);
  }
  return o;
}

}  // namespace biz
