/*
 * Keeps one folder's messages as rows in m_rows and serves them to a virtual list control, which
 * asks for a row's text and image when it draws it. Fill gathers the rows from the store, sorts
 * them and then announces their count, so SetOwner has to come first for there to be messages. A
 * row can outlast its message: the store's removal observer sets the row's pointer to null, and
 * the code here tests it before use. m_rowOf holds row positions, so replacing or reordering the
 * rows clears it. Selection changes tell the owner what to show and mark messages as read.
 */
#include "app/sms/CSMSListCtrl.h"

#include <cstdio>
#include <cstring>
#include <numeric>

#include "app/shell/CUiHelper.h"
#include "app/common/CSmsMessage.h"
#include "app/sms/CSmsStore.h"
#include "app/sms/SmsBitmaps.h"
#include "app/sms/SmsStrings.h"
#include "platform/ui/Resources.h"

using platform::WString;

namespace {

constexpr int kContentWidth = 100, kPartyWidth = 70, kDateWidth = 55;

// The remainder keeps each number to two digits, so 9, ':' and 5 give "09:05".
WString Two(int a, char16_t sep, int b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d", a % 100, static_cast<char>(sep), b % 100);
  return platform::Utf8ToUtf16(text);
}

// The length is bounded by kSmsNumberBytes because a number that fills its field leaves no room
// for a closing zero.
WString NumberOf(const char* field) { return platform::Utf8ToUtf16(std::string(field, strnlen(field, kSmsNumberBytes))); }

// In other folders Fill leaves the text column alone, with neither party nor date.
bool HasPartyColumn(int folder) {
  return folder == SMS_FOLDER_OUTBOX || folder == SMS_FOLDER_SENT || folder == SMS_FOLDER_SENT_PHONE ||
         folder == SMS_FOLDER_INBOX;
}

// Minutes from year 2000 on, seconds left out.
int64_t MinuteStamp(const SmsTimeStamp& t) {
  // An ordering key, not a true count of minutes. Each factor is one above the largest value of
  // the field after it (month 12, day 31, hour 24, minute 60), so no field runs into the next. 31
  // January 23:59 of year 0 gives 97537, and 1 February 00:00 gives 99125: later is larger, though
  // only a minute passed.
  return ((((static_cast<int64_t>(t.year) * 13 + t.month) * 32 + t.day) * 25 + t.hour) * 61) + t.minute;
}

}  // namespace

CSMSListCtrl::CSMSListCtrl() {
  AddSmsStrings();
  RegisterSmsBitmaps();
  MapReflectNotify(ui::LVN_ITEMCHANGED, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnItemChanged(*reinterpret_cast<ui::NMLISTVIEW*>(hdr));
  });
  MapReflectNotify(ui::LVN_COLUMNCLICK, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnColumnClick(reinterpret_cast<ui::NMLISTVIEW*>(hdr)->iSubItem);
  });
  MapReflectNotify(ui::LVN_ITEMACTIVATE, [this](ui::NMHDR*, ui::LRESULT*) {
    if (m_pOwner) m_pOwner->OnActivateRow();
  });
  MapReflectNotify(ui::LVN_GETDISPINFO, [this](ui::NMHDR* hdr, ui::LRESULT*) {
    OnGetDispInfo(reinterpret_cast<ui::NMLVDISPINFO*>(hdr)->item);
  });
  // When the control is emptied, the rows must go with it, or row numbers and messages would no
  // longer match.
  MapReflectNotify(ui::LVN_DELETEALLITEMS, [this](ui::NMHDR*, ui::LRESULT*) {
    m_rows.clear();
    m_rowOf.clear();
  });
}

void CSMSListCtrl::SetOwner(ISmsListOwner* owner, CSmsStore* store) {
  m_pOwner = owner;
  // The old store's callback holds this list, so it is taken off before the list turns to another
  // store. The rows stay as they are until the next Fill.
  if (m_pStore && m_pStore != store) m_pStore->SetRemovalObserver(nullptr);
  m_pStore = store;
  if (m_pStore) m_pStore->SetRemovalObserver([this](const CSmsMessage* m) { OnMessageRemoved(m); });
}

void CSMSListCtrl::OnMessageRemoved(const CSmsMessage* message) {
  // Null stands for all messages at once. The rows themselves stay, so the control's item count
  // still fits m_rows.
  if (!message) {
    for (Row& row : m_rows) row.message = nullptr;
    return;
  }
  // One walk over the rows builds the index, and the removals after it are single look-ups instead
  // of a search each.
  if (m_rowOf.empty())
    for (size_t i = 0; i < m_rows.size(); ++i) m_rowOf.emplace(m_rows[i].message, i);
  if (auto it = m_rowOf.find(message); it != m_rowOf.end()) {
    m_rows[it->second].message = nullptr;
    m_rowOf.erase(it);
  }
}

void CSMSListCtrl::Initialize() {
  SetExtendedStyle(GetExtendedStyle() | ui::LVS_EX_FULLROWSELECT);
  InsertColumn(0, LoadText(kTextContent), ui::LVCFMT_LEFT, kContentWidth);
  InsertColumn(1, LoadText(kTextSender), ui::LVCFMT_LEFT, kPartyWidth);
  InsertColumn(2, LoadText(kTextDate), ui::LVCFMT_LEFT, kDateWidth);
  // Image 0 of this strip marks a new message and 1 a read one; in the header strip 0 is ascending
  // and 1 descending. A strip that does not load costs only its images.
  if (auto strip = ui::Resources::LoadBitmap(kRowImagesBitmap)) {
    m_rowImages.Create(*strip, 14, gdi::Rgb(255, 255, 255));
    SetImageList(m_rowImages, ui::LVSIL_SMALL);
  }
  if (auto strip = ui::Resources::LoadBitmap(kHeaderImagesBitmap)) {
    m_headerImages.Create(*strip, 14, gdi::Rgb(255, 255, 255));
    SetHeaderImageList(m_headerImages);
  }
}

// The undecodable prefix wins where both would apply. In a list row the prefix uses up part of the
// preview's few characters.
WString CSMSListCtrl::ShownText(CSmsMessage& message) {
  if (message.m_record.decodedFlags & SMSF_UNDECODABLE) return LoadText(kTextUndecodable) + message.GetText();
  if (CSmsStore::IsIncomplete(message)) return LoadText(kTextIncomplete) + message.GetText();
  return message.GetText();
}

// "Good morning all" gives "Good morni...", "Hi" followed by a line break gives "Hi...", and
// "Hello" stays as it is.
WString CSMSListCtrl::Preview(const char16_t* text) {
  WString out;
  bool cut = false;
  if (!text) return out;
  for (int examined = 0; examined < kPreviewChars && text[examined]; ++examined) {
    char16_t c = text[examined];
    if (c == u'\r' || c == u'\n' || c == u'\f') {
      cut = true;
      break;
    }
    if (c == 1) continue;  // a blink marker
    out.push_back(c == u'\t' ? u' ' : c);
  }
  // The size tells that the limit was reached, not that text remains, so a text of exactly ten
  // characters gets the dots too.
  if (cut || out.size() == static_cast<size_t>(kPreviewChars)) out += u"...";
  return out;
}

WString CSMSListCtrl::DateText(const SmsTimeStamp& t, const platform::LocalTime& now) {
  // The message's year counts from 2000 and the clock's is the full one, so 7 matches 2007.
  bool today = t.year + 2000 == now.year && t.month == now.month && t.day == now.day;
  return today ? Two(t.hour, u':', t.minute) : Two(t.month, u'/', t.day);
}

WString CSMSListCtrl::ShownNumber(const CSmsMessage& message, int folder) {
  const SmsRecord& r = message.m_record;
  return NumberOf(folder == SMS_FOLDER_OUTBOX || folder == SMS_FOLDER_SENT ? r.destination : r.otherParty);
}

WString CSMSListCtrl::SortNumber(const CSmsMessage& message, int folder) {
  const SmsRecord& r = message.m_record;
  bool outgoing = folder == SMS_FOLDER_OUTBOX || folder == SMS_FOLDER_SENT || folder == SMS_FOLDER_SENT_PHONE;
  return NumberOf(outgoing && r.destination[0] ? r.destination : r.otherParty);
}

int CSMSListCtrl::Compare(CSmsMessage& a, CSmsMessage& b, int column, int folder) {
  switch (column) {
    case 0:
      return platform::CompareNoCase(a.GetText(), b.GetText());
    case 1:
      // Numbers are compared as text, so "10" comes before "9". Names play no part, which spares a
      // look-up for every row that is not drawn.
      return SortNumber(a, folder).compare(SortNumber(b, folder));
    default: {
      // The 64-bit difference is reduced to its sign, as it might not fit the int returned.
      int64_t d = MinuteStamp(a.m_record.timeStamp) - MinuteStamp(b.m_record.timeStamp);
      return d < 0 ? -1 : d > 0 ? 1 : 0;
    }
  }
}

void CSMSListCtrl::Fill(int folder) {
  m_nFolder = folder;
  SetRedraw(false);
  // The page may have set the flag itself, so its value is put back afterwards rather than
  // cleared.
  int deleting = m_bDeleting;
  m_bDeleting = 1;  // the rows going are no moves of the user
  DeleteAllItems();
  m_rows.clear();
  m_rowOf.clear();
  m_bDeleting = deleting;
  while (GetColumnCount() > 1) DeleteColumn(GetColumnCount() - 1);
  if (GetColumnCount() == 0) InsertColumn(0, LoadText(kTextContent), ui::LVCFMT_LEFT, kContentWidth);
  m_bParty = HasPartyColumn(folder);
  if (m_bParty) {
    bool outgoing = folder != SMS_FOLDER_INBOX;
    InsertColumn(1, LoadText(outgoing ? kTextRecipients : kTextSender), ui::LVCFMT_LEFT, kPartyWidth);
    InsertColumn(2, LoadText(kTextDate), ui::LVCFMT_LEFT, kDateWidth);
  }
  if (m_pOwner && m_bParty) m_pOwner->PrepareNames();
  // One moment serves the whole fill, so rows drawn later still agree with the others on which day
  // is today.
  m_filledAt = platform::Clock::Now();
  if (m_pStore) {
    // At most every message: grown by doubling, the rows would be copied
    // and their pages faulted twice over.
    m_rows.reserve(m_pStore->Count());
    m_pStore->BeginFolder(folder);
    // The one pass over the messages: the sort and the first new row read
    // the rows, which lie together, not the messages, which do not.
    while (CSmsMessage* m = m_pStore->NextInFolder()) {
      Row& row = m_rows.emplace_back();
      row.message = m;
      row.stamp = m->m_record.timeStamp;
      row.wasNew = m->IsNew();
    }
  }
  // Sorted before the list learns its count: one reset of the view, not a
  // second to reorder rows that have no states yet.
  SortRows();
  SetItemCount(static_cast<int>(m_rows.size()));
  SetRedraw(true);
  int count = GetItemCount();
  if (count == 0) return;
  // With no new message the top row of the sorted list is selected.
  int first = 0;
  for (int row = 0; row < count; ++row) {
    if (m_rows[static_cast<size_t>(row)].wasNew) {
      first = row;
      break;
    }
  }
  EnsureVisible(first);
  SetItemState(first, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
  SetSelectionMark(first);
  // Told directly as well, because OnItemChanged stays silent while the page holds m_bDeleting.
  if (m_pOwner) m_pOwner->ShowMessage(MessageAt(first));
}

void CSMSListCtrl::Draw(Row& row) {
  // Made before the message is tested, so a row whose message is gone counts as drawn and stays
  // blank without another attempt at each request.
  auto& texts = *(row.texts = std::make_unique<std::array<WString, 3>>());
  if (!row.message) return;
  CSmsMessage& m = *row.message;
  row.image = m.IsNew() ? 0 : 1;
  texts[0] = Preview(ShownText(m).c_str());
  if (!m_bParty) return;
  WString number = ShownNumber(m, m_nFolder), name;
  // An empty name counts as none, and the number is shown instead.
  if (!m_pOwner || !m_pOwner->FindName(number.c_str(), name) || name.empty()) name = number;
  texts[1] = std::move(name);
  texts[2] = DateText(row.stamp, m_filledAt);
}

void CSMSListCtrl::OnGetDispInfo(ui::LVITEM& item) {
  // The row is tested against m_rows itself, which may already be empty while the control still
  // asks.
  if (item.iItem < 0 || static_cast<size_t>(item.iItem) >= m_rows.size()) return;
  Row& row = m_rows[static_cast<size_t>(item.iItem)];
  if (!row.texts) Draw(row);
  if (item.mask & ui::LVIF_IMAGE) item.iImage = item.iSubItem == 0 ? row.image : -1;
  if ((item.mask & ui::LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    WString none;
    const WString& text = item.iSubItem >= 0 && item.iSubItem < 3 ? (*row.texts)[item.iSubItem] : none;
    platform::CopyText(item.pszText, static_cast<size_t>(item.cchTextMax), text);
  }
}

// The control is given the old place of each row, so that its item states can follow the rows.
void CSMSListCtrl::Resort() { ReorderItems(SortRows()); }

std::vector<int> CSMSListCtrl::SortRows() {
  int column = m_nSortColumn >= 0 ? m_nSortColumn : 2;
  bool ascending = m_nSortColumn >= 0 ? m_bAscending != 0 : false;
  std::vector<int> order(m_rows.size());
  std::iota(order.begin(), order.end(), 0);
  // Dates are taken once, from the rows (the dates they show): read at
  // every comparison, thousands of messages are read again and again from
  // all over memory.
  const bool byDate = column != 0 && column != 1;
  std::vector<int64_t> minutes;
  if (byDate) {
    minutes.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) minutes[i] = MinuteStamp(m_rows[i].stamp);
  }
  // Stable, so equal rows keep their earlier order: sorted by date and then by number, the
  // messages of one number stay in date order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    CSmsMessage* x = m_rows[static_cast<size_t>(a)].message;
    CSmsMessage* y = m_rows[static_cast<size_t>(b)].message;
    // Tested before the direction is applied, so it holds for descending too. Two such rows count
    // as equal, as the sort demands.
    if (!x || !y) return x && !y;  // rows whose message went, last
    int c = 0;
    if (!byDate) {
      c = Compare(*x, *y, column, m_nFolder);
    } else {
      int64_t d = minutes[static_cast<size_t>(a)] - minutes[static_cast<size_t>(b)];
      c = d < 0 ? -1 : d > 0 ? 1 : 0;
    }
    // Descending turns the sign of c and not the answer: with the answer turned, two equal rows
    // would each come before the other, which std::stable_sort does not allow.
    return (ascending ? c : -c) < 0;
  });
  // Row i takes the row that was at order[i], moved round each cycle in
  // place: a second set of rows would be as many fresh pages again.
  std::vector<bool> placed(m_rows.size());
  for (size_t start = 0; start < m_rows.size(); ++start) {
    if (placed[start]) continue;
    // With order {2, 0, 1}, row 0 is held, row 2 moves to place 0, row 1 to place 2, and the held
    // row ends the cycle at place 1.
    Row held = std::move(m_rows[start]);
    for (size_t at = start;;) {
      size_t from = static_cast<size_t>(order[at]);
      placed[at] = true;
      if (from == start) {
        m_rows[at] = std::move(held);
        break;
      }
      m_rows[at] = std::move(m_rows[from]);
      at = from;
    }
  }
  // The positions in the index no longer hold; the next removal builds it anew.
  m_rowOf.clear();
  return order;
}

void CSMSListCtrl::OnColumnClick(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  if (m_bSortedOnce && column == m_nSortColumn) {
    m_bAscending = !m_bAscending;
  } else {
    // The earlier sort column may be missing now: column 2 can be left from a folder with three
    // columns while this one has a single column.
    if (m_nSortColumn >= 0 && m_nSortColumn < GetColumnCount()) SetHeaderImage(m_nSortColumn, -1);
    m_nSortColumn = column;
    m_bAscending = 1;
  }
  m_bSortedOnce = 1;
  SetHeaderImage(column, m_bAscending ? 0 : 1);
  Resort();
}

// Both limits are needed, as Fill has rows in m_rows before the control knows their count. The
// result is also null for a row whose message was freed.
CSmsMessage* CSMSListCtrl::MessageAt(int row) const {
  return row >= 0 && static_cast<size_t>(row) < m_rows.size() && row < GetItemCount()
             ? m_rows[static_cast<size_t>(row)].message
             : nullptr;
}

// Goes from the top row down. Rows without a message are left out, so the result can be shorter
// than the selection.
std::vector<CSmsMessage*> CSMSListCtrl::SelectedMessages() const {
  std::vector<CSmsMessage*> out;
  for (int row = GetNextItem(-1, ui::LVNI_SELECTED); row >= 0; row = GetNextItem(row, ui::LVNI_SELECTED))
    if (CSmsMessage* m = MessageAt(row)) out.push_back(m);
  return out;
}

void CSMSListCtrl::OnItemChanged(const ui::NMLISTVIEW& change) {
  // A virtual list reports a change to all its items at once with item -1, which names no row.
  if (m_bDeleting || change.iItem < 0 || !(change.uChanged & ui::LVIF_STATE)) return;
  bool was = change.uOldState & ui::LVIS_SELECTED, is = change.uNewState & ui::LVIS_SELECTED;
  CSmsMessage* m = MessageAt(change.iItem);
  if (!m) return;
  if (is && !was) {
    // While a range is being selected, only the row at the selection mark, or a lone selected one,
    // is shown, not each row on the way.
    if (m_pOwner && (change.iItem == GetSelectionMark() || GetSelectedCount() == 1)) m_pOwner->ShowMessage(m);
  } else if (was && !is && m->IsNew()) {
    m->ClearNew();
    // A drawn row keeps its image, so the read mark has to be set here before the repaint.
    m_rows[static_cast<size_t>(change.iItem)].image = 1;
    Update(change.iItem);
    if (m_pStore) m_pStore->MarkDirty();
  }
}
