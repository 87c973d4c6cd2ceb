#include "platform/ui/DataExchange.h"

#include <limits>
#include <type_traits>

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"

namespace ui {
namespace {

platform::WString FillArguments(platform::WString text, platform::WStringView a1, platform::WStringView a2) {
  for (auto [mark, arg] : {std::pair{u"%1", a1}, std::pair{u"%2", a2}}) {
    size_t at = text.find(mark);
    if (at != platform::WString::npos) text.replace(at, 2, arg);
  }
  return text;
}

// Decimal number with optional blanks around and a sign (unsigned: none).
bool ParseNumber(const platform::WString& t, bool isSigned, int64_t& out) {
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    if (!isSigned && t[i] == u'-') return false;
    negative = t[i++] == u'-';
  }
  int64_t v = 0;
  size_t digits = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    v = v * 10 + (t[i++] - u'0');
    if (v > int64_t{0xFFFFFFFF}) return false;
    ++digits;
  }
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  if (!digits || i != t.size()) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace

Window* DataExchange::PrepareControl(uint32_t id) {
  last_ = dialog_->GetDlgItem(id);
  return last_;
}

void DataExchange::Fail(uint32_t textId, platform::WStringView a1, platform::WStringView a2) {
  AppMessageBox(FillArguments(Resources::String(textId), a1, a2), MB_OK | MB_ICONEXCLAMATION, textId);
  Fail();
}

void DataExchange::Fail() {
  if (last_ && last_->IsAlive()) dialog_->GotoDlgCtrl(last_);
  throw this;
}

void DDX_Text(DataExchange& dx, uint32_t id, platform::WString& value) {
  Window* w = dx.PrepareControl(id);
  if (!w) return;
  if (dx.Saving()) value = w->GetWindowText();
  else w->SetWindowText(value);
}

namespace {

template <class T>
void ExchangeNumber(DataExchange& dx, uint32_t id, T& value, uint32_t failText) {
  Window* w = dx.PrepareControl(id);
  if (!w) return;
  constexpr bool isSigned = std::is_signed_v<T>;
  if (!dx.Saving()) {
    w->SetWindowText(isSigned ? platform::FormatText(u"%d", static_cast<int>(value))
                              : platform::FormatText(u"%u", static_cast<unsigned>(value)));
    return;
  }
  int64_t v = 0;
  if (!ParseNumber(w->GetWindowText(), isSigned, v) || v < std::numeric_limits<T>::min() ||
      v > std::numeric_limits<T>::max())
    dx.Fail(failText);
  value = static_cast<T>(v);
}

}  // namespace

void DDX_Text(DataExchange& dx, uint32_t id, int& value) { ExchangeNumber(dx, id, value, AFX_IDP_PARSE_INT); }

void DDX_Text(DataExchange& dx, uint32_t id, unsigned& value) { ExchangeNumber(dx, id, value, AFX_IDP_PARSE_UINT); }

void DDX_Check(DataExchange& dx, uint32_t id, int& value) {
  auto* b = dynamic_cast<Button*>(dx.PrepareControl(id));
  if (!b) return;
  if (dx.Saving()) value = b->GetCheck();
  else b->SetCheck(value);
}

void DDX_Radio(DataExchange& dx, uint32_t firstId, int& value) {
  Window* first = dx.PrepareControl(firstId);
  if (!first || !first->GetParent()) return;
  std::vector<Window*> kids = first->GetParent()->GetChildren();
  auto it = std::find(kids.begin(), kids.end(), first);
  if (dx.Saving()) value = -1;
  int index = 0;
  for (; it != kids.end(); ++it) {
    if (it != kids.begin() && *it != first && ((*it)->GetStyle() & WS_GROUP)) break;
    auto* b = dynamic_cast<Button*>(*it);
    if (!b) continue;
    uint32_t type = b->GetButtonStyle();
    if (type != BS_RADIOBUTTON && type != BS_AUTORADIOBUTTON) continue;
    if (dx.Saving()) {
      if (b->GetCheck() == BST_CHECKED) value = index;
    } else {
      b->SetCheck(index == value ? BST_CHECKED : BST_UNCHECKED);
    }
    ++index;
  }
}

void DDX_CBIndex(DataExchange& dx, uint32_t id, int& index) {
  auto* c = dynamic_cast<ComboBox*>(dx.PrepareControl(id));
  if (!c) return;
  if (dx.Saving()) index = c->GetCurSel();
  else c->SetCurSel(index);
}

void DDX_CBString(DataExchange& dx, uint32_t id, platform::WString& value) {
  auto* c = dynamic_cast<ComboBox*>(dx.PrepareControl(id));
  if (!c) return;
  if (dx.Saving()) {
    value = c->GetWindowText();
  } else if (c->GetEditControl()) {
    c->SetWindowText(value);
  } else {
    c->SelectString(-1, value);
  }
}

void DDV_MaxChars(DataExchange& dx, const platform::WString& value, int maxChars) {
  if (dx.Saving() && static_cast<int>(value.size()) > maxChars)
    dx.Fail(AFX_IDP_PARSE_STRING_SIZE, platform::FormatText(u"%d", maxChars));
}

void DDV_MinMaxInt(DataExchange& dx, int value, int minValue, int maxValue) {
  if (dx.Saving() && (value < minValue || value > maxValue))
    dx.Fail(AFX_IDP_PARSE_INT_RANGE, platform::FormatText(u"%d", minValue), platform::FormatText(u"%d", maxValue));
}

}  // namespace ui
