#include "app/phonebook/PhonebookPageWords.h"

#include <utility>

#include "app/phonebook/CPhonebookDoc.h"
#include "app/phonebook/PhonebookPageStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/text/CTextStore.h"
#include "app/common/CSmsMessage.h"

using platform::WString;

namespace phonebook_page {

WString CountText(uint32_t textId, int32_t count) {
  static const std::pair<uint32_t, uint32_t> kForOne[] = {
      {kTextSyncReport, kTextSyncReportOne},         {kTextUnlistedConflicts, kTextUnlistedConflictsOne},
      {kTextRefusedEntries, kTextRefusedEntriesOne}, {kTextNotSentEntries, kTextNotSentEntriesOne},
      {kTextSkippedCards, kTextSkippedCardsOne},     {kTextPartlyReadCards, kTextPartlyReadCardsOne},
      {kTextPhoneFull, kTextPhoneFullOne},           {kTextShortenedNames, kTextShortenedNamesOne},
      {kTextSkippedFull, kTextSkippedFullOne},       {kTextLettersNotHeld, kTextLettersNotHeldOne},
      {kTextNamesNotWhole, kTextNamesNotWholeOne},
  };
  if (count == 1)
    for (const auto& [many, one] : kForOne)
      if (many == textId) return LoadText(one);
  return LoadText(textId);
}

WString LettersLeftOut(const WString& name, const WString& kept) {
  WString left;
  auto add = [&](char16_t c) {
    if (left.find(c) == WString::npos) left += c;
  };
  size_t k = 0, tail = name.size();
  for (size_t i = 0; i < name.size(); ++i) {
    if (k < kept.size() && name[i] == kept[k]) {
      if (++k == kept.size()) tail = i + 1;
    } else if (k < kept.size()) {
      add(name[i]);
    }
  }
  if (kept.empty()) tail = 0;
  if (k < kept.size()) {
    // The phone put other letters in: the ones it lacks.
    left.clear();
    for (char16_t c : name)
      if (kept.find(c) == WString::npos) add(c);
    return left;
  }
  if (!left.empty()) return left;
  for (size_t i = tail; i < name.size(); ++i) {
    const char16_t letter[2] = {name[i], 0};
    if (IsGsmDefaultText(letter)) return {};  // a cut for the length
    add(name[i]);
  }
  return left;
}

WString MoreLine(size_t count) {
  return count > kListedEntries ? platform::FormatText(u"and %d more\r\n", static_cast<int>(count - kListedEntries))
                                : WString();
}

WString WhyNotTheSame(int32_t why) {
  switch (why) {
    case SyncReport::kWentBack: return LoadText(kTextWhyWentBack);
    case SyncReport::kNewDatabase: return LoadText(kTextWhyNewDatabase);
    case SyncReport::kOtherPhone: return LoadText(kTextWhyOtherPhone);
    case SyncReport::kOtherLevel: return LoadText(kTextWhyOtherLevel);
    default: return {};
  }
}

int MessageBox(int textId, uint32_t type) { return theTextStore.MessageBox(textId, type); }

}  // namespace phonebook_page
