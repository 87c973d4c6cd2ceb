#include "app/media/SendRecipients.h"

#include "app/common/CLastUsedNumbers.h"
#include "app/common/CNameNumberArray.h"
#include "platform/ui/ComboBox.h"

void TakeTypedRecipient(const ui::ComboBox& combo, const CLastUsedNumbers& lastUsed, CNameNumberArray& recipients) {
  platform::WString text = combo.GetWindowText();
  if (text.empty()) return;
  recipients.RemoveAll();
  int sel = combo.GetCurSel();
  if (sel >= 0) {
    int i = static_cast<int>(combo.GetItemData(sel));
    if (i >= 0 && i < lastUsed.GetCount()) {
      recipients.Add({lastUsed.GetName(i), lastUsed.GetNumber(i)});
      return;
    }
  }
  recipients.Add({platform::WString(), text});
}

platform::WString RecipientsText(const CNameNumberArray& recipients) {
  platform::WString shown;
  if (!recipients.IsEmpty()) {
    shown = recipients[0].GetDisplayText();
    if (recipients.GetSize() > 1) shown += u",...";
  }
  return shown;
}
