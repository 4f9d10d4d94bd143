// Two answers the writers of the first group take from here: NetBank's
// "code of the current customer" and Zorba's limit of transfers per file.
#include <string>

#include "business/bank/formats/second_group/part2_writers.h"
#include "business/bank/transfer.h"
#include "dbf/work_area.h"
#include "dbf/work_areas.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::bank {

// Answers the trimmed KLIENT field of the record that the work area aliased "KL" stands on, but
// only when every transfer in the run has the first transfer's recipient account and name;
// otherwise it answers "".
std::string current_customer_code(const xb::Value& run) {
  if (!run.is_array() || run.items().empty()) return {};
  const xb::Value& head = run.items().front();
  for (const xb::Value& t : run.items()) {
    // One transfer whose recipient differs from the first one's is enough to give "".
    if (text_element(t, kRecipientAccount) != text_element(head, kRecipientAccount) ||
        text_element(t, kRecipientName) != text_element(head, kRecipientName))
      return {};
  }
  dbf::WorkAreas* areas = dbf::WorkAreas::installed();
  const int n = areas ? areas->find_alias("KL") : 0;
  dbf::WorkArea* customers = n ? areas->area(n) : nullptr;
  // A closed area, or one at its end or beginning of file, stands on no record, so it gives "".
  if (!customers || !customers->in_use() || customers->eof() || customers->bof()) return {};
  xb::Value code;
  if (!customers->get("KLIENT", code).is_ok() || !code.is_str()) return {};
  return std::string(xb::alltrim(code.str()));
}

std::string zorba_limit_refusal(const xb::Value& run) {
  // A run of at most kZorbaLimit transfers, or one that is not an array, gives ""; a longer run
  // gets the message with the limit and its own count.
  if (!run.is_array() || run.items().size() <= kZorbaLimit) return {};
  return xb::pl("Zorba: w jednym zbiorze można zapisać najwyżej ") + std::to_string(kZorbaLimit) +
         xb::pl(" przelewów (jest ") + std::to_string(run.items().size()) +
         xb::pl(").;Nie zapisano żadnego przelewu tej listy.");
}

}  // namespace biz::bank
