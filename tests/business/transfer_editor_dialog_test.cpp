// The transfer editor's dialogs through the headless console: keys in,
// screen text out, the rebuilt transfer record read back.
#include <gtest/gtest.h>

#include <fstream>

#include "business/bank/transfer.h"
#include "transfer_editor_fixture.h"

namespace editor_test {
namespace {

using namespace con;  // key codes
using biz::transfer::EditorCall;

EditorCall call_of(bool company_pays, bool split_allowed) {
  EditorCall c;
  c.own_bank = Value(company_pays);
  c.lines.payer_name = {"Firma Testowa Sp. z o.o.", "", "", "", "ul. Prosta 1", "00-001 Warszawa"};
  c.lines.payer_bank = {"Bank Firmy", "", "11 1140 2004 0000 3002 0135", "5387"};
  c.lines.recipient_name = {"Dostawca SA", "", "", "", "ul. Krzywa 2", "30-001 Kraków"};
  c.lines.recipient_bank = {"Bank Dostawcy", "", "22 1020 1026 0000 1234 5678", "9012"};
  c.lines.title = {"Faktura FV/1/2026"};
  c.lines.amount = 123.45;
  c.lines.date = Value(xb::make_date(2026, 12, 16));
  c.picture = "999,999,999.99";
  c.ask = true;
  c.split_allowed = split_allowed;
  Value rec = Value::array_of_size(26);
  rec.items()[11] = Value("REF-1");
  rec.items()[18] = Value("KOD19");
  rec.items()[19] = Value(0.0);
  rec.items()[25] = Value("DANE26");
  c.record = rec;
  return c;
}

TEST_F(EditorTest, Smoke) {
  EditorCall c = call_of(true, true);
  keys({kCapture, K_ENTER, kCapture, K_ENTER, kCapture, K_ESC});
  biz::transfer::PPMODIFY(c);
  for (const std::string& s : screens_) std::cout << s << "-----\n";
}

}  // namespace
}  // namespace editor_test
