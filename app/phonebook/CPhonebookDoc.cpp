#include "app/phonebook/CPhonebookDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <thread>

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
#include "platform/core/DevicePath.h"
#include "platform/core/Process.h"
#include "platform/core/Registry.h"
#include "platform/core/Thread.h"

using platform::WString;
using platform::WStringView;

namespace {

constexpr size_t kNumberTail = 11;

WStringView Tail(WStringView number) {
  return number.size() > kNumberTail ? number.substr(number.size() - kNumberTail) : number;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// As platform::CompareNoCase over the whole texts, in one walk that needs
// no length: the sorts call it for every pair they compare.
int CompareTextsNoCase(const char16_t* a, const char16_t* b) {
  if (!a) a = u"";
  if (!b) b = u"";
  for (;; ++a, ++b) {
    if (*a == *b) {
      if (!*a) return 0;
      continue;
    }
    const char16_t x = *a < 0x80 ? LowerAscii(*a) : platform::FoldCase(*a);
    const char16_t y = *b < 0x80 ? LowerAscii(*b) : platform::FoldCase(*b);
    if (x != y) return x < y ? -1 : 1;
  }
}

}  // namespace

CPhonebookDoc::CPhonebookDoc()
    : m_pLocal(std::make_unique<CLocalPhonebook>()), m_pOutlook(std::make_unique<COutlookContactList>()) {
  VCardFieldSettings().Reset();
}

CPhonebookDoc::~CPhonebookDoc() {
  DropReadAhead();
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

template <class Keep>
void CPhonebookDoc::KeepIndexRows(Keep keep) {
  size_t kept = 0;
  for (size_t i = 0; i < m_index.size(); ++i) {
    if (!keep(i)) continue;
    m_index[kept] = m_index[i];
    m_indexPositions[kept] = m_indexPositions[i];
    m_indexMarks[kept] = m_indexMarks[i];
    ++kept;
  }
  m_index.resize(kept);
  m_indexPositions.resize(kept);
  m_indexMarks.resize(kept);
}

void CPhonebookDoc::DropUnindexed() {
  if (m_unindexed.empty()) return;
  KeepIndexRows([this](size_t i) { return !m_unindexed.count(m_index[i]); });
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
  m_indexNames.clear();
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

bool IsNumberSort(int32_t kind) { return kind == SORT_NUMBER_UP || kind == SORT_NUMBER_DOWN; }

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

// A character folded as CompareNoCase folds it, Latin letters without a
// call: a whole build folds every kept name.
char16_t Folded(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  return platform::FoldCase(c);
}

WString FoldedText(WStringView text) {
  WString folded(text);
  for (char16_t& c : folded) c = Folded(c);
  return folded;
}

// Whether text starts with a prefix folded already (compared as
// CompareNoCase does); the rest of the text is not read.
bool StartsWithFolded(const char16_t* text, const WString& folded) {
  if (!text) return false;
  for (size_t i = 0; i < folded.size(); ++i)
    if (!text[i] || Folded(text[i]) != folded[i]) return false;
  return true;
}

}  // namespace

bool CPhonebookDoc::CanNarrowIndex(WStringView filter) const {
  const IndexBuild& b = m_lastBuild;
  if (!b.valid || !m_pNameFilter || filter.size() <= b.filter.size()) return false;
  if (b.media != m_nFilterMedia || b.group != m_nGroupFilter || b.sortKind != m_nSortKind ||
      b.nameOrder != g_nNameOrder || b.count != m_pLocal->Count() || b.removals != m_pLocal->RemovalCount() ||
      b.edits != m_nEdits.load())
    return false;
  // The orders but by number stand on what the store counts as changes
  // (names and keys); one since the last build makes it build whole.
  if (!IsNumberSort(m_nSortKind) && b.changes != m_pLocal->ChangeCount()) return false;
  return platform::CompareNoCase(filter.substr(0, b.filter.size()), b.filter) == 0;
}

// A longer filter of the same list keeps a subset of the rows the last
// build kept, in the same order: those rows are filtered again instead of
// the whole store walked and sorted. What the index holds must be what a
// whole build gives. Where no entry changed since, the rows' names and
// order are the last build's: the names it kept beside the rows are
// filtered in turn, without a read of an item. Which name the filter
// reads is the last build's too, as are the media and group the rows
// passed.
bool CPhonebookDoc::NarrowIndex(WStringView filter) {
  const WString folded = FoldedText(filter);
  if (IsNumberSort(m_nSortKind)) return NarrowByNumber(folded);
  // The initial passes over most rows without reading their names.
  KeepIndexRows([&](size_t i) {
    const IndexMark& mark = m_indexMarks[i];
    if (mark.initial != folded[0]) return false;
    const char16_t* name = m_indexNames.data() + mark.nameAt;
    for (size_t k = 1; k < folded.size(); ++k)
      if (name[k] != folded[k]) return false;  // also where the name ends
    return true;
  });
  return true;
}

// The order by number reads the shown number, which an item chooses anew
// unseen by the store: each kept row's current name and number are read,
// and an order that no longer holds makes it build whole. The rows' reads
// are made in a pass of their own, whose reads of scattered items and
// names do not wait for one another (a large book's rows are far apart in
// memory): a row read and matched at once waited for each.
bool CPhonebookDoc::NarrowByNumber(const WString& folded) {
  const int32_t kind = m_nSortKind;
  const bool storeOrder = TiesInStoreOrder(kind);
  struct Candidate {
    size_t row;
    const char16_t* name;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < m_index.size(); ++i)
    if (m_indexMarks[i].initial == folded[0]) candidates.push_back({i, nullptr});
  constexpr size_t kAhead = 8;
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k + kAhead < candidates.size()) m_index[candidates[k + kAhead].row]->m_entry.PrefetchName();
    Candidate& c = candidates[k];
    c.name = FilteredName(m_index[c.row]->m_entry, m_indexMarks[c.row].joined);
    if (c.name) __builtin_prefetch(c.name);
  }
  size_t kept = 0;
  for (const Candidate& c : candidates) {
    const size_t i = c.row;
    CPhonebookItem* item = m_index[i];
    const IndexMark mark = m_indexMarks[i];
    if (!StartsWithFolded(c.name, folded)) continue;
    if (kept > 0) {
      const int order = SortCompare(kind, m_index[kept - 1], item);
      if (order > 0 || (order == 0 && (m_indexPositions[kept - 1] < m_indexPositions[i]) != storeOrder)) return false;
    }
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
  b.changes = m_pLocal->ChangeCount();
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
    union {
      // The first four units of the folded name, the first the highest:
      // most comparisons of a name sort end here.
      uint64_t head;
      // The number a number sort reads, taken once: the sort compares it
      // without reaching into each item again.
      const char16_t* text;
    };
    uint32_t position : 31;
    uint32_t joined : 1;
    uint32_t nameAt;
  };
  std::vector<Kept> kept;
  kept.reserve(m_pLocal->Count());
  const WString folded = FoldedText(filter);
  // The kept names, case folded, in store order: the rows' marks find them
  // there.
  std::vector<char16_t>& names = m_indexNames;
  const size_t namesBefore = names.size();
  names.clear();
  names.reserve(namesBefore > 0 ? namesBefore : m_pLocal->Count() * 16);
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
    if (m_pNameFilter && !StartsWithFolded(shown, folded)) continue;
    if (!joined) e.GetDisplayName(NAME_ORDER_CURRENT);
    const uint32_t nameAt = static_cast<uint32_t>(names.size());
    uint64_t head = 0;
    int units = 0;
    for (const char16_t* c = shown; c && *c; ++c, ++units) {
      const char16_t f = Folded(*c);
      names.push_back(f);
      if (units < 4) head |= uint64_t{f} << (48 - 16 * units);
    }
    names.push_back(0);
    kept.push_back({item, {head}, position, joined, nameAt});
  }

  // The orders of an insertion into a chain, walked from its head, in
  // O(n log n).
  const int32_t kind = m_nSortKind;
  const bool reversed = !TiesInStoreOrder(kind);
  if (reversed) std::reverse(kept.begin(), kept.end());
  const bool byName = kind == SORT_NAME_UP || kind == SORT_NAME_DOWN;
  const bool down = kind == SORT_NAME_DOWN || kind == SORT_NUMBER_DOWN;
  // Ties by their places in the store (reversed above where the later goes
  // first): the order of a stable sort without its buffer of half the rows.
  auto byPlace = [reversed](const Kept& a, const Kept& b) {
    return reversed ? a.position > b.position : a.position < b.position;
  };
  if (byName) {
    // The sort name is the name kept above, whose folded units in turn
    // order as CompareTextsNoCase orders the names (an absent name is
    // empty, so it goes first), read from one block instead of from every
    // item far apart in memory.
    const char16_t* text = names.data();
    std::sort(kept.begin(), kept.end(), [down, text, &byPlace](const Kept& a, const Kept& b) {
      const Kept& x = down ? b : a;
      const Kept& y = down ? a : b;
      if (x.head != y.head) return x.head < y.head;
      for (const char16_t *p = text + x.nameAt, *q = text + y.nameAt;; ++p, ++q) {
        if (*p != *q) return *p < *q;
        if (!*p) break;
      }
      return byPlace(a, b);
    });
  } else if (kind == SORT_NUMBER_UP || kind == SORT_NUMBER_DOWN) {
    for (Kept& k : kept) k.text = SortNumber(k.item);
    // As SortCompare orders the texts.
    std::sort(kept.begin(), kept.end(), [down, &byPlace](const Kept& a, const Kept& b) {
      const char16_t* x = down ? b.text : a.text;
      const char16_t* y = down ? a.text : b.text;
      if (!x || !y) {
        if (x || y) return !x;  // absent texts first
      } else if (int order = CompareTextsNoCase(x, y)) {
        return order < 0;
      }
      return byPlace(a, b);
    });
  } else if (kind >= SORT_LOCATION_UP && kind <= SORT_NUMBER_DOWN) {
    std::stable_sort(kept.begin(), kept.end(),
                     [kind](const Kept& a, const Kept& b) { return SortCompare(kind, a.item, b.item) < 0; });
  }
  m_index.clear();
  m_indexPositions.clear();
  m_indexMarks.clear();
  m_index.reserve(kept.size());
  m_indexPositions.reserve(kept.size());
  m_indexMarks.reserve(kept.size());
  for (const Kept& k : kept) {
    m_index.push_back(k.item);
    m_indexPositions.push_back(k.position);
    m_indexMarks.push_back({names[k.nameAt], k.joined != 0, k.nameAt});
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
  if (usePassword || !TakeReadAhead(path, contents)) m_lastFileError = ReadDataFile(path, usePassword, keys, contents);
  DropReadAhead();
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
    m_syncedWith[memory] = PhoneIdentity::FromText(item->m_syncedWith.View(), &m_syncCount[memory]);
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

namespace {

// What tells one file from another, or from itself changed: a file put in
// its place or written to since has another.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

FileStamp StampOf(const std::string& host) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  return stamp;
}

}  // namespace

struct CPhonebookDoc::ReadAhead {
  WString path;
  std::string host;
  // Taken before the read: a file changed after it differs.
  FileStamp stamp;
  // Version 4 files read the model's contact list by it.
  int32_t model50x = 0;
  DataFileContents contents;
  DataFileError error = DataFileError::CannotRead;
  std::atomic<bool> done{false};
  std::thread worker;
  ~ReadAhead() {
    if (worker.joinable()) worker.join();
  }
};

void CPhonebookDoc::BeginReadAhead(WStringView path) {
  DropReadAhead();
  auto host = platform::ResolveDevicePath(path);
  if (!host) return;
  m_pReadAhead = std::make_unique<ReadAhead>();
  ReadAhead* r = m_pReadAhead.get();
  r->path = WString(path);
  r->host = *host;
  r->model50x = g_bModel50x;
  r->worker = platform::StartThread("DataFileRead", [r] {
    r->stamp = StampOf(r->host);
    r->error = ReadClearDataFile(r->host, r->contents);
    r->done = true;
  });
}

void CPhonebookDoc::DropReadAhead() { m_pReadAhead.reset(); }

bool CPhonebookDoc::IsReadingAhead() const { return m_pReadAhead && !m_pReadAhead->done; }

bool CPhonebookDoc::TakeReadAhead(WStringView path, DataFileContents& contents) {
  if (!m_pReadAhead || m_pReadAhead->path != path) return false;
  std::unique_ptr<ReadAhead> r = std::move(m_pReadAhead);
  r->worker.join();
  if (r->stamp.size < 0 || !(StampOf(r->host) == r->stamp)) return false;
  if (r->contents.probe.version == 4 && r->model50x != g_bModel50x) return false;
  contents = std::move(r->contents);
  m_lastFileError = r->error;
  return true;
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
  DropReadAhead();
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
