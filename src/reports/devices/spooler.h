// The print spooler as the printer devices see it: one printer opened by
// name, one job per document, the document's bytes streamed to it in the
// format the device makes ("application/vnd.cups-raw" for a dot-matrix
// printer's own codes, "application/pdf" for rendered pages).
//
// On this platform it is the CUPS server (libcups): create the job,
// start its one document, write the data, finish the document; a job whose
// document cannot be finished, or whose data was not all written (a short
// write is a failure), is cancelled.  Tests install a recording spooler.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rpt {

inline constexpr char kRawFormat[] = "application/vnd.cups-raw";
inline constexpr char kPdfFormat[] = "application/pdf";

class Spooler {
 public:
  using Options = std::vector<std::pair<std::string, std::string>>;
  virtual ~Spooler() = default;
  // Opens the printer; false when the print system does not know it.
  virtual bool open(const std::string& printer) = 0;
  // Creates a job with one document in `format`; false on failure.
  virtual bool start_job(const std::string& title, const std::string& format, const Options& options) = 0;
  // Adds bytes to the document; false when they could not all be written
  // (the job is then failed and is cancelled when it ends).
  virtual bool write(std::string_view bytes) = 0;
  // Finishes the document and so submits the job; false (job cancelled)
  // when any write failed or the server refused it.
  virtual bool end_job() = 0;
  // Drops the job being written.
  virtual void cancel_job() = 0;
  virtual void close() = 0;
  // The unprintable margins of the open printer for a PWG media name, in
  // millimetres (left, right, top, bottom); false when it does not say.
  virtual bool media_margins(const std::string& /*pwg*/, double* /*mm*/) { return false; }
};

// The CUPS spooler.
std::unique_ptr<Spooler> cups_spooler();
// What the devices use: the CUPS spooler unless a test installed another.
using SpoolerFactory = std::function<std::unique_ptr<Spooler>()>;
SpoolerFactory& spooler_factory();
std::unique_ptr<Spooler> make_spooler();

}  // namespace rpt
