/*
 * Carries contacts between the phonebook and the contact store: import, export and an exchange in
 * a chosen direction. Each transfer reads the contacts it needs, compares or converts them in the
 * entry's own terms, and then changes entries, contacts or both. The record of the last exchange
 * holds, per contact and field, the texts at which both sides were level; the exchange uses it to
 * tell which side has changed since. A transfer takes that record after it has got the store and
 * hands it back at its end through KeepExchange. Work that was not done is counted in
 * m_outlookReport, which each transfer starts afresh. Contacts that another program changes in the
 * meantime are read and written again for a limited number of passes.
 */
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

// The NumberKind a save-to kind stands for.
int32_t KindOfSaveTo(int32_t saveTo) {
  switch (saveTo) {
    case SAVE_TO_MOBILE: return NUMBER_MOBILE;
    case SAVE_TO_HOME: return NUMBER_HOME;
    case SAVE_TO_BUSINESS: return NUMBER_WORK;
    case SAVE_TO_FAX: return NUMBER_FAX;
    // Any other value gives the general number, so an unexpected save-to kind still names a number
    // field of the entry.
    default: return NUMBER_GENERAL;
  }
}

}  // namespace

// The contact store: import, export and the two-way exchange.

const char16_t* CPhonebookDoc::NormalizeNumbers(int32_t saveTo, CPhonebookItem* item) {
  // Strips the formatting from all five numbers in place, chooses the preferred kind and returns
  // its number. The result is null for a null item or when no number is set.
  ++m_nEdits;
  if (!item) return nullptr;
  CPhonebookEntryEx& e = item->m_entry;
  using Getter = const char16_t* (CPhonebookEntry::*)() const;
  using Setter = void (CPhonebookEntry::*)(const char16_t*);
  // Getter and setter stand in pairs, so one loop cleans all five numbers; a new number field of
  // the entry needs its own row here.
  const std::pair<Getter, Setter> fields[] = {
      {&CPhonebookEntry::GetGeneralNumber, &CPhonebookEntry::SetGeneralNumber},
      {&CPhonebookEntry::GetMobileNumber, &CPhonebookEntry::SetMobileNumber},
      {&CPhonebookEntry::GetWorkNumber, &CPhonebookEntry::SetWorkNumber},
      {&CPhonebookEntry::GetFaxNumber, &CPhonebookEntry::SetFaxNumber},
      {&CPhonebookEntry::GetHomeNumber, &CPhonebookEntry::SetHomeNumber},
  };
  for (const auto& [get, set] : fields) {
    const char16_t* n = (e.*get)();
    // A number that is not set is skipped, not overwritten with an empty text.
    if (!n) continue;
    // Digits, star, hash and plus stay, wherever they stand: "+49 (30) 12-34" becomes "+49301234".
    WString kept;
    for (const char16_t* p = n; *p; ++p)
      if ((*p >= u'0' && *p <= u'9') || *p == u'*' || *p == u'#' || *p == u'+') kept += *p;
    (e.*set)(kept.c_str());
  }
  // The kind asked for is tried first. When the entry has no such number, the first one present in
  // the order below takes its place: asked for fax with only work and home set, the result is
  // work. With no number at all the kind asked for stays.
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

// Which fields an entry can take part with in an exchange. Both sides of a comparison must be
// built with the same shape, or their fields would not correspond.
struct EntryShape {
  bool contactList;
  // False when the entry carries just one number, the one of its preferred kind.
  bool allNumbers;
};

// Contact list entries have all numbers, entries in phone memory only when the phone's profile
// allows several fields, and entries of any other memory just one. The shape follows the entry's
// memory and the current profile, so it is worked out at each use and not stored.
EntryShape ShapeOf(const CPhonebookEntry& e) {
  bool contactList = e.GetMemory() == MEMORY_CONTACT_LIST;
  return {contactList,
          contactList || (e.GetMemory() == MEMORY_PHONE && HasProfileCapability(g_pProfile, CAP_MULTI_FIELD_ENTRIES))};
}


// The entry's values for a comparison. A field the shape does not have is left without a value,
// and callers must test for that before they read it.
Exchange::Values EntrySide(const CPhonebookItem& item) {
  EntryShape shape = ShapeOf(item.m_entry);
  return Exchange::OfEntry(item.m_entry, shape.contactList, shape.allNumbers);
}

// The contact's values in the entry's terms. With a single number the preferred kind and the
// save-to kind pair the entry's number with one position of the contact, so changing either of
// them changes what is compared.
Exchange::Values ContactSide(const CPhonebookItem& item, const COutlookContact& c) {
  EntryShape shape = ShapeOf(item.m_entry);
  return Exchange::OfContact(c, shape.contactList, shape.allNumbers, item.m_entry.m_nPreferredKind,
                             item.m_nSaveToKind);
}

// The entry's field written into the contact, as an export writes it.
void FieldToContact(const CPhonebookItem& item, int field, COutlookContact& c) {
  // Changes only the given field of c. A text the entry lacks is written as an empty one, so
  // clearing a number in the entry clears it in the contact as well.
  EntryShape shape = ShapeOf(item.m_entry);
  const CPhonebookEntry& e = item.m_entry;
  auto text = [](const char16_t* t) { return t ? t : u""; };
  // The number fields are numbered from GENERAL upwards, the names and texts below it; the order
  // of the field constants matters here.
  if (field >= Exchange::GENERAL) {
    // With one number the field does not choose the target: the preferred number goes to the
    // position of the save-to kind. A mobile number saved as home therefore lands in the contact's
    // home number.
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
  // The counterpart of FieldToContact. An empty value becomes null, which is how the entry marks a
  // field as not set.
  EntryShape shape = ShapeOf(e);
  const char16_t* v = value.empty() ? nullptr : value.c_str();
  switch (field) {
    case Exchange::NAMES:
      if (shape.contactList) {
        // The names arrive as last name, line feed, first name. Without a line feed the whole text
        // is the last name and the first name is cleared.
        size_t cut = value.find(u'\n');
        WString last = value.substr(0, cut), first = cut == WString::npos ? WString() : value.substr(cut + 1);
        e.SetName(last.empty() ? nullptr : last.c_str());
        e.SetFirstName(first.empty() ? nullptr : first.c_str());
      } else {
        // Other memories keep one joined name, so the first name is cleared, or it would stand
        // beside a name that already contains it.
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
      // With one number, whichever number field is given goes to the preferred kind, matching the
      // way FieldToContact reads it.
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
void RecordLevel(Exchange::Pair& pair, const CPhonebookItem& item, const COutlookContact& c) {
  // Fields that differ, or that one side does not have, keep their earlier record. A conflict left
  // open is thus still seen as a change on both sides next time.
  Exchange::Values mine = EntrySide(item), theirs = ContactSide(item, c);
  for (int f = 0; f < Exchange::kFields; ++f) {
    if (!mine.v[f] || !theirs.v[f] || !Exchange::Same(f, *mine.v[f], *theirs.v[f])) continue;
    pair.known[f] = true;
    // Each side keeps its own text, because Same may accept two texts that are not identical while
    // the next exchange compares each side exactly with its own record.
    pair.entry[f] = std::move(*mine.v[f]);
    pair.contact[f] = std::move(*theirs.v[f]);
  }
}

void RecordLevel(Exchange& state, int32_t oid, const CPhonebookItem& item, const COutlookContact& c) {
  RecordLevel(state.At(oid), item, c);
}

// The role texts a contact is recognised by.
WString ContactKey(const COutlookContact& c) {
  // Joins all texts of the contact into one string, to be compared for equality. The separator
  // after each text keeps "ab", "c" apart from "a", "bc". The id is not part of it, so two
  // contacts with equal texts have equal keys.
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
  // Fills the report and returns 0, so callers can return its result directly. Without a session
  // the reason comes from the log-on, otherwise from the store. Every result other than Busy
  // counts as failed.
  const pim::StoreResult result = session ? session->LastStoreResult() : CPoomApp::LastLogonResult();
  if (result == pim::StoreResult::Busy) {
    report.busy = true;
  } else {
    report.failed = true;
    // Without a session the log-on failed, and says why at every try.
    report.notOpened = !session;
    report.reason = session ? session->Store()->LastError() : CPoomApp::LastLogonError();
  }
  // Overwrites the count instead of adding to it; a caller that has already counted something must
  // add that back itself.
  report.notDone = static_cast<int>(n);
  return 0;
}

}  // namespace

CPhonebookItem* CPhonebookDoc::ImportFromOutlook(int32_t oid, int32_t saveTo, int32_t memory) {
  ++m_nEdits;
  // A result of 1 also covers a contact that was linked before, so the entry is looked up by its
  // contact id and not taken as newly added.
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
  // The store is read before the exchange record is taken or any entry added, so a refusal here
  // changes neither.
  if (!session->FetchContacts(oids, contacts)) {
    return Refused(session, m_outlookReport, oids.size());
  }
  // The map points into contacts, which must not change while the map is in use.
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
    // Entries made in this loop are put into linked too, so an id given twice counts twice but
    // makes one entry: 7, 7 returns 2.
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
    // A contact that has only a company would give an entry without a name, so the company serves
    // as the name.
    if (!e.GetName() && !e.GetFirstName() && e.GetCompany()) e.SetName(e.GetCompany());
    NormalizeNumbers(kind, &item);
    // The list shows the number just chosen.
    item.m_nShownKind = e.m_nPreferredKind;
    // Looked up anew for each contact, since each added entry takes a location. When the memory is
    // full, the remaining unlinked contacts are counted as not done.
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
    // AddEntry receives only the entry, so the kinds held by the item around it are carried over
    // by hand.
    stored->m_nShownKind = item.m_nShownKind;
    stored->m_nSaveToKind = kind;
    linked[oids[i]] = stored;
    // RecordLevel writes only the fields that are level, so what an earlier link of this contact
    // left in the record has to go first.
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
  // The link is remembered so that a failed export gives the entry back the one it had.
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
  // Lives until the method returns and so spans the reading, the writing and every repeated pass.
  pim::ContactStore::Operation operation(*session->Store());
  // Every contact once: the linked ones to update, the rest to recognise
  // what an earlier, cut export created.
  std::vector<COutlookContact> all;
  std::vector<int32_t> allOids;
  for (pim::Oid oid : session->Store()->Items()) allOids.push_back(oid);
  // The result is checked besides the list, because an empty list alone does not tell an empty
  // store from one that failed.
  if (session->LastStoreResult() != pim::StoreResult::Ok || !session->FetchContacts(allOids, all)) {
    return Refused(session, m_outlookReport, items.size());
  }
  std::map<int32_t, const COutlookContact*> byOid;
  for (const auto& c : all) byOid[c.m_nOid] = &c;
  // Every living entry counts here, not just those being exported, so that recognising a contact
  // by its texts cannot take one that belongs to another entry.
  std::set<int32_t> claimed;
  for (CPhonebookItem* item : AllItems())
    if (!item->GetFlag(ITEM_DELETED) && item->GetOutlookOid() > 0) claimed.insert(item->GetOutlookOid());
  // Several contacts may have equal texts. Each match is erased once used, so two equal entries
  // link two different contacts.
  std::multimap<WString, int32_t> unlinked;
  for (const auto& c : all)
    if (!claimed.count(c.m_nOid)) unlinked.emplace(ContactKey(c), c.m_nOid);

  // The entry written over its contact as read: what the entry does not
  // set stays as the contact holds it.
  auto write = [](const CPhonebookItem& item, const COutlookContact& c) {
    COutlookListItem written(c);
    written.m_nSaveToKind = item.m_nSaveToKind;
    written.FromEntry(&item.m_entry);
    // The id is set back after the conversion, so the write goes to the contact that was read.
    written.m_contact.m_nOid = c.m_nOid;
    return std::move(written.m_contact);
  };
  // updates, read and updated run in parallel, as do creates and created, and relinked and
  // relinkOids. An element added to or left out of one must be treated the same in its partners.
  std::vector<COutlookContact> creates, updates, read;
  std::vector<CPhonebookItem*> created, updated, relinked;
  std::vector<int32_t> relinkOids;
  creates.reserve(items.size());
  updates.reserve(byOid.size());
  read.reserve(byOid.size());
  for (CPhonebookItem* item : items) {
    // Null and deleted items are passed over without being counted, either as exported or as not
    // done.
    if (!item || item->GetFlag(ITEM_DELETED)) continue;
    // An entry whose contact is no longer in the store is not found here and goes on like an
    // unlinked one: it is matched by its texts or gets a new contact.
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
  // What each new contact and its entry share is known before the write,
  // which takes the contacts' texts over.
  std::vector<Exchange::Pair> createdLevels(creates.size());
  for (size_t i = 0; i < creates.size(); ++i) RecordLevel(createdLevels[i], *created[i], creates[i]);
  std::vector<int32_t> newOids, gone, moved;
  // The new ids are matched to the entries by position, so their number must agree. No link has
  // been changed by this method up to here, and a refusal leaves the entries as they were.
  if (!session->WriteContacts(std::move(creates), updates, read, &newOids, &gone, &moved) ||
      newOids.size() != created.size()) {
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
    created[i]->SetOutlookOid(newOids[i]);
    state.At(newOids[i]) = std::move(createdLevels[i]);
    ++done;
  }
  for (size_t i = 0; i < relinked.size(); ++i) link(relinked[i], relinkOids[i], *byOid[relinkOids[i]]);
  // Refused replaces the count, so the earlier one is added back: with 2 entries already not done
  // and 3 failing now, the report says 5.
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
      // The entry keeps its old link and its id is reported, which lets the caller pass it to
      // ExportAgain.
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
    // The first write came before the loop, so giving up at this pass means each of these contacts
    // was tried kExchangePasses times.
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
      // The contact was deleted between the write and this reading; it is reported like one the
      // write found gone.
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
    // Without a link the export treats the entry as unlinked, so it may find a matching contact or
    // create one. Ids with no living entry are skipped.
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
  // Only linked entries take part; an exchange neither imports new contacts nor exports unlinked
  // entries.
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
      // The count may be overwritten here: entries whose contact is gone are added to it only
      // after the loop.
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
      // Not put back into pending, so a deleted contact is reported once and not looked for again.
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
        // With a record each side is compared with its own text from the last exchange. Without
        // one exactly one side counts as changed, so a first exchange never asks about a conflict.
        bool known = was && was->known[f];
        // Without a record of the last exchange the side the user chose wins.
        bool entryChanged = known ? *mine.v[f] != was->entry[f] : direction == 1;
        bool contactChanged = known ? *theirs.v[f] != was->contact[f] : direction == 0;
        // A change on the side that is not the source is left for a run the other way. Example:
        // recorded "A" on both sides, entry now "B": direction 1 writes "B" to the contact,
        // direction 0 leaves both. Texts that differ though neither side changed follow the
        // direction.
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
        // One answer settles all conflicting fields of the entry, and it may carry them against
        // the direction. Here CONFLICT_KEEP_PHONE means the contact's values. Any other answer
        // leaves both sides and their record alone, so the conflict comes up again next time.
        int32_t choice = m_pResolver ? m_pResolver->ResolveConflict(item, &partner)
                                     : (direction == 1 ? CONFLICT_KEEP_HANDHELD : CONFLICT_KEEP_PHONE);
        if (choice == CONFLICT_KEEP_HANDHELD) toContact.insert(toContact.end(), both.begin(), both.end());
        if (choice == CONFLICT_KEEP_PHONE) toEntry.insert(toEntry.end(), both.begin(), both.end());
      }
      if (!toEntry.empty()) {
        // The backup is made before the first field is overwritten, and not again for an entry
        // already modified, whose backup must keep the values from before its first change.
        if (!item->GetFlag(ITEM_MODIFIED)) item->SaveBackup();
        CPhonebookEntryEx& e = item->m_entry;
        for (int f : toEntry) FieldToEntry(f, *theirs.v[f], e);
        // The contact may have cleared the preferred number; the kind then falls back to the one
        // the entry is saved to.
        if (!e.GetPreferredNumber()) e.m_nPreferredKind = KindOfSaveTo(item->m_nSaveToKind);
        item->m_nShownKind = e.m_nPreferredKind;
        item->SetFlag(ITEM_MODIFIED, 1);
      }
      if (!toContact.empty()) {
        COutlookContact changed;
        changed.Assign(c);
        for (int f : toContact) FieldToContact(*item, f, changed);
        // If the conversion yields the texts the contact already has, nothing is written and the
        // entry goes on to be recorded below.
        if (ContactKey(changed) != ContactKey(c)) {
          updates.push_back(std::move(changed));
          // c is moved from here, so the loop must not reach the RecordLevel after this block; the
          // level is recorded once the result of the write is known.
          read.push_back(std::move(c));
          updated.push_back(item);
          continue;
        }
      }
      RecordLevel(state, oid, *item, c);
    }
    std::vector<int32_t> gone, moved;
    // With nothing to write the store is not called, both lists stay empty and the loop ends with
    // pending empty.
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
        // Written as decided, so the contact as sent is what the entry is now level with.
        RecordLevel(state, oid, *updated[i], updates[i]);
      }
    }
  }
  // Added only now because Refused overwrites the count inside the loop.
  if (!m_outlookReport.gone.empty()) {
    m_nOutlookFailures += static_cast<int>(m_outlookReport.gone.size());
    m_outlookReport.notDone += static_cast<int>(m_outlookReport.gone.size());
  }
  KeepExchange(std::move(state));
  // Deleted contacts alone do not make the exchange fail: it returns 1, and the caller finds them
  // in the report.
  return m_outlookReport.busy || m_outlookReport.failed ? 0 : 1;
}
