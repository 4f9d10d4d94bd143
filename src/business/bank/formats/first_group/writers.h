// The writers of the first group of bank formats, each (run, variant of the
// standard's row) -> what it wrote.  They keep the rules of format_writer.h;
// `register_writers` hands them to the export driver by writer name.
#pragma once

#include <string>

#include "business/bank/standards.h"
#include "xbase/value.h"

namespace biz::bank {

// Multicash family (Elixir-O): variants "", "1250", "PL", "BETA", "BRE", "bez PL".
WriteResult PRZELMTC(const xb::Value& run, const std::string& variant);
WriteResult PRZELBREMC(const xb::Value& run);
WriteResult PRZELZORBA(const xb::Value& run);
WriteResult PRZELBGZ(const xb::Value& run);
WriteResult PRZELNOVUM(const xb::Value& run);
// VideoTEL family: variants "", "MilleNet", "bez PL", "iPKO".
WriteResult PVIDEOTEL(const xb::Value& run, const std::string& variant);
WriteResult PHEUTHES(const xb::Value& run);
WriteResult PHEUTHPOB(const xb::Value& run);
WriteResult PMTMSCITI(const xb::Value& run);
WriteResult PMINIBANK(const xb::Value& run);
// Minibank-IBAN, and Minibank-UNI with variant "uni".
WriteResult PMINI_IBAN(const xb::Value& run, const std::string& variant);
WriteResult PNETBANK(const xb::Value& run);

void register_writers();

}  // namespace biz::bank
