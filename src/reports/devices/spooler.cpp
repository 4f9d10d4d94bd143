/*
 * Sends documents to a CUPS destination. open looks up the named destination, connects when needed
 * and reads its info; start_job creates a job and starts its single document; write gathers bytes
 * and sends them in blocks; end_job sends the rest and finishes the document. One failed write
 * marks the job failed, so later writes refuse and end_job cancels it; close cancels any open job
 * and frees what open got. make_spooler answers a test-installed spooler instead when there is
 * one.
 */
#include "reports/devices/spooler.h"

#include <cups/cups.h>

namespace rpt {
namespace {

class CupsSpooler : public Spooler {
 public:
  ~CupsSpooler() override { close(); }

  bool open(const std::string& printer) override {
    // Opening again first releases the former printer and cancels its job.
    close();
    dest_ = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest_) return false;
    // A queue of the CUPS server is reached through the server's own
    // connection (a local socket too); other destinations directly.
    if (!cupsGetOption("printer-uri-supported", dest_->num_options, dest_->options)) {
      http_ = cupsConnectDest(dest_, CUPS_DEST_FLAGS_NONE, 30000, nullptr, nullptr, 0, nullptr, nullptr);
      // close() runs before false is answered, so the destination found above is freed.
      if (!http_) return close(), false;
      own_http_ = true;
    }
    info_ = cupsCopyDestInfo(http_, dest_);
    if (!info_) return close(), false;
    return true;
  }

  bool start_job(const std::string& title, const std::string& format, const Options& options) override {
    // One job at a time: start_job before end_job or cancel_job fails.
    if (!info_ || job_ > 0) return false;
    int n = 0;
    cups_option_t* opts = nullptr;
    for (const auto& [name, value] : options) n = cupsAddOption(name.c_str(), value.c_str(), n, &opts);
    int job = 0;
    const bool created = cupsCreateDestJob(http_, dest_, info_, &job, title.c_str(), n, opts) == IPP_STATUS_OK;
    bool started = false;
    // A job id of 0 or less counts as not created; a created job whose document cannot start is
    // cancelled.
    if (created && job > 0) {
      job_ = job;
      started = cupsStartDestDocument(http_, dest_, info_, job, title.c_str(), format.c_str(), n, opts, 1) ==
                HTTP_STATUS_CONTINUE;
      if (!started) cancel_job();
    }
    cupsFreeOptions(n, opts);
    failed_ = false;
    buffer_.clear();
    return started;
  }

  bool write(std::string_view bytes) override {
    if (job_ <= 0 || failed_) return false;
    buffer_.append(bytes);
    // Bytes wait until the buffer holds kBlock (65536) or more: two writes of 40000 bytes send
    // nothing, then 80000 bytes in one request.
    return buffer_.size() < kBlock || flush();
  }

  bool end_job() override {
    if (job_ <= 0) return false;
    const bool written = flush();
    if (!written) {
      cancel_job();
      return false;
    }
    const bool ok = cupsFinishDestDocument(http_, dest_, info_) == IPP_STATUS_OK;
    if (!ok) cancel_job();
    // job_ is cleared on success too, so the next start_job is allowed.
    job_ = 0;
    return ok;
  }

  void cancel_job() override {
    if (job_ <= 0) return;
    // The open request is dropped with the connection's next request.
    cupsCancelDestJob(http_, dest_, job_);
    job_ = 0;
    buffer_.clear();
  }

  bool media_margins(const std::string& pwg, double* mm) override {
    if (!info_) return false;
    cups_size_t size{};
    if (!cupsGetDestMediaByName(http_, dest_, info_, pwg.c_str(), CUPS_MEDIA_FLAGS_DEFAULT, &size)) return false;
    // CUPS gives the margins in hundredths of a millimetre: 635 becomes 6.35.
    mm[0] = size.left / 100.0;
    mm[1] = size.right / 100.0;
    mm[2] = size.top / 100.0;
    mm[3] = size.bottom / 100.0;
    return true;
  }

  void close() override {
    if (job_ > 0) cancel_job();
    if (info_) cupsFreeDestInfo(info_);
    // Only a connection opened here is closed.
    if (http_ && own_http_) httpClose(http_);
    own_http_ = false;
    if (dest_) cupsFreeDests(1, dest_);
    info_ = nullptr;
    http_ = nullptr;
    dest_ = nullptr;
  }

 private:
  static constexpr size_t kBlock = size_t(1) << 16;
  bool flush() {
    if (failed_) return false;
    if (!buffer_.empty() &&
        cupsWriteRequestData(http_, buffer_.data(), buffer_.size()) != HTTP_STATUS_CONTINUE)
      failed_ = true;
    // The buffer is dropped even after a failed write; failed_ keeps the job refused until
    // start_job resets it.
    buffer_.clear();
    return !failed_;
  }

  cups_dest_t* dest_ = nullptr;
  http_t* http_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  bool own_http_ = false;
  int job_ = 0;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace

std::unique_ptr<Spooler> cups_spooler() { return std::make_unique<CupsSpooler>(); }

SpoolerFactory& spooler_factory() {
  static SpoolerFactory f;
  return f;
}

std::unique_ptr<Spooler> make_spooler() { return spooler_factory() ? spooler_factory()() : cups_spooler(); }

}  // namespace rpt
