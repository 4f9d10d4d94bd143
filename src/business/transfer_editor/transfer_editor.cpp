/*
 * Runs the transfer dialog behind PPMODIFY. PPMODIFY prepares a Start from the caller's record,
 * picks a transfer kind and builds a Dialog, which copies the caller's lines and split data into
 * Values bound to its fields. Only when the user agrees to edit and then confirms are the edited
 * values copied back through apply; the record is rebuilt in every case. Dialog::run rebuilds its
 * whole field list on each pass, shows it through MYALERT, and repeats while a required
 * split-payment field is empty. Pick lists on the name and bank fields rewrite the bound lines
 * directly and then redraw every field.
 */
#include "business/transfer_editor/transfer_editor.h"

#include <deque>
#include <functional>
#include <memory>

#include "business/account/account_text.h"
#include "business/bank/messages.h"
#include "business/settlement/settlement.h"
#include "business/transfer_editor/own_accounts.h"
#include "business/words/amount_words.h"
#include "console/console.h"
#include "console/widgets/get_field.h"
#include "tables/areas.h"
#include "ui/alert.h"
#include "ui/dialog_controls.h"
#include "ui/dropdown.h"
#include "ui/get_ext.h"
#include "ui/read_modal.h"
#include "xbase/cp852.h"
#include "xbase/strfun.h"

namespace biz::transfer {
namespace {

using ui::BGetPtr;
using xb::Value;

// Columns where the payer's and the recipient's inputs start; prompts are placed to their left.
constexpr int kLeft = 7;    // the payer's fields
constexpr int kRight = 38;  // the recipient's fields
constexpr int kLineWidth = 30;

xb::BlockPtr block(std::function<bool()> f) {
  return xb::make_block([f = std::move(f)](xb::Args) { return Value(f()); });
}

// Puts half the slack in front and then right-pads: "Na dobro rachunku" (17 characters) in 30 gets
// 6 blanks in front and 7 behind.
std::string centred(const std::string& s, size_t width) {
  const size_t left = s.size() < width ? (width - s.size()) / 2 : 0;
  return xb::padr(std::string(left, ' ') + s, long(width));
}

bool is_blank(const Value& v) { return !ISNECHAR(v); }

// Needed after a pick block changes bound Values directly, or the fields would keep showing their
// old text; does nothing without an active console.
void show_fields_again() {
  if (!con::has_active_console()) return;
  for (const con::GetPtr& g : ui::read_fields()) g->display(con::active_console());
}

// One column's lines as the dialog edits them.
struct Side {
  // The fields bind to these elements by reference, and a deque keeps element references valid
  // when lines are appended at its ends.
  std::deque<Value> name, bank;  // 6 and 4 lines of 30 characters
};

// Always gives 6 name lines and 4 bank lines of 30 characters: missing caller lines come in blank
// and extra ones are dropped. Because it appends, each Side is loaded only once.
void load(Side& side, const std::vector<std::string>& name, const std::vector<std::string>& bank) {
  for (size_t i = 0; i < 6; ++i) side.name.emplace_back(xb::padr(i < name.size() ? name[i] : "", kLineWidth));
  for (size_t i = 0; i < 4; ++i) side.bank.emplace_back(xb::padr(i < bank.size() ? bank[i] : "", kLineWidth));
}

std::vector<std::string> texts(const std::deque<Value>& v) {
  std::vector<std::string> out;
  for (const Value& x : v) out.push_back(x.str_or());
  return out;
}

// Lines `first` .. `first + n - 1` of `side` filled from `text` wrapped at 30.
void fill(std::deque<Value>& lines, size_t first, size_t n, const std::string& text) {
  // Each of the n target lines is overwritten with a piece of the wrapped text, including lines
  // the text does not reach.
  const std::vector<std::string> wrapped = bank::LONG2SHORT(text, kLineWidth, n);
  for (size_t i = 0; i < n; ++i) lines[first + i] = Value(wrapped[i]);
}

// The customer of the current settlement document, when that table is open.
std::string document_customer() {
  // Catalogue 65 holds the settlement documents; an absent or closed table, the end of the table
  // or an unreadable KLIENT gives an empty customer.
  dbf::WorkArea* a = tables::work_areas().area(65);
  Value v;
  if (a == nullptr || !a->in_use() || a->eof() || !a->get("KLIENT", v).is_ok()) return {};
  return v.str_or();
}

class Dialog {
 public:
  Dialog(EditorCall& call, Start& st, Kind kind) : call_(call), st_(st), kind_(kind) {
    load(payer_, call.lines.payer_name, call.lines.payer_bank);
    load(recipient_, call.lines.recipient_name, call.lines.recipient_bank);
    for (size_t i = 0; i < 8; ++i) title_.push_back(i < call.lines.title.size() ? call.lines.title[i] : "");
    amount_ = Value(call.lines.amount);
    // A non-date start becomes an empty date and a non-numeric VAT becomes 0, so the fields always
    // get values of their own type.
    date_ = call.lines.date.is_date() ? call.lines.date : Value(xb::Date{});
    invoice_ = Value(st.split.invoice);
    vat_ = st.split.vat.is_num() ? st.split.vat : Value(0.0);
    nip_ = Value(st.split.nip);
    tax_id_ = Value(st.split.tax_id);
    period_ = Value(st.split.period);
    form_ = Value(st.split.form);
    message_ = Value(st.split.message);
    // The same state object is given to the check boxes and the field blocks, so ticking the box
    // changes what those blocks see; a tax transfer starts ticked.
    box_ = std::make_shared<Value>(Value(kind == kTaxTransfer || st.split.flag.bool_or(false)));
    // An invoice number present at the start makes the invoice field read-only (its when-block in
    // split_fields).
    invoice_given_ = ISNECHAR(invoice_);
    // The foreign-amount field is offered only when split payment is not allowed and a numeric
    // foreign amount came in, so it and the split fields never show together.
    currency_offered_ = !call.split_allowed && st.foreign_amount.is_num();
    foreign_ = st.foreign_amount;
  }

  bool run();
  // The edited values into the caller's lines and the split data.
  void apply(Lines& l, SplitData& s) const;
  bool currency_offered() const { return currency_offered_; }

 private:
  // A logical own_bank tells which column is the company's: true means the payer, false the
  // recipient. Any other type means neither, and no pick lists are attached.
  bool company_pays() const { return call_.own_bank.is_bool() && call_.own_bank.bool_or(false); }
  bool company_receives() const { return call_.own_bank.is_bool() && !call_.own_bank.bool_or(false); }
  BGetPtr entry(Value& place, int row, int col, const std::string& prompt, const std::string& picture,
                const char* help, xb::BlockPtr valid = {}, xb::BlockPtr when = {});
  void side_fields(std::vector<BGetPtr>& f, Side& side, bool left, bool company);
  void split_fields(std::vector<BGetPtr>& f, int row);
  // The first rule the fields break ("" when none).
  std::string broken_rule() const;
  xb::BlockPtr not_empty() const;

  EditorCall& call_;
  Start& st_;
  Kind kind_;
  Side payer_, recipient_;
  std::vector<std::string> title_;
  Value amount_, date_, invoice_, vat_, nip_, tax_id_, period_, form_, message_, foreign_;
  ui::DialogState box_;
  bool invoice_given_ = false;
  bool currency_offered_ = false;
  std::string customer_;  // the customer chosen from the list
  std::vector<BGetPtr> words_;  // the two lines of the amount in words
};

BGetPtr Dialog::entry(Value& place, int row, int col, const std::string& prompt, const std::string& picture,
                      const char* help, xb::BlockPtr valid, xb::BlockPtr when) {
  ui::AlertGetSpec s;
  s.binding = con::ref_binding(place);
  s.name = help;
  s.help = help;
  s.picture = picture;
  s.prompt = prompt;
  s.row = row;
  // The prompt sits left of `col` so the input starts at `col`: "Data: " at column 6 puts the
  // prompt at 0.
  s.col = col - int(prompt.size());
  s.valid = std::move(valid);
  s.when = std::move(when);
  return ui::ALERTGET(s);
}

xb::BlockPtr Dialog::not_empty() const {
  const ui::DialogState box = box_;
  const Kind kind = kind_;
  // The field's own value, as typed: its variable is assigned after the check.
  return xb::make_block([box, kind](xb::Args a) {
    // The block receives the field as its first argument. Without a field, or while split payment
    // is off for a non-tax transfer, nothing is required.
    auto g = a.empty() || !a[0].is_object() ? nullptr : std::dynamic_pointer_cast<con::GetField>(a[0].object());
    if (!g || (kind != kTaxTransfer && !box->bool_or(false))) return Value(true);
    return Value(ui::NKONTRW(*g));
  });
}

void Dialog::side_fields(std::vector<BGetPtr>& f, Side& side, bool left, bool company) {
  const int col = left ? kLeft : kRight;
  const char* help = company ? "PPNASZBANK" : "PPMODIFY";
  auto prompt = [&](const char* text) {
    // Only the left column carries prompts; the recipient's fields have none and sit beside the
    // payer's.
    if (!left) return std::string();
    std::string p = xb::pl(text);
    // The company's column is marked by turning the prompt's last character into '>': "Nazwa: "
    // becomes "Nazwa:>", and blank prompts stay blank.
    if (company && !xb::alltrim(p).empty()) p.back() = '>';
    return p;
  };
  const int name_rows = call_.six ? 6 : 4;
  for (int i = 0; i < name_rows; ++i) {
    // "Adres: " appears only with six name lines; with four lines, rows 0-3 get "Nazwa: " and
    // blanks.
    const char* label = i == 0 ? "Nazwa: " : i == 4 ? "Adres: " : "       ";
    BGetPtr g = entry(side.name[size_t(i)], 1 + i, col, prompt(label), "@S30", help);
    if (i == 0 && call_.choose && !company && call_.own_bank.is_bool()) {
      ui::ext_slot(*g, ui::kValueBlock, Value(xb::make_block([this, &side](xb::Args) {
                     if (std::optional<Customer> c = choose_customer()) {
                       // Kept so that a later bank pick offers this customer's accounts instead of
                       // the current document's customer's.
                       customer_ = c->symbol;
                       fill(side.name, 0, 4, c->name);
                       const AccountSplit split = SEEKACCOUNT(c->account_text);
                       fill(side.bank, 0, 2, split.rest.empty() ? std::string() : std::string(xb::alltrim(split.rest)));
                       fill(side.bank, 2, 2, split.account);
                       show_fields_again();
                     }
                     return Value();
                   })));
    }
    f.push_back(g);
  }
  // The right column has no prompts, so the company's side gets a lone '>' just before it on the
  // first row.
  if (!left && company) f.push_back(ui::static_text(1, kRight - 1, ">"));
  const int bank_row = 1 + name_rows;
  for (int i = 0; i < 4; ++i) {
    const char* label = i == 0 ? "Bank: " : i == 2 ? "Konto: " : "       ";
    std::string p = prompt(label);
    // Bank prompts are right-aligned in 7 columns: "Bank: " becomes " Bank: ".
    if (left) p = xb::padl(p, 7);
    BGetPtr g = entry(side.bank[size_t(i)], bank_row + i, col, p, "@S30", help);
    // Only the first two bank lines open a pick list.
    if (i < 2 && call_.choose && call_.own_bank.is_bool()) {
      if (company) {
        ui::ext_slot(*g, ui::kValueBlock, Value(xb::make_block([&side](xb::Args) {
                       if (std::optional<OwnAccount> o = choose_own_account()) {
                         fill(side.bank, 0, 2, o->bank_name);
                         fill(side.bank, 2, 2, o->account);
                         show_fields_again();
                       }
                       return Value();
                     })));
      } else {
        ui::ext_slot(*g, ui::kValueBlock, Value(xb::make_block([this, &side](xb::Args) {
                       // A customer chosen in this dialog takes precedence over the current
                       // document's customer.
                       const std::string who = customer_.empty() ? document_customer() : customer_;
                       const std::string chosen = DISPNRRACH(who);
                       // An account longer than a line goes on into the second
                       // account line rather than lose its last digits.
                       if (!chosen.empty()) fill(side.bank, 2, 2, chosen);
                       show_fields_again();
                       return Value();
                     })));
      }
    }
    f.push_back(g);
  }
}

void Dialog::split_fields(std::vector<BGetPtr>& f, int row) {
  const ui::DialogState box = box_;
  // The box is read at each call, so the VAT, NIP and message fields become editable as soon as
  // the box is ticked.
  auto on = block([box] { return box->bool_or(false); });
  if (kind_ == kForDocument) {
    f.push_back(ui::check_box(row, 0, "PPMODIFY", xb::pl("Podzielona płatność: "), box_));
    const bool given = invoice_given_;
    f.push_back(entry(invoice_, row, 38, "Nr faktury:", "@S28", "PPMODIFY", not_empty(),
                      block([given] { return !given; })));
    f.push_back(entry(vat_, row + 1, 11, "Kwota VAT: ", "9999999999.99", "PPMODIFY", not_empty(), on));
    f.push_back(entry(nip_, row + 1, 43, "NIP: ", "", "PPMODIFY", not_empty(), on));
  } else if (kind_ == kTaxTransfer) {
    // These have no when-block, and their not_empty check is always active because the kind is
    // tax, so all three are always required.
    f.push_back(entry(tax_id_, row, 14, "Identyfikator:", "", "PPMODIFY", not_empty()));
    f.push_back(entry(period_, row, 39, "Okres: ", "", "PPMODIFY", not_empty()));
    f.push_back(entry(form_, row + 1, 17, xb::pl("Symbol płatności:"), "", "PPMODIFY", not_empty()));
  } else if (kind_ == kAnyTransfer) {
    f.push_back(ui::check_box(row, 0, "PPMODIFY", xb::pl("Podzielona płatność: "), box_));
    f.push_back(entry(message_, row + 1, 28, xb::pl("Treść komunikatu bankowego: "), "@S40", "PPMODIFY",
                      not_empty(), on));
  }
}

std::string Dialog::broken_rule() const {
  const bool on = kind_ == kTaxTransfer || box_->bool_or(false);
  if (!call_.split_allowed || !on) return {};
  // A blank value counts as empty, but a non-zero number never does, whatever ISNECHAR says about
  // it.
  auto empty = [](const Value& v) { return is_blank(v) && !(v.is_num() && v.num() != 0); };
  // The message names the whole group, not the single empty field.
  if (kind_ == kForDocument && (empty(invoice_) || empty(vat_) || empty(nip_)))
    return "Nr faktury, Kwota VAT, NIP";
  if (kind_ == kTaxTransfer && (empty(tax_id_) || empty(period_) || empty(form_)))
    return xb::pl("Identyfikator, Okres, Symbol płatności");
  if (kind_ == kAnyTransfer && empty(message_)) return xb::pl("Treść komunikatu bankowego");
  return {};
}

bool Dialog::run() {
  for (;;) {
    std::vector<BGetPtr> f;
    f.push_back(ui::static_text(0, kLeft, centred(xb::pl("W ciężar rachunku"), kLineWidth)));
    f.push_back(ui::static_text(0, kRight, centred("Na dobro rachunku", kLineWidth)));
    side_fields(f, payer_, true, company_pays());
    side_fields(f, recipient_, false, company_receives());
    int row = 1 + (call_.six ? 6 : 4) + 4 + 1;
    f.push_back(entry(date_, row, 6, "Data: ", "", "PPMODIFY"));
    const bool choose = call_.choose;
    // This valid block copies the typed amount into amount_ and redraws the amount-in-words lines
    // at once, but only when pick lists are on.
    f.push_back(entry(amount_, row, 53, xb::pl("Kwota złotych: "), call_.picture, "PPMODIFY",
                      xb::make_block([this, choose](xb::Args a) {
                        auto g = a.empty() || !a[0].is_object()
                                     ? nullptr
                                     : std::dynamic_pointer_cast<con::GetField>(a[0].object());
                        if (!choose || !g || !con::has_active_console()) return Value(true);
                        amount_ = g->value();
                        for (const BGetPtr& w : words_) w->display(con::active_console());
                        return Value(true);
                      })));
    ++row;
    if (call_.words) {
      // Cleared on each pass, because the field list is rebuilt and the previous pass's buttons
      // must not be redrawn.
      words_.clear();
      for (size_t n = 0; n < 2; ++n) {
        ui::ButtonSpec w;
        w.kind = ui::kStaticText;
        w.row = row + int(n);
        w.col = 0;
        w.label = Value(xb::make_block([this, n](xb::Args) {
          // Each label is a block, so the words follow amount_: SLOWNIE's text is wrapped into two
          // lines of 50 and this label shows line n.
          const std::vector<std::string> lines = bank::LONG2SHORT(SLOWNIE(amount_), 50, 2);
          return Value(xb::pl("Słownie: ") + lines[n]);
        }));
        words_.push_back(ui::BUTTONNEW(w));
        f.push_back(words_.back());
      }
      row += 2;
    }
    if (currency_offered_) {
      f.push_back(entry(foreign_, row, 11, "W walucie: ", call_.picture, "PPMODIFY"));
      // The currency name sits one column past the amount input; with the default 12-character
      // picture that is column 24.
      f.push_back(ui::static_text(row, 12 + int(call_.picture.size()), st_.currency));
      ++row;
    } else if (call_.split_allowed) {
      split_fields(f, row);
      row += 2;
    }
    ++row;
    ui::ButtonSpec t;
    t.label = Value(xb::pl("Treść przelewu"));
    t.row = row;
    t.col = 17;
    t.action = xb::make_block([this](xb::Args) {
      edit_title(title_);
      return Value();
    });
    f.push_back(ui::BUTTONNEW(t));
    f.push_back(ui::BUTTONOK({}, "", row, 36));
    f.push_back(ui::BUTTONCANCEL({}, "", row, 44));
    Value list = Value::array();
    for (const BGetPtr& g : f) list.items().push_back(Value(xb::ObjectPtr(g)));
    std::vector<Value> args = {Value(xb::pl("Przelew")), list};
    // Only a result of 1 (OK) counts as confirmed; Esc or Cancel leaves the dialog at once.
    const bool confirmed = ui::MYALERT(xb::Args(args.data(), args.size())).num_or(0) == 1;
    if (!confirmed) return false;
    const std::string rule = broken_rule();
    if (rule.empty()) return true;
    // The fields are bound to members, so the next pass shows the values as they were typed.
    ui::alert(xb::pl("Pole musi być wypełnione!;") + rule);
  }
}

void Dialog::apply(Lines& l, SplitData& s) const {
  l.payer_name = texts(payer_.name);
  l.payer_bank = texts(payer_.bank);
  l.recipient_name = texts(recipient_.name);
  l.recipient_bank = texts(recipient_.bank);
  l.title = title_;
  l.amount = amount_.num_or(0);
  l.date = date_;
  s.invoice = invoice_.str_or();
  s.vat = vat_;
  s.nip = nip_.str_or();
  s.tax_id = tax_id_.str_or();
  s.period = period_.str_or();
  s.form = form_.str_or();
  // The message is kept only for a free transfer; other kinds get 60 blanks.
  s.message = kind_ == kAnyTransfer ? message_.str_or() : std::string(60, ' ');
  s.flag = Value(kind_ == kTaxTransfer || box_->bool_or(false));
}

}  // namespace

Kind choose_kind(const Value& own_bank, bool split_allowed, const std::string& invoice) {
  // Without a logical own_bank, or without split permission, there is no kind and nothing is
  // asked.
  if (!own_bank.is_bool() || !split_allowed) return kNoKind;
  // An invoice number on the record settles the kind without asking.
  if (ISNECHAR(Value(invoice))) return kForDocument;
  std::vector<std::string> kinds = {"Za dokument", "Dowolny przelew"};
  // The tax transfer is offered only when the company pays.
  if (own_bank.bool_or(false)) kinds.push_back("Przelew podatkowy");
  const int k = ui::alert(xb::pl("Wybierz typ przelewu:"), kinds, 1);
  // The chosen position becomes the Kind; Esc or an out-of-range answer falls back to
  // kForDocument.
  return k >= 1 && k <= int(kinds.size()) ? Kind(k) : kForDocument;
}

bool edit_title(std::vector<std::string>& title) {
  std::deque<Value> lines;
  // Always eight lines padded to 62 characters, whatever number of lines the caller gave.
  for (size_t i = 0; i < 8; ++i) lines.emplace_back(xb::padr(i < title.size() ? title[i] : "", 62));
  std::vector<BGetPtr> f;
  for (size_t i = 0; i < 8; ++i) {
    ui::AlertGetSpec s;
    s.binding = con::ref_binding(lines[i]);
    s.name = "PPTRESC";
    s.picture = "@S54";  // 62 characters, 54 shown beside the stamp box
    s.row = int(i);
    s.col = 0;
    f.push_back(ui::ALERTGET(s));
  }
  const char* stamp[] = {"┌────────────┐", "│ miejsce na │", "│ stempel    │", "└────────────┘"};
  for (int i = 0; i < 4; ++i) f.push_back(ui::static_text(3 + i, 54, "   " + xb::pl(stamp[i])));
  // Cancel leaves `title` untouched; OK replaces it with all eight lines, so it then always holds
  // eight.
  if (!ui::run_ok_cancel_dialog(xb::pl("Treść przelewu"), std::move(f), 7, 30)) return false;
  title.clear();
  for (const Value& v : lines) title.push_back(v.str_or());
  return true;
}

bool PPMODIFY(EditorCall& call) {
  Start st = prepare(call.record);
  // The kind is asked for before the dialog, even when `ask` later keeps the dialog from showing.
  const Kind kind = choose_kind(call.own_bank, call.split_allowed, st.split.invoice);
  if (kind == kTaxTransfer) st.split.flag = Value(true);
  Dialog d(call, st, kind);
  // The dialog runs only when `ask` is set and answered "Tak"; with `ask` false nothing is edited
  // and false is returned.
  const bool shown = call.ask && ui::alert(xb::pl("Czy chcesz zmienić zawartość przelewu?"), {"Tak", "Nie"}) == 1;
  const bool confirmed = shown && d.run();
  // Only a confirmed dialog changes the caller's lines; a cancelled one (or
  // none) rebuilds the record from the lines and values as they came.
  SplitData s = st.split;
  if (confirmed) d.apply(call.lines, s);
  call.bank_message = s.message;
  call.record = rebuild(call.lines, st, s, kind, d.currency_offered());
  return confirmed;
}

}  // namespace biz::transfer
