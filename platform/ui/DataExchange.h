#pragma once
// Dialog data exchange: DoDataExchange moves values between a dialog's
// members and its controls (to the controls when the dialog opens, back on
// OK). A value the control cannot give (a number that is not one) shows
// the framework's message, puts the focus on the control and fails the
// exchange, so the dialog stays open.
#include <cstdint>

#include "platform/core/Text.h"

namespace ui {

class Dialog;
class Window;

class DataExchange {
 public:
  DataExchange(Dialog* dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}
  bool Saving() const { return save_; }
  Dialog* GetDialog() const { return dialog_; }
  // The control of id; remembered for the message of a failed check.
  Window* PrepareControl(uint32_t id);
  // Shows the message (a framework text id with %1, %2 filled), focuses the
  // last prepared control and ends the exchange.
  [[noreturn]] void Fail(uint32_t textId, platform::WStringView arg1 = {}, platform::WStringView arg2 = {});
  [[noreturn]] void Fail();

 private:
  Dialog* dialog_;
  bool save_;
  Window* last_ = nullptr;
};

void DDX_Text(DataExchange& dx, uint32_t id, platform::WString& value);
void DDX_Text(DataExchange& dx, uint32_t id, int& value);
void DDX_Text(DataExchange& dx, uint32_t id, unsigned& value);
void DDX_Check(DataExchange& dx, uint32_t id, int& value);
// The radio group that starts at the button id: value is the index of the
// checked button, -1 for none.
void DDX_Radio(DataExchange& dx, uint32_t firstId, int& value);
void DDX_CBIndex(DataExchange& dx, uint32_t id, int& index);
void DDX_CBString(DataExchange& dx, uint32_t id, platform::WString& value);
void DDV_MaxChars(DataExchange& dx, const platform::WString& value, int maxChars);
void DDV_MinMaxInt(DataExchange& dx, int value, int minValue, int maxValue);

}  // namespace ui
