// A spooler that keeps what the printer devices send: one entry per call
// ("OPEN name", "JOB title format [options]", "END", "CANCEL", "CLOSE") and
// the document bytes of the last job.  `fail_write_at` makes the n-th write
// from the start of a job fail (short write).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/devices/spooler.h"

namespace rpt::testing {

struct SpoolerLog {
  std::vector<std::string> calls;
  std::string data;
  std::vector<std::string> printers{"EPSON-LQ", "HP-LJ"};
  int fail_write_at = 0;
  double margins_mm = -1;  // the printable margins the printer reports; < 0: none
};

class RecordingSpooler : public Spooler {
 public:
  explicit RecordingSpooler(std::shared_ptr<SpoolerLog> log) : log_(std::move(log)) {}
  bool open(const std::string& printer) override {
    log_->calls.push_back("OPEN " + printer);
    for (const std::string& p : log_->printers)
      if (p == printer) return true;
    return false;
  }
  bool start_job(const std::string& title, const std::string& format, const Options& options) override {
    std::string line = "JOB " + title + " " + format;
    for (const auto& [k, v] : options) line += " " + k + "=" + v;
    log_->calls.push_back(line);
    log_->data.clear();
    writes_ = 0;
    return true;
  }
  bool write(std::string_view bytes) override {
    if (log_->fail_write_at > 0 && ++writes_ >= log_->fail_write_at) return false;
    log_->data.append(bytes);
    return true;
  }
  bool end_job() override {
    log_->calls.push_back("END");
    return true;
  }
  void cancel_job() override { log_->calls.push_back("CANCEL"); }
  void close() override { log_->calls.push_back("CLOSE"); }
  bool media_margins(const std::string& /*pwg*/, double* mm) override {
    if (log_->margins_mm < 0) return false;
    for (int i = 0; i < 4; ++i) mm[i] = log_->margins_mm;
    return true;
  }

 private:
  std::shared_ptr<SpoolerLog> log_;
  int writes_ = 0;
};

// Installs a recording spooler for every device; answers its log.
inline std::shared_ptr<SpoolerLog> record_spooler() {
  auto log = std::make_shared<SpoolerLog>();
  spooler_factory() = [log] { return std::make_unique<RecordingSpooler>(log); };
  return log;
}

}  // namespace rpt::testing
