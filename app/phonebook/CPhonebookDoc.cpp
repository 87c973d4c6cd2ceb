#include "app/phonebook/CPhonebookDoc.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "app/phonebook/CAtPhonebookStore.h"
#include "app/phonebook/CIrmcPhonebookStore.h"
#include "app/phonebook/CLocalPhonebook.h"
#include "app/phonebook/COutlookExchange.h"
#include "app/phonebook/COutlookListItem.h"
#include "app/common/COutlookSession.h"
#include "app/common/CPoomApp.h"
#include "app/phonebook/IConflictResolver.h"
#include "app/shell/PhoneCapability.h"
#include "app/phonebook/CVCardFieldSettings.h"
#include "app/phonebook/EncFile.h"
#include "app/phonebook/IConflictResolver.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/PhoneCapability.h"
#include "app/shell/PhoneEventCallback.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "phone/CPhoneInterface.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr size_t kNumberTail = 11;

// The NumberKind a save-to kind stands for.
int32_t KindOfSaveTo(int32_t saveTo) {
  switch (saveTo) {
    case SAVE_TO_MOBILE: return NUMBER_MOBILE;
    case SAVE_TO_HOME: return NUMBER_HOME;
    case SAVE_TO_BUSINESS: return NUMBER_WORK;
    case SAVE_TO_FAX: return NUMBER_FAX;
    default: return NUMBER_GENERAL;
  }
}

WStringView Tail(WStringView number) {
  return number.size() > kNumberTail ? number.substr(number.size() - kNumberTail) : number;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

int CompareTextsNoCase(const char16_t* a, const char16_t* b) {
  return platform::CompareNoCase(a ? WStringView(a) : WStringView(), b ? WStringView(b) : WStringView());
}

}  // namespace

CPhonebookDoc::CPhonebookDoc()
    : m_pLocal(std::make_unique<CLocalPhonebook>()), m_pOutlook(std::make_unique<COutlookContactList>()) {
  VCardFieldSettings().Reset();
}

CPhonebookDoc::~CPhonebookDoc() {
  if (!m_keys.Empty()) KeepKeys(EncFileKeys());
  PublishRun(nullptr);
  // Runs before the stores they point to.
  m_pIrmcRun.reset();
  m_pMemoryRun.reset();
}

// ---------------------------------------------------------------------------
// The store

std::vector<CPhonebookItem*> CPhonebookDoc::AllItems() const {
  std::vector<CPhonebookItem*> out;
  CLocalPhonebook::Position pos;
  for (m_pLocal->First(pos); !m_pLocal->AtEndAll(pos);)
    out.push_back(static_cast<CPhonebookItem*>(m_pLocal->NextAll(pos)));
  return out;
}

int32_t CPhonebookDoc::CountUnsentChanges(int32_t media) const {
  int32_t count = 0;
  for (CPhonebookItem* item : AllItems()) {
    int32_t memory = item->m_entry.GetMemory();
    int32_t of = memory == MEMORY_PHONE ? MEDIA_PHONE : memory == MEMORY_SIM ? MEDIA_SIM
                 : memory == MEMORY_CONTACT_LIST ? MEDIA_CONTACT_LIST : 0;
    if ((of & media) && (item->GetFlag(ITEM_ADDED) || item->GetFlag(ITEM_MODIFIED) || item->GetFlag(ITEM_DELETED)))
      ++count;
  }
  return count;
}

CPhonebookItem* CPhonebookDoc::FindItem(int32_t id) const {
  LocationKey key = SplitLocationId(id);
  return m_pLocal->FindAt(key.memory, static_cast<int32_t>(key.location));
}

CPhonebookItem* CPhonebookDoc::FindItem(const CPhonebookEntry& entry) const {
  return m_pLocal->FindAt(entry.GetMemory(), entry.GetLocation());
}

void CPhonebookDoc::RemoveItem(CPhonebookItem* item) {
  if (!item) return;
  // The index must not keep a pointer to a removed item; its rows go at
  // the next read, so that deleting many entries stays linear.
  m_unindexed.insert(item);
  m_pLocal->RemoveItem(item);
}

void CPhonebookDoc::DropUnindexed() {
  if (m_unindexed.empty()) return;
  size_t kept = 0;
  for (size_t i = 0; i < m_index.size(); ++i) {
    if (m_unindexed.count(m_index[i])) continue;
    m_index[kept] = m_index[i];
    m_indexPositions[kept] = m_indexPositions[i];
    m_indexMarks[kept] = m_indexMarks[i];
    ++kept;
  }
  m_index.resize(kept);
  m_indexPositions.resize(kept);
  m_indexMarks.resize(kept);
  m_unindexed.clear();
}

void CPhonebookDoc::AppendItem(std::unique_ptr<CPhonebookItem> item) { m_pLocal->Add(item.release()); }

void CPhonebookDoc::SetMemoryRanges(int32_t phoneFirst, int32_t phoneLast, int32_t simFirst, int32_t simLast) {
  m_pLocal->SetRanges(phoneFirst, phoneLast, simFirst, simLast);
}

void CPhonebookDoc::Clear() {
  m_syncedWith.clear();
  m_syncCount.clear();
  m_unindexed.clear();
  m_index.clear();
  m_indexPositions.clear();
  m_indexMarks.clear();
  m_pLocal->DeleteAll();
}

// ---------------------------------------------------------------------------
// Phone client

void CPhonebookDoc::OnProfileChanged() {
  CPhoneClient::OnProfileChanged();
  // Other settings may name another phone.
  m_nRangesLink = -1;
  m_bRangesRead = false;
  m_toldOutsideRange.clear();
  if (const PhoneProfile* p = g_pProfile) {
    // A profile whose phone status was never read has no ranges yet: the
    // store keeps the ones it has rather than an empty range.
    if (p->PhoneMemoryLast >= p->PhoneMemoryFirst && p->SimMemoryLast >= p->SimMemoryFirst && p->SimMemoryLast > 0)
      SetMemoryRanges(p->PhoneMemoryFirst, p->PhoneMemoryLast, p->SimMemoryFirst, p->SimMemoryLast);
    g_bModel50x = p->ProfileID == 500 || p->ProfileID == 501;
    VCardFieldSettings().AdaptToModel(p->ProfileID);
  }
  auto& reg = platform::Registry::Instance();
  uint32_t order = 0;
  if (auto key = reg.OpenKey(u"SOFTWARE\\Kelto\\Kalumo");
      key && reg.GetDword(*key, u"NameOrder", &order) == platform::RegResult::Ok)
    g_nNameOrder = order ? NAME_ORDER_NAME_FIRST : NAME_ORDER_FIRST_NAME_FIRST;
}

bool CPhonebookDoc::GetNameForNumber(char16_t* name, const char16_t* number) {
  if (!name) return false;
  name[0] = 0;
  CPhonebookItem* item = FindByNumber(number);
  const char16_t* shown = item ? item->m_entry.GetDisplayName(NAME_ORDER_CURRENT) : nullptr;
  if (!shown) return false;
  size_t n = std::min(std::char_traits<char16_t>::length(shown), size_t{kNameUnits - 1});
  std::memcpy(name, shown, n * sizeof(char16_t));
  name[n] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Index and lookups

namespace {

const char16_t* SortName(CPhonebookItem* i) { return i->m_entry.GetCachedDisplayName(); }

const char16_t* SortNumber(CPhonebookItem* i) {
  const char16_t* n = i->GetShownNumber();
  return n && *n ? n : nullptr;
}

// Below zero when a goes before b in the index of this sort kind, zero for
// a tie (whose order the kind's tie rule gives), above zero otherwise: the
// test of an insertion into a chain walked from its head.
int SortCompare(int32_t kind, CPhonebookItem* a, CPhonebookItem* b) {
  auto texts = [](const char16_t* x, const char16_t* y) {
    if (!x || !y) return (x ? 1 : 0) - (y ? 1 : 0);  // absent texts first
    return CompareTextsNoCase(x, y);
  };
  auto numbers = [](int32_t x, int32_t y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (kind) {
    case SORT_LOCATION_UP: return numbers(a->m_entry.GetLocation(), b->m_entry.GetLocation());
    case SORT_LOCATION_DOWN: return numbers(b->m_entry.GetLocation(), a->m_entry.GetLocation());
    case SORT_NAME_UP: return texts(SortName(a), SortName(b));
    case SORT_NAME_DOWN: return texts(SortName(b), SortName(a));
    case SORT_NUMBER_UP: return texts(SortNumber(a), SortNumber(b));
    case SORT_NUMBER_DOWN: return texts(SortNumber(b), SortNumber(a));
    default: return 0;
  }
}

// Ascending kinds keep ties in store order; the descending name and number
// kinds, and no sort at all, put the later of two equal items first.
bool TiesInStoreOrder(int32_t kind) {
  return kind == SORT_LOCATION_UP || kind == SORT_LOCATION_DOWN || kind == SORT_NAME_UP || kind == SORT_NUMBER_UP;
}

// The name a filter is matched against: outside the contact list the
// display name is the name itself.
const char16_t* FilteredName(CPhonebookEntryEx& e, bool joined) {
  // An item's entry is its own object, whose GetName is the base's: called
  // directly, the narrowing's walk does not load each entry's vtable.
  return joined ? e.GetDisplayName(NAME_ORDER_CURRENT) : e.CPhonebookEntry::GetName();
}

bool StartsWithNoCase(const char16_t* text, WStringView prefix) {
  if (!text) return false;
  // Only as far as the prefix: the rest of the name is not measured.
  size_t n = 0;
  while (n < prefix.size() && text[n]) ++n;
  return n == prefix.size() && platform::CompareNoCase(WStringView(text, n), prefix) == 0;
}

}  // namespace

bool CPhonebookDoc::CanNarrowIndex(WStringView filter) const {
  const IndexBuild& b = m_lastBuild;
  if (!b.valid || !m_pNameFilter || filter.size() <= b.filter.size()) return false;
  if (b.media != m_nFilterMedia || b.group != m_nGroupFilter || b.sortKind != m_nSortKind ||
      b.nameOrder != g_nNameOrder || b.count != m_pLocal->Count() || b.removals != m_pLocal->RemovalCount() ||
      b.edits != m_nEdits.load())
    return false;
  return platform::CompareNoCase(filter.substr(0, b.filter.size()), b.filter) == 0;
}

// A longer filter of the same list keeps a subset of the rows the last
// build kept, in the same order: those rows are filtered again instead of
// the whole store walked and sorted. What the index holds must be what a
// whole build gives; an order that no longer holds (a shown number chosen
// or a name changed since, say) makes it build whole. Each kept row's
// current name is read once, for the filter and for the order against the
// row kept before it.
bool CPhonebookDoc::NarrowIndex(WStringView filter) {
  const char16_t first = platform::FoldCase(filter[0]);
  const int32_t kind = m_nSortKind;
  const bool byName = kind == SORT_NAME_UP || kind == SORT_NAME_DOWN;
  const bool storeOrder = TiesInStoreOrder(kind);
  const char16_t* lastName = nullptr;
  size_t kept = 0;
  for (size_t i = 0; i < m_index.size(); ++i) {
    CPhonebookItem* item = m_index[i];
    // The initial of the name at the last build (case folded) passes over
    // most rows without reading them; which name the filter reads is the
    // last build's too, as are the media and group the rows passed.
    const IndexMark mark = m_indexMarks[i];
    if (mark.initial != first) continue;
    const char16_t* name = FilteredName(item->m_entry, mark.joined);
    if (!StartsWithNoCase(name, filter)) continue;
    if (kept > 0) {
      // The name the sort reads is the one just matched; both start with
      // the filter, so they are compared after it.
      int order = byName ? platform::CompareNoCase(WStringView(lastName + filter.size()), WStringView(name + filter.size()))
                         : SortCompare(kind, m_index[kept - 1], item);
      if (kind == SORT_NAME_DOWN) order = -order;
      if (order > 0 || (order == 0 && (m_indexPositions[kept - 1] < m_indexPositions[i]) != storeOrder)) return false;
    }
    lastName = name;
    m_index[kept] = item;
    m_indexPositions[kept] = m_indexPositions[i];
    m_indexMarks[kept] = mark;
    ++kept;
  }
  m_index.resize(kept);
  m_indexPositions.resize(kept);
  m_indexMarks.resize(kept);
  return true;
}

int CPhonebookDoc::BuildIndex() {
  DropUnindexed();
  const WStringView filter = m_pNameFilter ? WStringView(m_pNameFilter) : WStringView();
  const size_t before = m_index.size();
  const bool narrowed = CanNarrowIndex(filter) && NarrowIndex(filter);
  if (!narrowed) BuildWholeIndex(filter);
  IndexBuild& b = m_lastBuild;
  b.valid = true;
  b.filter.assign(filter.data(), filter.size());
  b.media = m_nFilterMedia;
  b.group = m_nGroupFilter;
  b.sortKind = m_nSortKind;
  b.nameOrder = g_nNameOrder;
  b.count = m_pLocal->Count();
  b.removals = m_pLocal->RemovalCount();
  b.edits = m_nEdits.load();
  // A narrowing that kept every row leaves the chain as the last build
  // linked it: its items are not written again.
  auto& v = m_index;
  if (!narrowed || v.size() != before)
    for (size_t i = 0; i < v.size(); ++i) v[i]->m_pNext = i + 1 < v.size() ? v[i + 1] : nullptr;
  return GetCount();
}

void CPhonebookDoc::BuildWholeIndex(WStringView filter) {
  // Each kept item with its place in the store, for the order of ties.
  struct Kept {
    CPhonebookItem* item;
    uint32_t position;
    IndexMark mark;
  };
  std::vector<Kept> kept;
  uint32_t position = 0;
  CLocalPhonebook::Position pos;
  for (m_pLocal->First(pos); !m_pLocal->AtEndAll(pos); ++position) {
    CPhonebookItem* item = m_pLocal->NextAll(pos);
    CPhonebookEntryEx& e = item->m_entry;
    if (m_nGroupFilter != -1 && e.m_nGroup != m_nGroupFilter) continue;
    int32_t bit = e.GetMemory() == MEMORY_PHONE ? MEDIA_PHONE
                  : e.GetMemory() == MEMORY_SIM ? MEDIA_SIM
                  : e.GetMemory() == MEMORY_CONTACT_LIST ? MEDIA_CONTACT_LIST
                                                         : 0;
    if (!(m_nFilterMedia & bit)) continue;
    // Only a kept item's display name is cached again (the sort reads it),
    // not all of them on every typed key.
    const bool joined = e.GetMemory() == MEMORY_CONTACT_LIST;
    const char16_t* shown = FilteredName(e, joined);
    if (m_pNameFilter && !StartsWithNoCase(shown, filter)) continue;
    if (!joined) e.GetDisplayName(NAME_ORDER_CURRENT);
    kept.push_back({item, position, {shown && *shown ? platform::FoldCase(*shown) : u'\0', joined}});
  }

  // The orders of an insertion into a chain, walked from its head, in
  // O(n log n).
  const int32_t kind = m_nSortKind;
  if (!TiesInStoreOrder(kind)) std::reverse(kept.begin(), kept.end());
  if (kind >= SORT_LOCATION_UP && kind <= SORT_NUMBER_DOWN)
    std::stable_sort(kept.begin(), kept.end(),
                     [kind](const Kept& a, const Kept& b) { return SortCompare(kind, a.item, b.item) < 0; });
  m_index.clear();
  m_indexPositions.clear();
  m_indexMarks.clear();
  m_index.reserve(kept.size());
  m_indexPositions.reserve(kept.size());
  m_indexMarks.reserve(kept.size());
  for (const Kept& k : kept) {
    m_index.push_back(k.item);
    m_indexPositions.push_back(k.position);
    m_indexMarks.push_back(k.mark);
  }
}

int CPhonebookDoc::GetCount() {
  DropUnindexed();
  return static_cast<int>(m_index.size());
}

CPhonebookItem* CPhonebookDoc::GetItem(int index) {
  return index >= 0 && index < GetCount() ? m_index[static_cast<size_t>(index)] : nullptr;
}

int CPhonebookDoc::FindByInitial(char16_t c) {
  DropUnindexed();
  if (m_index.empty()) return -1;
  const char16_t lowered = LowerAscii(c);
  int above = -1, below = -1;
  char16_t aboveChar = 0, belowChar = 0;
  for (size_t i = 0; i < m_index.size(); ++i) {
    const char16_t* shown = m_index[i]->m_entry.GetDisplayName(NAME_ORDER_CURRENT);
    if (!shown) continue;
    char16_t first = LowerAscii(shown[0]);
    if (first == lowered) return static_cast<int>(i);
    if (first > c) {
      if (above < 0 || first < aboveChar) above = static_cast<int>(i), aboveChar = first;
    } else if (below < 0 || first > belowChar) {
      below = static_cast<int>(i), belowChar = first;
    }
  }
  return above >= 0 ? above : below;
}

CPhonebookItem* CPhonebookDoc::FindByNumber(const char16_t* number) {
  if (!number || !*number) return nullptr;
  const WStringView tail = Tail(number);
  for (CPhonebookItem* item : AllItems()) {
    // An entry marked deleted waits only for the next sync: it names nobody.
    if (item->GetFlag(ITEM_DELETED)) continue;
    const CPhonebookEntryEx& e = item->m_entry;
    for (const char16_t* n :
         {e.GetMobileNumber(), e.GetGeneralNumber(), e.GetWorkNumber(), e.GetHomeNumber(), e.GetFaxNumber()})
      if (n && Tail(n) == tail) return item;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Add, replace, delete

int32_t CPhonebookDoc::GetFreeLocation(int32_t memory) {
  m_pLocal->SetMemory(memory);
  int32_t id = m_pLocal->GetFreeId();
  return id < 0 ? -1 : id & 0xFFFF;
}

void CPhonebookDoc::GetLocationRange(int32_t memory, int32_t& first, int32_t& last) const {
  m_pLocal->GetRange(memory, first, last);
}

bool CPhonebookDoc::IsLocationInRange(int32_t memory, int32_t location) const {
  return m_pLocal->IsInRange(memory, location);
}

CPhonebookItem* CPhonebookDoc::AddEntry(const CPhonebookEntry& entry) {
  ++m_nEdits;
  // A deleted entry there stays beside the new one: its deletion still has
  // to reach the phone.
  if (CPhonebookItem* existing = FindItem(entry); existing && !existing->GetFlag(ITEM_DELETED)) return nullptr;
  auto item = std::make_unique<CPhonebookItem>(entry);
  item->SetFlag(ITEM_ADDED, 1);
  item->m_nShownKind = entry.m_nPreferredKind;
  CPhonebookItem* result = item.get();
  AppendItem(std::move(item));
  return result;
}

CPhonebookItem* CPhonebookDoc::ReplaceEntry(const CPhonebookEntry& entry) {
  ++m_nEdits;
  CPhonebookItem* item = FindItem(entry);
  if (!item || item->GetFlag(ITEM_DELETED)) return nullptr;
  if (!item->GetFlag(ITEM_MODIFIED)) item->SaveBackup();
  CPhonebookEntryEx scratch;
  scratch.CopyFrom(entry);
  scratch.SetMemory(item->m_entry.GetMemory());
  scratch.SetLocation(item->m_entry.GetLocation());
  item->FromEntry(&scratch);
  item->SetFlag(ITEM_MODIFIED, 1);
  item->m_nShownKind = entry.m_nPreferredKind;
  return item;
}

void CPhonebookDoc::DeleteEntry(const CPhonebookEntry& entry) {
  ++m_nEdits;
  CPhonebookItem* item = FindItem(entry);
  if (!item) return;
  if (item->GetFlag(ITEM_DELETED) || item->GetFlag(ITEM_ADDED)) {
    RemoveItem(item);
    return;
  }
  item->SaveBackup();
  item->SetFlag(ITEM_DELETED, 1);
}

void CPhonebookDoc::ClearDeletedGroups(const std::vector<int32_t>& groups) {
  ++m_nEdits;
  for (CPhonebookItem* item : AllItems()) {
    if (item->GetFlag(ITEM_DELETED)) continue;
    if (std::find(groups.begin(), groups.end(), item->m_entry.m_nGroup) == groups.end()) continue;
    CPhonebookEntryEx changed;
    changed.CopyFrom(item->m_entry);
    changed.m_nGroup = -1;
    ReplaceEntry(changed);
  }
}

// ---------------------------------------------------------------------------
// Contact store

const char16_t* CPhonebookDoc::NormalizeNumbers(int32_t saveTo, CPhonebookItem* item) {
  ++m_nEdits;
  if (!item) return nullptr;
  CPhonebookEntryEx& e = item->m_entry;
  using Getter = const char16_t* (CPhonebookEntry::*)() const;
  using Setter = void (CPhonebookEntry::*)(const char16_t*);
  const std::pair<Getter, Setter> fields[] = {
      {&CPhonebookEntry::GetGeneralNumber, &CPhonebookEntry::SetGeneralNumber},
      {&CPhonebookEntry::GetMobileNumber, &CPhonebookEntry::SetMobileNumber},
      {&CPhonebookEntry::GetWorkNumber, &CPhonebookEntry::SetWorkNumber},
      {&CPhonebookEntry::GetFaxNumber, &CPhonebookEntry::SetFaxNumber},
      {&CPhonebookEntry::GetHomeNumber, &CPhonebookEntry::SetHomeNumber},
  };
  for (const auto& [get, set] : fields) {
    const char16_t* n = (e.*get)();
    if (!n) continue;
    WString kept;
    for (const char16_t* p = n; *p; ++p)
      if ((*p >= u'0' && *p <= u'9') || *p == u'*' || *p == u'#' || *p == u'+') kept += *p;
    (e.*set)(kept.c_str());
  }
  e.m_nPreferredKind = KindOfSaveTo(saveTo);
  if (!e.GetPreferredNumber()) {
    for (int32_t kind : {NUMBER_MOBILE, NUMBER_WORK, NUMBER_HOME, NUMBER_FAX, NUMBER_GENERAL}) {
      if (e.GetNumberOfKind(kind)) {
        e.m_nPreferredKind = kind;
        break;
      }
    }
  }
  return e.GetPreferredNumber();
}

namespace {

using Exchange = COutlookExchange;

struct EntryShape {
  bool contactList;
  bool allNumbers;
};

EntryShape ShapeOf(const CPhonebookEntry& e) {
  bool contactList = e.GetMemory() == MEMORY_CONTACT_LIST;
  return {contactList,
          contactList || (e.GetMemory() == MEMORY_PHONE && HasProfileCapability(g_pProfile, CAP_MULTI_FIELD_ENTRIES))};
}


Exchange::Values EntrySide(const CPhonebookItem& item) {
  EntryShape shape = ShapeOf(item.m_entry);
  return Exchange::OfEntry(item.m_entry, shape.contactList, shape.allNumbers);
}

Exchange::Values ContactSide(const CPhonebookItem& item, const COutlookContact& c) {
  EntryShape shape = ShapeOf(item.m_entry);
  return Exchange::OfContact(c, shape.contactList, shape.allNumbers, item.m_entry.m_nPreferredKind,
                             item.m_nSaveToKind);
}

// The entry's field written into the contact, as an export writes it.
void FieldToContact(const CPhonebookItem& item, int field, COutlookContact& c) {
  EntryShape shape = ShapeOf(item.m_entry);
  const CPhonebookEntry& e = item.m_entry;
  auto text = [](const char16_t* t) { return t ? t : u""; };
  if (field >= Exchange::GENERAL) {
    if (!shape.allNumbers) {
      c.Set(ContactPositionOfSaveTo(item.m_nSaveToKind), text(NumberOfKind(e, e.m_nPreferredKind)));
      return;
    }
    switch (field) {
      case Exchange::GENERAL: c.Set(COutlookContact::PAGER, text(e.GetGeneralNumber())); break;
      case Exchange::MOBILE: c.Set(COutlookContact::MOBILE, text(e.GetMobileNumber())); break;
      case Exchange::HOME: c.Set(COutlookContact::HOME, text(e.GetHomeNumber())); break;
      case Exchange::WORK: c.Set(COutlookContact::BUSINESS, text(e.GetWorkNumber())); break;
      default: c.Set(COutlookContact::BUSINESS_FAX, text(e.GetFaxNumber())); break;
    }
    return;
  }
  // Names and texts as the export converts them (the name split, the long
  // texts the data file cut).
  COutlookListItem written(c);
  written.m_nSaveToKind = item.m_nSaveToKind;
  written.FromEntry(&e);
  const COutlookContact& w = written.m_contact;
  switch (field) {
    case Exchange::NAMES:
      c.Set(COutlookContact::LAST_NAME, w.Get(COutlookContact::LAST_NAME).c_str());
      c.Set(COutlookContact::FIRST_NAME, w.Get(COutlookContact::FIRST_NAME).c_str());
      break;
    case Exchange::COMPANY: c.Set(COutlookContact::COMPANY, w.Get(COutlookContact::COMPANY).c_str()); break;
    case Exchange::TITLE: c.Set(COutlookContact::JOB_TITLE, w.Get(COutlookContact::JOB_TITLE).c_str()); break;
    case Exchange::ADDRESS: c.Set(COutlookContact::ADDRESS, w.Get(COutlookContact::ADDRESS).c_str()); break;
    case Exchange::NOTE: c.Set(COutlookContact::NOTE, w.Get(COutlookContact::NOTE).c_str()); break;
    default: c.Set(COutlookContact::EMAIL, w.Get(COutlookContact::EMAIL).c_str()); break;
  }
}

// The contact's field (in the entry's terms) written into the entry.
void FieldToEntry(int field, const WString& value, CPhonebookEntryEx& e) {
  EntryShape shape = ShapeOf(e);
  const char16_t* v = value.empty() ? nullptr : value.c_str();
  switch (field) {
    case Exchange::NAMES:
      if (shape.contactList) {
        size_t cut = value.find(u'\n');
        WString last = value.substr(0, cut), first = cut == WString::npos ? WString() : value.substr(cut + 1);
        e.SetName(last.empty() ? nullptr : last.c_str());
        e.SetFirstName(first.empty() ? nullptr : first.c_str());
      } else {
        e.SetName(v);
        e.SetFirstName(nullptr);
      }
      break;
    case Exchange::COMPANY: e.SetCompany(v); break;
    case Exchange::TITLE: e.SetTitle(v); break;
    case Exchange::ADDRESS: e.SetAddress(v); break;
    case Exchange::NOTE: e.SetNote(v); break;
    case Exchange::EMAIL: e.SetEmail(v); break;
    default:
      if (!shape.allNumbers) {
        SetNumberOfKind(e, e.m_nPreferredKind, v);
        break;
      }
      switch (field) {
        case Exchange::GENERAL: e.SetGeneralNumber(v); break;
        case Exchange::MOBILE: e.SetMobileNumber(v); break;
        case Exchange::HOME: e.SetHomeNumber(v); break;
        case Exchange::WORK: e.SetWorkNumber(v); break;
        default: e.SetFaxNumber(v); break;
      }
  }
}

// Remembers the fields that are level now.
void RecordLevel(Exchange& state, int32_t oid, const CPhonebookItem& item, const COutlookContact& c) {
  Exchange::Values mine = EntrySide(item), theirs = ContactSide(item, c);
  Exchange::Pair& pair = state.At(oid);
  for (int f = 0; f < Exchange::kFields; ++f) {
    if (!mine.v[f] || !theirs.v[f] || !Exchange::Same(f, *mine.v[f], *theirs.v[f])) continue;
    pair.known[f] = true;
    pair.entry[f] = std::move(*mine.v[f]);
    pair.contact[f] = std::move(*theirs.v[f]);
  }
}

// The role texts a contact is recognised by.
WString ContactKey(const COutlookContact& c) {
  WString key;
  for (const auto& t : c.m_texts) {
    key += t;
    key += u'\x1F';
  }
  return key;
}

// Passes of an exchange over contacts that another program keeps changing.
constexpr int kExchangePasses = 8;

// Nothing of n items was done: the store was held, failed or not there.
int Refused(COutlookSession* session, CPhonebookDoc::OutlookReport& report, size_t n) {
  const pim::StoreResult result = session ? session->LastStoreResult() : CPoomApp::LastLogonResult();
  if (result == pim::StoreResult::Busy) {
    report.busy = true;
  } else {
    report.failed = true;
    if (session) report.reason = session->Store()->LastError();
  }
  report.notDone = static_cast<int>(n);
  return 0;
}

}  // namespace

CPhonebookItem* CPhonebookDoc::ImportFromOutlook(int32_t oid, int32_t saveTo, int32_t memory) {
  ++m_nEdits;
  if (ImportFromOutlook(std::vector<int32_t>{oid}, std::vector<int32_t>{saveTo}, memory) != 1) return nullptr;
  for (CPhonebookItem* item : AllItems())
    if (!item->GetFlag(ITEM_DELETED) && item->GetOutlookOid() == oid) return item;
  return nullptr;
}

int CPhonebookDoc::ImportFromOutlook(const std::vector<int32_t>& oids, const std::vector<int32_t>& saveTo,
                                     int32_t memory) {
  ++m_nEdits;
  CContactNumberOption numbers;
  m_outlookReport = {};
  COutlookSession* session = COutlookSession::GetInstance();
  if (!session) return Refused(session, m_outlookReport, oids.size());
  std::vector<COutlookContact> contacts;
  if (!session->FetchContacts(oids, contacts)) {
    return Refused(session, m_outlookReport, oids.size());
  }
  std::map<int32_t, const COutlookContact*> byOid;
  for (const auto& c : contacts) byOid[c.m_nOid] = &c;
  std::map<int32_t, CPhonebookItem*> linked;
  for (CPhonebookItem* item : AllItems())
    if (!item->GetFlag(ITEM_DELETED) && item->GetOutlookOid() > 0) linked[item->GetOutlookOid()] = item;
  Exchange state = TakeExchange();
  int done = 0;
  for (size_t i = 0; i < oids.size(); ++i) {
    auto found = byOid.find(oids[i]);
    if (found == byOid.end()) {
      ++m_outlookReport.notDone;
      continue;
    }
    if (linked.count(oids[i])) {
      ++done;
      continue;
    }
    const int32_t kind = i < saveTo.size() ? saveTo[i] : SAVE_TO_MOBILE;
    COutlookListItem contact(*found->second);
    CPhonebookItem item;
    item.m_entry.SetMemory(memory);
    item.CopyFrom(&contact);
    item.m_nSaveToKind = kind;
    CPhonebookEntryEx& e = item.m_entry;
    if (!e.GetName() && !e.GetFirstName() && e.GetCompany()) e.SetName(e.GetCompany());
    NormalizeNumbers(kind, &item);
    // The list shows the number just chosen.
    item.m_nShownKind = e.m_nPreferredKind;
    int32_t location = GetFreeLocation(memory);
    if (location < 0) {
      ++m_outlookReport.notDone;
      continue;
    }
    e.SetLocation(location);
    CPhonebookItem* stored = AddEntry(e);
    if (!stored) {
      ++m_outlookReport.notDone;
      continue;
    }
    stored->m_nShownKind = item.m_nShownKind;
    stored->m_nSaveToKind = kind;
    linked[oids[i]] = stored;
    state.Forget(oids[i]);
    RecordLevel(state, oids[i], *stored, *found->second);
    ++done;
  }
  KeepExchange(std::move(state));
  return done;
}

bool CPhonebookDoc::ExportToOutlook(const CPhonebookEntry& entry) {
  CPhonebookItem* item = FindItem(entry);
  if (!item || !CPoomApp::GetInstance()) return false;
  int32_t had = item->GetOutlookOid();
  bool ok = ExportToOutlook(std::vector<CPhonebookItem*>{item}) == 1;
  if (!ok) item->SetOutlookOid(had);
  return ok;
}

int CPhonebookDoc::ExportToOutlook(const std::vector<CPhonebookItem*>& items) {
  CContactNumberOption numbers;
  m_outlookReport = {};
  COutlookSession* session = COutlookSession::GetInstance();
  if (!session) return Refused(session, m_outlookReport, items.size());
  pim::ContactStore::Operation operation(*session->Store());
  // Every contact once: the linked ones to update, the rest to recognise
  // what an earlier, cut export created.
  std::vector<COutlookContact> all;
  std::vector<int32_t> allOids;
  for (pim::Oid oid : session->Store()->Items()) allOids.push_back(oid);
  if (session->LastStoreResult() != pim::StoreResult::Ok || !session->FetchContacts(allOids, all)) {
    return Refused(session, m_outlookReport, items.size());
  }
  std::map<int32_t, const COutlookContact*> byOid;
  for (const auto& c : all) byOid[c.m_nOid] = &c;
  std::set<int32_t> claimed;
  for (CPhonebookItem* item : AllItems())
    if (!item->GetFlag(ITEM_DELETED) && item->GetOutlookOid() > 0) claimed.insert(item->GetOutlookOid());
  std::multimap<WString, int32_t> unlinked;
  for (const auto& c : all)
    if (!claimed.count(c.m_nOid)) unlinked.emplace(ContactKey(c), c.m_nOid);

  // The entry written over its contact as read: what the entry does not
  // set stays as the contact holds it.
  auto write = [](const CPhonebookItem& item, const COutlookContact& c) {
    COutlookListItem written(c);
    written.m_nSaveToKind = item.m_nSaveToKind;
    written.FromEntry(&item.m_entry);
    written.m_contact.m_nOid = c.m_nOid;
    return std::move(written.m_contact);
  };
  std::vector<COutlookContact> creates, updates, read;
  std::vector<CPhonebookItem*> created, updated, relinked;
  std::vector<int32_t> relinkOids;
  creates.reserve(items.size());
  updates.reserve(byOid.size());
  read.reserve(byOid.size());
  for (CPhonebookItem* item : items) {
    if (!item || item->GetFlag(ITEM_DELETED)) continue;
    auto linked = byOid.find(item->GetOutlookOid());
    if (linked != byOid.end()) {
      updates.push_back(write(*item, *linked->second));
      read.push_back(*linked->second);
      updated.push_back(item);
      continue;
    }
    COutlookContact written = write(*item, COutlookContact());
    auto same = unlinked.empty() ? unlinked.end() : unlinked.find(ContactKey(written));
    if (same != unlinked.end()) {
      relinked.push_back(item);
      relinkOids.push_back(same->second);
      unlinked.erase(same);
      continue;
    }
    creates.push_back(std::move(written));
    created.push_back(item);
  }
  std::vector<int32_t> newOids, gone, moved;
  if (!session->WriteContacts(creates, updates, read, &newOids, &gone, &moved) || newOids.size() != creates.size()) {
    return Refused(session, m_outlookReport, items.size());
  }
  Exchange state = TakeExchange();
  int done = 0;
  auto link = [&](CPhonebookItem* item, int32_t oid, const COutlookContact& c) {
    item->SetOutlookOid(oid);
    state.Forget(oid);
    RecordLevel(state, oid, *item, c);
    ++done;
  };
  for (size_t i = 0; i < created.size(); ++i) {
    creates[i].m_nOid = newOids[i];
    link(created[i], newOids[i], creates[i]);
  }
  for (size_t i = 0; i < relinked.size(); ++i) link(relinked[i], relinkOids[i], *byOid[relinkOids[i]]);
  auto notCarried = [&](size_t n) {
    const int before = m_outlookReport.notDone;
    Refused(session, m_outlookReport, n);
    m_outlookReport.notDone += before;
  };
  // A contact that another program changed since it was read is read again
  // and the entry written over that, so its edits of what the entry does
  // not set stay.
  for (int pass = 1;; ++pass) {
    std::vector<CPhonebookItem*> again;
    for (size_t i = 0; i < updated.size(); ++i) {
      const int32_t oid = updates[i].m_nOid;
      if (std::find(gone.begin(), gone.end(), oid) != gone.end()) {
        ++m_outlookReport.notDone;
        m_outlookReport.gone.push_back(updated[i]->GetId());
      } else if (std::find(moved.begin(), moved.end(), oid) != moved.end()) {
        again.push_back(updated[i]);
      } else {
        link(updated[i], oid, updates[i]);
      }
    }
    if (again.empty()) break;
    if (pass == kExchangePasses) {
      m_outlookReport.busy = true;
      m_outlookReport.notDone += static_cast<int>(again.size());
      break;
    }
    std::vector<int32_t> oids;
    for (CPhonebookItem* item : again) oids.push_back(item->GetOutlookOid());
    std::vector<COutlookContact> fresh;
    if (!session->FetchContacts(oids, fresh)) {
      notCarried(again.size());
      break;
    }
    std::map<int32_t, const COutlookContact*> freshByOid;
    for (const auto& c : fresh) freshByOid[c.m_nOid] = &c;
    updates.clear();
    read.clear();
    updated.clear();
    gone.clear();
    for (CPhonebookItem* item : again) {
      auto found = freshByOid.find(item->GetOutlookOid());
      if (found == freshByOid.end()) {
        ++m_outlookReport.notDone;
        m_outlookReport.gone.push_back(item->GetId());
        continue;
      }
      updates.push_back(write(*item, *found->second));
      read.push_back(*found->second);
      updated.push_back(item);
    }
    if (!session->WriteContacts({}, updates, read, nullptr, &gone, &moved)) {
      notCarried(updates.size());
      break;
    }
  }
  KeepExchange(std::move(state));
  return done;
}

int CPhonebookDoc::ExportAgain(const std::vector<int32_t>& entryIds) {
  ++m_nEdits;
  std::vector<CPhonebookItem*> items;
  for (int32_t id : entryIds) {
    CPhonebookItem* item = FindItem(id);
    if (!item || item->GetFlag(ITEM_DELETED)) continue;
    item->SetOutlookOid(-1);
    items.push_back(item);
  }
  return ExportToOutlook(items);
}

int CPhonebookDoc::SyncOutlook(int direction) {
  ++m_nEdits;
  CContactNumberOption numbers;
  m_nOutlookFailures = 0;
  m_outlookReport = {};
  m_pOutlook->Clear();
  std::vector<CPhonebookItem*> items;
  for (CPhonebookItem* item : AllItems())
    if (!item->GetFlag(ITEM_DELETED) && item->GetOutlookOid() > 0) items.push_back(item);
  COutlookSession* session = COutlookSession::GetInstance();
  auto refused = [&] {
    m_nOutlookFailures = static_cast<int>(items.size());
    return Refused(session, m_outlookReport, items.size());
  };
  if (!session) return refused();
  pim::ContactStore::Operation operation(*session->Store());
  Exchange state = TakeExchange();
  // Each pass reads its contacts, decides and writes only what this side
  // changed; a contact that another program changed in between is read and
  // decided again, so its edit is seen (and asked about when the entry
  // changed the same field), never overwritten.
  std::vector<CPhonebookItem*> pending = items;
  for (int pass = 0; !pending.empty(); ++pass) {
    if (pass == kExchangePasses) {
      // Still changing after every pass: told as held by another program.
      m_outlookReport.busy = true;
      m_outlookReport.notDone += static_cast<int>(pending.size());
      m_nOutlookFailures += static_cast<int>(pending.size());
      break;
    }
    std::vector<int32_t> wanted;
    for (CPhonebookItem* item : pending) wanted.push_back(item->GetOutlookOid());
    std::vector<COutlookContact> contacts;
    // A store that cannot be read is no store without these contacts.
    if (!session->FetchContacts(wanted, contacts)) {
      Refused(session, m_outlookReport, pending.size());
      m_nOutlookFailures = static_cast<int>(pending.size());
      break;
    }
    std::map<int32_t, COutlookContact*> byOid;
    for (auto& c : contacts) byOid[c.m_nOid] = &c;
    std::vector<COutlookContact> updates, read;
    std::vector<CPhonebookItem*> updated;
    updates.reserve(pending.size());
    read.reserve(pending.size());
    for (CPhonebookItem* item : pending) {
      const int32_t oid = item->GetOutlookOid();
      auto found = byOid.find(oid);
      if (found == byOid.end()) {
        m_outlookReport.gone.push_back(item->GetId());
        continue;
      }
      COutlookContact& c = *found->second;
      Exchange::Values mine = EntrySide(*item), theirs = ContactSide(*item, c);
      const Exchange::Pair* was = state.Find(oid);
      std::vector<int> toEntry, toContact, both;
      for (int f = 0; f < Exchange::kFields; ++f) {
        if (!mine.v[f] || !theirs.v[f] || Exchange::Same(f, *mine.v[f], *theirs.v[f])) continue;
        bool known = was && was->known[f];
        // Without a record of the last exchange the side the user chose wins.
        bool entryChanged = known ? *mine.v[f] != was->entry[f] : direction == 1;
        bool contactChanged = known ? *theirs.v[f] != was->contact[f] : direction == 0;
        if (entryChanged && contactChanged)
          both.push_back(f);
        else if (entryChanged && direction == 1)
          toContact.push_back(f);
        else if (contactChanged && direction == 0)
          toEntry.push_back(f);
        else if (!entryChanged && !contactChanged)
          (direction == 1 ? toContact : toEntry).push_back(f);
      }
      if (!both.empty()) {
        COutlookListItem partner(c);
        partner.m_nSaveToKind = item->m_nSaveToKind;
        int32_t choice = m_pResolver ? m_pResolver->ResolveConflict(item, &partner)
                                     : (direction == 1 ? CONFLICT_KEEP_HANDHELD : CONFLICT_KEEP_PHONE);
        if (choice == CONFLICT_KEEP_HANDHELD) toContact.insert(toContact.end(), both.begin(), both.end());
        if (choice == CONFLICT_KEEP_PHONE) toEntry.insert(toEntry.end(), both.begin(), both.end());
      }
      if (!toEntry.empty()) {
        if (!item->GetFlag(ITEM_MODIFIED)) item->SaveBackup();
        CPhonebookEntryEx& e = item->m_entry;
        for (int f : toEntry) FieldToEntry(f, *theirs.v[f], e);
        if (!e.GetPreferredNumber()) e.m_nPreferredKind = KindOfSaveTo(item->m_nSaveToKind);
        item->m_nShownKind = e.m_nPreferredKind;
        item->SetFlag(ITEM_MODIFIED, 1);
      }
      if (!toContact.empty()) {
        COutlookContact changed;
        changed.Assign(c);
        for (int f : toContact) FieldToContact(*item, f, changed);
        if (ContactKey(changed) != ContactKey(c)) {
          updates.push_back(std::move(changed));
          read.push_back(std::move(c));
          updated.push_back(item);
          continue;
        }
      }
      RecordLevel(state, oid, *item, c);
    }
    std::vector<int32_t> gone, moved;
    if (!updates.empty() && !session->WriteContacts({}, updates, read, nullptr, &gone, &moved)) {
      Refused(session, m_outlookReport, updates.size());
      m_nOutlookFailures = static_cast<int>(updates.size());
      break;
    }
    pending.clear();
    for (size_t i = 0; i < updates.size(); ++i) {
      const int32_t oid = updates[i].m_nOid;
      if (std::find(gone.begin(), gone.end(), oid) != gone.end()) {
        m_outlookReport.gone.push_back(updated[i]->GetId());
      } else if (std::find(moved.begin(), moved.end(), oid) != moved.end()) {
        // What was level when read stays so: the fields taken into the
        // entry are not taken again on the next pass.
        RecordLevel(state, oid, *updated[i], read[i]);
        pending.push_back(updated[i]);
      } else {
        RecordLevel(state, oid, *updated[i], updates[i]);
      }
    }
  }
  if (!m_outlookReport.gone.empty()) {
    m_nOutlookFailures += static_cast<int>(m_outlookReport.gone.size());
    m_outlookReport.notDone += static_cast<int>(m_outlookReport.gone.size());
  }
  KeepExchange(std::move(state));
  return m_outlookReport.busy || m_outlookReport.failed ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Phone synchronisation

namespace {

// "Synchronizing..."
constexpr int32_t kProgressSynchronizing = 6;

void SetProgressState(int32_t state) {
  ProgressStatus::Snapshot s = g_phoneStatus.Get();
  s.state = state;
  g_phoneStatus.Set(s);
}

void ShowCommit(int32_t memory, int32_t pending) {
  ProgressStatus::Snapshot s;
  s.state = PROGRESS_WRITING;
  s.memory = memory;
  s.current = 0;
  s.totalKnown = 1;
  s.total = pending;
  g_phoneStatus.Set(s);
}

// The anchor changed: the profile is saved with it.
void SaveProfile() {
  if (CPhoneLink* link = g_pActivePhoneLink ? g_pActivePhoneLink : g_pPhoneLink) link->SaveProfile();
}

}  // namespace

void CPhonebookDoc::PublishRun(CPhoneSyncSession* run) {
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel = run ? run->GetCancelHandle() : CSyncCancelHandle();
}

void CPhonebookDoc::Cancel() {
  m_bCancelled = true;
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel.Cancel();
}

void CPhonebookDoc::Stop() {
  m_bCancelled = true;
  std::lock_guard<std::mutex> lock(m_cancelLock);
  m_runCancel.Stop();
}

int CPhonebookDoc::SetSyncOptions(int32_t mode, int32_t media) {
  // A chain cut before its write-back leaves its run behind: it is not this
  // chain's, and its store holds the phone interface of that time.
  EndMemoryRun();
  m_nSyncMode = mode;
  m_nSyncMedia = media;
  m_bCancelled = false;
  m_syncReport = SyncReport{};
  return 1;
}

int CPhonebookDoc::SyncContactList() {
  ++m_nEdits;
  if (!(m_nSyncMedia & MEDIA_CONTACT_LIST)) return 1;
  CPhoneInterface* phone = g_pPhone;
  if (m_bCancelled || !phone) return 0;
  m_pIrmcStore = std::make_unique<CIrmcPhonebookStore>();
  m_pIrmcStore->SetProgressCallback(PhoneEventCallback);
  VCardFieldSettings().SetCharset(g_pProfile ? g_pProfile->VCardCharset : 0);
  SetProgressState(kProgressSynchronizing);
  m_pIrmcRun = std::make_unique<CPhoneSyncSession>();
  if (g_pProfile) m_pIrmcRun->LoadAnchor(g_pProfile);
  m_pIrmcRun->SetLocalStore(m_pLocal.get());
  m_pIrmcRun->SetPhoneStore(m_pIrmcStore.get());
  m_pIrmcRun->SetConflictResolver(m_pResolver);
  if (m_onCommitted) m_pIrmcRun->SetCommittedHandler(m_onCommitted);
  PublishRun(m_pIrmcRun.get());
  m_pLocal->SetMemory(MEMORY_CONTACT_LIST);

  bool ok = false;
  // The phone interface hands the object out initialised.
  if (CIrmcSync* sync = phone->CreateIrmcSync(0)) {
    m_pIrmcStore->SetIrmcSync(sync);
    ok = !m_bCancelled && m_pIrmcRun->Open();
    if (ok) {
      ok = m_pIrmcRun->Run(m_nSyncMode);
      if (ok) SaveProfile();
      if (ok && m_pIrmcRun->GetPendingCount() > 0) {
        ShowCommit(MEMORY_CONTACT_LIST, m_pIrmcRun->GetPendingCount());
        ok = m_pIrmcRun->Commit(MEMORY_CONTACT_LIST);
      }
      // Close keeps the anchor in the profile, which is saved with it.
      m_pIrmcRun->Close();
      SaveProfile();
    }
  }
  PublishRun(nullptr);
  SyncReport report = m_pIrmcRun->GetReport();
  report.skippedCards = m_pIrmcStore->GetSkippedCount();
  report.partlyReadCards = m_pIrmcStore->GetPartlyReadCount();
  AddToReport(report, phone);
  m_pIrmcRun.reset();
  m_pIrmcStore.reset();
  return ok ? 1 : 0;
}

void CPhonebookDoc::AddToReport(const SyncReport& report, CPhoneInterface* phone) {
  m_syncReport.unlistedConflicts += report.unlistedConflicts;
  m_syncReport.notPlaced += report.notPlaced;
  m_syncReport.moved += report.moved;
  m_syncReport.skippedCards += report.skippedCards;
  m_syncReport.partlyReadCards += report.partlyReadCards;
  if (report.foreign != SyncReport::kSamePhonebook) m_syncReport.foreign = report.foreign;
  m_syncReport.writtenAsNew += report.writtenAsNew;
  m_syncReport.deletedAfterAsking += report.deletedAfterAsking;
  m_syncReport.cardsWithoutLuid += report.cardsWithoutLuid;
  m_syncReport.heldWithoutLuid += report.heldWithoutLuid;
  if (report.level) m_syncReport.level = report.level;
  if (report.unsupportedLevel) m_syncReport.unsupportedLevel = report.unsupportedLevel;
  m_syncReport.refused.insert(m_syncReport.refused.end(), report.refused.begin(), report.refused.end());
  m_syncReport.unreadable.insert(m_syncReport.unreadable.end(), report.unreadable.begin(), report.unreadable.end());
  m_syncReport.unreadNames.insert(m_syncReport.unreadNames.end(), report.unreadNames.begin(),
                                  report.unreadNames.end());
  m_syncReport.shortened.insert(m_syncReport.shortened.end(), report.shortened.begin(), report.shortened.end());
  // A read cut by the link's end is a lost connection, told as such.
  if (report.readCut && (!phone || phone->IsConnected())) m_syncReport.readCut = true;
  m_syncReport.phoneFull.insert(m_syncReport.phoneFull.end(), report.phoneFull.begin(), report.phoneFull.end());
  m_syncReport.outsideRange.insert(m_syncReport.outsideRange.end(), report.outsideRange.begin(),
                                   report.outsideRange.end());
  m_syncReport.changedOnPhone.insert(m_syncReport.changedOnPhone.end(), report.changedOnPhone.begin(),
                                     report.changedOnPhone.end());
  m_syncReport.restored.insert(m_syncReport.restored.end(), report.restored.begin(), report.restored.end());
}

void CPhonebookDoc::EndMemoryRun() {
  PublishRun(nullptr);
  if (m_pAtStore) {
    // A full memory is an entry without room; any other refusal is named.
    SyncReport refusals;
    for (const CAtPhonebookStore::Refusal& r : m_pAtStore->Refusals()) {
      if (r.noRoom) {
        ++refusals.notPlaced;
        refusals.phoneFull.push_back({r.id, r.name, 0});
      }
      else if (r.nameUnread)
        refusals.unreadNames.push_back({r.id, r.name, 0});
      else
        refusals.refused.push_back({r.id, r.name, r.phoneError, r.notSent});
    }
    for (const CAtPhonebookStore::Shortened& n : m_pAtStore->ShortenedNames())
      refusals.shortened.push_back({n.id, n.name, n.kept});
    for (const CAtPhonebookStore::ChangedMeanwhile& c : m_pAtStore->ChangedOnPhone())
      refusals.changedOnPhone.push_back({c.id, c.name, 0});
    // An entry the store did not write back is told as such, not restored.
    std::set<int32_t> unwritten;
    for (const auto* list : {&refusals.phoneFull, &refusals.unreadNames, &refusals.refused, &refusals.changedOnPhone})
      for (const SyncReport::Refused& r : *list) unwritten.insert(r.id);
    auto& restored = m_syncReport.restored;
    restored.erase(std::remove_if(restored.begin(), restored.end(),
                                  [&](const SyncReport::Refused& r) { return unwritten.count(r.id) > 0; }),
                   restored.end());
    AddToReport(refusals);
  }
  m_pMemoryRun.reset();
  m_pAtStore.reset();
  m_bPending = 0;
  m_nPhonePending = m_nSimPending = 0;
}

void CPhonebookDoc::TakeMemoryRanges(const CAtPhonebookStore& store) {
  int32_t phoneFirst = 0, phoneLast = 0, simFirst = 0, simLast = 0;
  m_pLocal->GetRange(MEMORY_PHONE, phoneFirst, phoneLast);
  m_pLocal->GetRange(MEMORY_SIM, simFirst, simLast);
  const PhonebookStatus& me = store.Status(MEM_ME);
  const PhonebookStatus& sm = store.Status(MEM_SM);
  if (me.last >= me.first && me.last > 0) phoneFirst = me.first, phoneLast = me.last;
  if (sm.last >= sm.first && sm.last > 0) simFirst = sm.first, simLast = sm.last;
  SetMemoryRanges(phoneFirst, phoneLast, simFirst, simLast);
  m_nRangesLink = g_nLinkChanges.load();
  if (me.last > 0 || sm.last > 0) m_bRangesRead = true;
  if (PhoneProfile* p = g_pProfile) {
    p->PhoneMemoryFirst = phoneFirst;
    p->PhoneMemoryLast = phoneLast;
    p->SimMemoryFirst = simFirst;
    p->SimMemoryLast = simLast;
  }
}

void CPhonebookDoc::OnLinkUp() {
  ReadPhoneRanges();
  ReadPhoneIdentity();
}

void CPhonebookDoc::ReadPhoneIdentity() {
  CPhoneInterface* phone = g_pPhone;
  PhoneIdentity now;
  if (phone && phone->BeginSession(SESSION_GENERAL, 0)) {
    char reply[256] = {};
    if (phone->SendAtCommand("AT+CGSN", reply, sizeof reply, nullptr) == RES_OK)
      now.serial = PhoneIdentity::ParseAnswer(reply);
    reply[0] = 0;
    if (phone->SendAtCommand("AT+CIMI", reply, sizeof reply, nullptr) == RES_OK)
      now.subscriber = PhoneIdentity::ParseAnswer(reply);
    phone->EndSession();
  }
  m_linkedPhone = now;
}

PhoneIdentity CPhonebookDoc::SyncedWith(int32_t memory) const {
  auto it = m_syncedWith.find(memory);
  return it == m_syncedWith.end() ? PhoneIdentity{} : it->second;
}

bool CPhonebookDoc::AskMergeWithOther(int32_t memory) {
  return m_pResolver && m_pResolver->MergeWithOtherPhone(memory, SyncedWith(memory), m_linkedPhone);
}

namespace {

constexpr char16_t kLastSyncsKey[] = u"Software\\Kalumo\\Phonebook\\LastSyncs";

uint32_t LastSyncCount(const platform::WString& name) {
  uint32_t count = 0;
  auto& reg = platform::Registry::Instance();
  if (name.empty()) return 0;
  if (auto key = reg.OpenKey(kLastSyncsKey); !key || reg.GetDword(*key, name, &count) != platform::RegResult::Ok)
    return 0;
  return count;
}

}  // namespace

bool CPhonebookDoc::IsOlderThanLastSync(int32_t memory) {
  auto it = m_syncCount.find(memory);
  // A file that does not tell (older ones, a new one) cannot be told older.
  if (it == m_syncCount.end() || it->second == 0) return false;
  if (it->second >= LastSyncCount(m_linkedPhone.SyncKey(memory))) return false;
  for (CPhonebookItem* item : AllItems())
    if (item->m_entry.GetMemory() == memory) return true;
  return false;
}

void CPhonebookDoc::TakeSyncedIdentities() {
  auto& reg = platform::Registry::Instance();
  for (auto& [memory, identity] : m_runIdentity) {
    if (!identity.Known()) continue;
    m_syncedWith[memory] = identity;
    // Merged only, the memory's own phone keeps its count.
    const platform::WString name = identity.SyncKey(memory);
    if (identity != m_linkedPhone || name.empty()) continue;
    uint32_t count = std::max(LastSyncCount(name), m_syncCount[memory]) + 1;
    m_syncCount[memory] = count;
    if (auto key = reg.CreateKey(kLastSyncsKey)) (void)reg.SetDword(*key, name, count);
  }
  m_runIdentity.clear();
}

void CPhonebookDoc::RefreshPhoneRanges() {
  CPhoneInterface* phone = g_pPhone;
  if (!phone || !HasProfileCapability(g_pProfile, CAP_PHONE_MEMORY)) return;
  if (m_nRangesLink == g_nLinkChanges.load()) return;
  if (m_bRangesRead && !phone->IsConnected()) return;
  ReadPhoneRanges();
}

void CPhonebookDoc::ReadPhoneRanges() {
  CPhoneInterface* phone = g_pPhone;
  if (!phone) return;
  CAtPhonebookStore store;
  store.SetPhone(phone);
  store.SetMemories(MEDIA_PHONE | MEDIA_SIM);
  // A memory that gave no range keeps the one it has.
  store.ReadStatus();
  TakeMemoryRanges(store);
}

int CPhonebookDoc::SyncMemories() {
  ++m_nEdits;
  if (!(m_nSyncMedia & (MEDIA_PHONE | MEDIA_SIM))) return 1;
  CPhoneInterface* phone = g_pPhone;
  if (m_bCancelled || !phone) return 0;
  EndMemoryRun();
  m_pAtStore = std::make_unique<CAtPhonebookStore>();
  m_pAtStore->SetProgress(&g_phoneStatus);
  m_pAtStore->SetPhone(phone);
  m_pAtStore->SetMemories(m_nSyncMedia);
  SetProgressState(kProgressSynchronizing);
  m_pMemoryRun = std::make_unique<CPhoneSyncSession>();
  m_pMemoryRun->SetLocalStore(m_pLocal.get());
  m_pMemoryRun->SetPhoneStore(m_pAtStore.get());
  m_pMemoryRun->SetConflictResolver(m_pResolver);
  PublishRun(m_pMemoryRun.get());
  if (m_bCancelled || !m_pMemoryRun->Open()) {
    EndMemoryRun();
    return 0;
  }
  // The phone's ranges as they are now, before anything is placed: the
  // profile's may come from another phone or an older file.
  if (m_pAtStore->ReadStatus()) TakeMemoryRanges(*m_pAtStore);
  // The port may lead to another phone than last time, or the phone hold
  // another SIM: the handheld's locations are then no locations of it.
  ReadPhoneIdentity();
  m_runIdentity.clear();
  bool ok = true;
  for (int32_t memory : {MEMORY_PHONE, MEMORY_SIM}) {
    if (!(m_nSyncMedia & (memory == MEMORY_PHONE ? MEDIA_PHONE : MEDIA_SIM))) continue;
    int32_t mode = m_nSyncMode;
    bool merge = false;
    // Download and Upload All replace one side, as the user asked.
    const bool byLocation = (mode >= 0 && mode < 3) || mode == SYNC_MODE_UPLOAD_CHANGES;
    if (byLocation && PhoneIdentity::IsOther(SyncedWith(memory), m_linkedPhone, memory)) {
      if (!AskMergeWithOther(memory)) continue;
      merge = true;
      mode = SYNC_MODE_TWO_WAY;
    } else if (mode != SYNC_MODE_DOWNLOAD && IsOlderThanLastSync(memory) &&
               !(m_pResolver && m_pResolver->SyncOlderDataFile(memory))) {
      continue;
    }
    m_pLocal->SetMemory(memory);
    m_pAtStore->SetCurrentMemory(memory);
    m_pAtStore->SetCheckBeforeWrite(mode >= 0 && mode < 3);
    m_pMemoryRun->SetMergeOnly(merge);
    ok = m_pMemoryRun->Run(mode);
    // Merged only, the memory's locations stay those of its own phone.
    m_runIdentity[memory] = merge ? SyncedWith(memory) : m_linkedPhone;
    // Each run starts its own report: the phone memory's is kept here.
    AddToReport(m_pMemoryRun->GetReport(), phone);
    if (!ok) break;
    (memory == MEMORY_PHONE ? m_nPhonePending : m_nSimPending) = m_pMemoryRun->GetPendingCount();
  }
  // Entries outside the phone's range are told once, not at every run,
  // until they are inside again.
  std::set<int32_t> outside;
  std::vector<SyncReport::Refused> untold;
  for (const SyncReport::Refused& e : m_syncReport.outsideRange)
    if (outside.insert(e.id).second && !m_toldOutsideRange.count(e.id)) untold.push_back(e);
  m_syncReport.outsideRange = std::move(untold);
  m_toldOutsideRange = std::move(outside);
  m_pMemoryRun->Close();
  if (!ok) {
    EndMemoryRun();
    return 0;
  }
  if (m_nPhonePending > 0 || m_nSimPending > 0) {
    m_bPending = 1;  // the run and its store wait for the write-back
    return 1;
  }
  EndMemoryRun();
  TakeSyncedIdentities();
  return 1;
}

int CPhonebookDoc::CommitMemories() {
  ++m_nEdits;
  if (!m_bPending) return 1;
  if (!m_pMemoryRun || m_bCancelled) {
    EndMemoryRun();
    return 0;
  }
  SetProgressState(PROGRESS_WRITING);
  bool ok = m_pMemoryRun->Open();
  for (int32_t memory : {MEMORY_PHONE, MEMORY_SIM}) {
    if (!ok) break;
    int32_t pending = memory == MEMORY_PHONE ? m_nPhonePending : m_nSimPending;
    if (!(m_nSyncMedia & (memory == MEMORY_PHONE ? MEDIA_PHONE : MEDIA_SIM))) continue;
    m_pLocal->SetMemory(memory);
    m_pAtStore->SetCurrentMemory(memory);
    ShowCommit(memory, pending);
    ok = m_pMemoryRun->Commit(memory);
  }
  if (m_pMemoryRun) m_pMemoryRun->Close();
  EndMemoryRun();
  if (ok) TakeSyncedIdentities();
  return ok ? 1 : 0;
}

ProgressStatus::Snapshot CPhonebookDoc::GetProgress() const { return g_phoneStatus.Get(); }

bool CPhonebookDoc::TryGetProgress(ProgressStatus::Snapshot& out, uint32_t waitMs) const {
  return g_phoneStatus.TryGet(out, waitMs);
}

// ---------------------------------------------------------------------------
// The data file

bool CPhonebookDoc::IsPasswordProtected(WStringView path, int kind) {
  if (kind == 1) return IsPbfProtected(path);
  bool encrypted = false;
  return EncFileIsEncrypted(&encrypted, path) && encrypted;
}

bool CPhonebookDoc::ProbeFile(WStringView path, bool usePassword, const EncFileKeys& keys) {
  m_bProtected = m_bMarker = 0;
  m_nFileVersion = 0;
  DataFileProbe probe;
  m_lastFileError = ProbeDataFilePath(path, usePassword, keys, probe);
  if (m_lastFileError != DataFileError::None) return false;
  m_bProtected = probe.isProtected;
  m_bMarker = probe.hasMarker;
  m_nFileVersion = probe.version;
  return true;
}

bool CPhonebookDoc::ReplaceAll(std::vector<std::unique_ptr<CPhonebookItem>> items) {
  ++m_nEdits;
  Clear();
  for (auto& item : items) {
    // Items outside their memory's range are dropped.
    CPhonebookItem* raw = item.release();
    if (!m_pLocal->AddChecked(raw)) delete raw;
  }
  return true;
}

bool CPhonebookDoc::LoadFile(WStringView path, bool usePassword, const EncFileKeys& keys) {
  DataFileContents contents;
  m_lastFileError = ReadDataFile(path, usePassword, keys, contents);
  // Nothing of the open phonebook goes before the new file was read whole.
  if (m_lastFileError != DataFileError::None) return false;
  m_bProtected = contents.probe.isProtected;
  m_bMarker = contents.probe.hasMarker;
  m_nFileVersion = contents.probe.version;
  m_bLoadedLegacyKey = contents.probe.legacyKey;
  m_currentPath = WString(path);
  if (!ReplaceAll(std::move(contents.items))) return false;
  for (CPhonebookItem* item : AllItems()) {
    const int32_t memory = item->m_entry.GetMemory();
    if (item->m_syncedWith.empty() || m_syncedWith.count(memory)) continue;
    m_syncedWith[memory] = PhoneIdentity::FromText(item->m_syncedWith, &m_syncCount[memory]);
  }
  // The entries an unsaved exchange described are gone with the old ones.
  m_pUnsavedExchange.reset();
  return true;
}

bool CPhonebookDoc::SaveFile(WStringView path, bool usePassword, const EncFileKeys& keys) {
  WString target = path.empty() ? m_currentPath : WString(path);
  if (target.empty()) {
    m_lastFileError = DataFileError::CannotWrite;
    return false;
  }
  // Each memory's phone goes on its first record.
  std::set<int32_t> stamped;
  for (CPhonebookItem* item : AllItems()) {
    const int32_t memory = item->m_entry.GetMemory();
    auto it = m_syncedWith.find(memory);
    item->m_syncedWith = it != m_syncedWith.end() && stamped.insert(memory).second
                             ? it->second.ToText(m_syncCount.count(memory) ? m_syncCount[memory] : 0)
                             : WString();
  }
  m_lastFileError = WriteDataFile(target, AllItems(), usePassword, keys);
  if (m_lastFileError != DataFileError::None) return false;
  m_currentPath = target;
  if (usePassword) m_bWeakerKey = false;
  // Only now the exchange record may tell what these entries hold. A
  // record that could not be written stays here for the next save.
  if (m_pUnsavedExchange && m_pUnsavedExchange->Save()) m_pUnsavedExchange.reset();
  return true;
}

COutlookExchange CPhonebookDoc::TakeExchange() {
  if (m_pUnsavedExchange) return *m_pUnsavedExchange;
  COutlookExchange state;
  state.Load();
  return state;
}

void CPhonebookDoc::KeepExchange(COutlookExchange state) {
  m_pUnsavedExchange = std::make_unique<COutlookExchange>(std::move(state));
}

bool CPhonebookDoc::OpenDataFile(WStringView path, const EncFileKeys& keys) {
  const bool isProtected = IsPasswordProtected(path, 0);
  if (isProtected && keys.Empty()) {
    m_lastFileError = DataFileError::NeedsPassword;
    return false;
  }
  if (!LoadFile(path, isProtected, isProtected ? keys : EncFileKeys())) return false;
  KeepKeys(isProtected ? keys : EncFileKeys());
  m_bWeakerKey = isProtected && m_bLoadedLegacyKey && keys.LegacyLosesBits();
  m_bProtected = isProtected;
  return true;
}

bool CPhonebookDoc::NewDataFile(WStringView path, const EncFileKeys& keys) {
  const bool isProtected = !keys.Empty();
  // The empty file first: when it cannot be written nothing of the open
  // phonebook is lost.
  m_lastFileError = WriteDataFile(path, {}, isProtected, keys);
  if (m_lastFileError != DataFileError::None) return false;
  Clear();
  m_currentPath = WString(path);
  KeepKeys(keys);
  m_bWeakerKey = false;
  ProbeFile(path, isProtected, m_keys);
  m_bProtected = isProtected;
  m_lastFileError = DataFileError::None;
  return true;
}

void CPhonebookDoc::KeepKeys(const EncFileKeys& keys) {
  m_keys = keys;
  m_keys.DropLegacy();
  // A core file would hold the key: none while a protected file is open.
  platform::AllowCoreDumps(m_keys.Empty());
}

bool CPhonebookDoc::SaveDataFile(WStringView path) { return SaveFile(path, HasPassword(), m_keys); }

bool CPhonebookDoc::ImportDataFile(WStringView path, bool usePassword, const EncFileKeys& keys, int* skipped) {
  if (skipped) *skipped = 0;
  DataFileContents contents;
  m_lastFileError = ReadDataFile(path, usePassword, keys, contents);
  if (m_lastFileError != DataFileError::None) return false;
  for (auto& item : contents.items) {
    // An entry the other file waits to delete on the phone is gone for its user.
    if (item->GetFlag(ITEM_DELETED)) continue;
    int32_t location = GetFreeLocation(item->m_entry.GetMemory());
    if (location < 0) {
      if (skipped) ++*skipped;
      continue;
    }
    item->m_entry.SetLocation(location);
    AddEntry(item->m_entry);
  }
  return true;
}

bool CPhonebookDoc::ImportTextFile(WStringView path, bool usePassword, const EncFileKeys& keys, int* skipped) {
  if (skipped) *skipped = 0;
  std::vector<PbfEntry> entries;
  m_lastFileError = ReadPbfFile(path, usePassword, keys, entries);
  if (m_lastFileError != DataFileError::None) return false;
  for (const PbfEntry& line : entries) {
    int32_t memory = line.sim ? MEMORY_SIM : MEMORY_PHONE;
    int32_t location = GetFreeLocation(memory);
    if (location < 0) {
      if (skipped) ++*skipped;
      continue;
    }
    CPhonebookEntryEx entry;
    entry.SetMemory(memory);
    entry.SetLocation(location);
    entry.SetName(line.name.c_str());
    entry.SetMobileNumber(line.number.c_str());
    // The one number is the entry's number, so the phone gets it.
    entry.m_nPreferredKind = NUMBER_MOBILE;
    AddEntry(entry);
  }
  return true;
}
