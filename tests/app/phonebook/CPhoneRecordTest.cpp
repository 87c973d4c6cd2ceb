// The AT store's item: entries to records and back, in both number modes,
// and the merge that keeps what the phone cannot hold.
#include <gtest/gtest.h>

#include <cstring>

#include "app/phonebook/CPhoneRecord.h"
#include "app/phonebook/CPhonebookItem.h"
#include "app/shell/PhoneGlobals.h"
#include "driverapi/PhoneProfile.h"
#include "tests/app/shell/FakePhone.h"

using platform::WString;

namespace {

WString Str(const char16_t* s) { return s ? WString(s) : WString(u"<null>"); }

class PhoneRecordTest : public ::testing::Test {
 protected:
  void Multi(bool on) { profile_.MultiFieldEntries = on ? 1 : 0; }

  static void Full(CPhonebookEntryEx& e, int32_t memory) {
    e.SetMemory(memory);
    e.SetLocation(4);
    e.SetName(u"Maria Muster");
    e.SetGeneralNumber(u"+491");
    e.SetMobileNumber(u"+492");
    e.SetWorkNumber(u"+493");
    e.SetFaxNumber(u"+494");
    e.SetHomeNumber(u"+495");
    e.SetAddress(u"Hauptstrasse 1");
    e.SetEmail(u"maria@example.org");
    e.SetNote(u"Eine Notiz, die laenger ist als dreissig Zeichen");
    e.m_nPreferredKind = NUMBER_MOBILE;
  }
  AttachedProfile attached_;
  PhoneProfile& profile_ = attached_.profile;
};

TEST_F(PhoneRecordTest, FromEntryBySubFieldsOrOneNumber) {
  struct Case {
    bool multi;
    int32_t memory;
    int32_t items;
  } cases[] = {{true, MEMORY_PHONE, 8}, {false, MEMORY_PHONE, 0}, {true, MEMORY_SIM, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.multi << "/" << c.memory);
    Multi(c.multi);
    CPhonebookEntryEx e;
    Full(e, c.memory);
    CPhoneRecord r;
    r.SetId(MakeLocationId(9, c.memory));
    r.FromEntry(&e);
    EXPECT_EQ(r.Record().itemCount, c.items);
    EXPECT_STREQ(r.Record().number, "+492");  // the preferred (mobile) number
    EXPECT_EQ(Str(r.Record().name), u"Maria Muster");
    EXPECT_EQ(r.Record().memory, c.memory);
    if (c.items == 8) {
      const int32_t subtypes[] = {PBN_GENERAL, PBN_MOBILE, PBN_WORK, PBN_FAX, PBN_HOME};
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.Record().items[i].kind, PBI_NUMBER);
        EXPECT_EQ(r.Record().items[i].subtype, subtypes[i]);
      }
      EXPECT_EQ(r.Record().items[5].kind, PBI_TEXT9);
      EXPECT_EQ(r.Record().items[6].kind, PBI_EMAIL);
      EXPECT_EQ(r.Record().items[7].kind, PBI_TEXT10);
      EXPECT_EQ(WString(r.Record().items[7].wtext).size(), 30u);
    }
  }
}

TEST_F(PhoneRecordTest, ToEntryFindsThePreferredKindAndKeepsAMainNumberWithoutSubFields) {
  Multi(true);
  CPhoneRecord r;
  r.SetId(0x10003);
  std::strcpy(r.Record().number, "+4930");
  r.Record().itemCount = 2;
  r.Record().items[0] = {PBI_NUMBER, PBN_HOME, {}};
  std::strcpy(r.Record().items[0].text, "+4940");
  r.Record().items[1] = {PBI_NUMBER, PBN_WORK, {}};
  std::strcpy(r.Record().items[1].text, "+4930");
  CPhonebookEntryEx e;
  r.ToEntry(&e);
  EXPECT_EQ(e.m_nPreferredKind, NUMBER_WORK);
  EXPECT_EQ(Str(e.GetHomeNumber()), u"+4940");
  EXPECT_EQ(e.GetMemory(), MEMORY_PHONE);
  EXPECT_EQ(e.GetLocation(), 3);

  // A model that reads back only the main number still gives the number.
  r.Record().itemCount = 0;
  CPhonebookEntryEx plain;
  r.ToEntry(&plain);
  EXPECT_EQ(Str(plain.GetGeneralNumber()), u"+4930");
  EXPECT_EQ(plain.m_nPreferredKind, NUMBER_GENERAL);
}

TEST_F(PhoneRecordTest, IdsLuidsAndLimits) {
  CPhoneRecord r;
  r.Record().memory = MEMORY_SIM;
  r.SetId(0x30005);
  EXPECT_EQ(r.Record().location, 5);
  EXPECT_EQ(r.Record().memory, MEMORY_SIM);
  EXPECT_EQ(r.GetId(), 0x20005);
  r.SetId(0x10007);
  EXPECT_EQ(r.GetId(), 0x10007);

  EXPECT_EQ(r.GetLuid(), nullptr);
  CPhonebookEntryEx e;
  e.SetName(WString(80, u'N').c_str());
  e.SetLuid(WString(70, u'L').c_str());
  e.SetGeneralNumber(WString(60, u'1').c_str());
  e.m_nPreferredKind = NUMBER_GENERAL;
  r.FromEntry(&e);
  EXPECT_EQ(WString(r.Record().name).size(), kPbNameUnits - 1);
  EXPECT_EQ(std::strlen(r.Record().number), kPbNumberBytes - 1);
  ASSERT_NE(r.GetLuid(), nullptr);
  EXPECT_EQ(r.GetLuid()->text.size(), kPbLuidUnits - 1);

  r.SetFlag(ITEM_TOUCHED, 7);
  r.SetFlag(ITEM_DELETED, 1);
  r.SetFlag(ITEM_PARTNER, 1);
  EXPECT_EQ(r.GetFlag(ITEM_TOUCHED), 1);
  EXPECT_EQ(r.GetFlag(ITEM_DELETED), 1);
  EXPECT_EQ(r.GetFlag(ITEM_PARTNER), 0);
}

TEST_F(PhoneRecordTest, CopyFromKeepsTheLocationAndClearsAClearedNumber) {
  CPhoneRecord r;
  r.SetId(0x20006);
  std::strcpy(r.Record().number, "+4911");
  CPhonebookItem local;
  local.SetId(0x20009);
  local.m_entry.SetName(u"No number any more");
  r.CopyFrom(&local);
  EXPECT_EQ(r.Record().location, 6);
  EXPECT_STREQ(r.Record().number, "");

  // Without a preferred kind the first number present goes out.
  local.m_entry.SetHomeNumber(u"+4977");
  r.CopyFrom(&local);
  EXPECT_STREQ(r.Record().number, "+4977");
}

TEST_F(PhoneRecordTest, MergeKeepsWhatThePhoneCannotHold) {
  for (bool multi : {false, true}) {
    SCOPED_TRACE(multi);
    Multi(multi);
    CPhonebookEntryEx local;
    Full(local, multi ? MEMORY_PHONE : MEMORY_SIM);
    local.m_nOutlookOid = 77;
    local.SetCompany(u"Firma");
    local.SetTitle(u"Chefin");
    // What the phone holds after the handheld wrote it, renamed there.
    CPhoneRecord r;
    r.SetId(MakeLocationId(4, local.GetMemory()));
    r.FromEntry(&local);
    std::memset(r.Record().name, 0, sizeof r.Record().name);
    platform::CopyText(r.Record().name, kPbNameUnits, u"Maria Neu");

    CPhonebookEntryEx merged;
    merged.CopyFrom(local);
    r.MergeInto(&merged);
    EXPECT_EQ(Str(merged.GetName()), u"Maria Neu");
    EXPECT_EQ(merged.m_nOutlookOid, 77);
    EXPECT_EQ(Str(merged.GetCompany()), u"Firma");
    EXPECT_EQ(Str(merged.GetTitle()), u"Chefin");
    EXPECT_EQ(Str(merged.GetNote()), Str(local.GetNote()));  // not cut to 30
    EXPECT_EQ(Str(merged.GetEmail()), u"maria@example.org");
    EXPECT_EQ(Str(merged.GetMobileNumber()), u"+492");
    EXPECT_EQ(Str(merged.GetHomeNumber()), u"+495");
    EXPECT_EQ(merged.m_nPreferredKind, NUMBER_MOBILE);  // the number keeps its kind
    EXPECT_EQ(Str(merged.GetGeneralNumber()), u"+491");

    // The phone's own number change lands in the field it came from.
    std::strcpy(r.Record().number, "+4999");
    if (multi) std::strcpy(r.Record().items[1].text, "+4999");
    merged.CopyFrom(local);
    r.MergeInto(&merged);
    EXPECT_EQ(Str(merged.GetMobileNumber()), u"+4999");
    EXPECT_EQ(Str(merged.GetGeneralNumber()), u"+491");
  }
}

// A name the phone sent but the driver could not read: what the handheld's
// entry becomes through the phone's record, by what the entry held.
TEST_F(PhoneRecordTest, AnUnreadNameIsKeptAsThePhoneSentItAndNeverWrittenEmpty) {
  const struct {
    const char* what;
    const char16_t* name;        // the handheld's
    const char16_t* unread;      // what it kept of the phone's name
    const char16_t* mergedName;  // after the phone's record
    const char16_t* mergedUnread;
  } cases[] = {
      {"a name in step stands for it", u"Anna", nullptr, u"Anna", nullptr},
      {"read before: the phone's form stays", nullptr, u"0041006", nullptr, u"0041006"},
      {"the phone changed it", nullptr, u"0041", nullptr, u"0041006"},
      {"typed over it: the phone still has its own", u"Anna K", u"0041006", nullptr, u"0041006"},
      {"an entry of an older file without it", nullptr, nullptr, nullptr, u"0041006"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PhonebookRecord read{};
    read.memory = MEMORY_SIM;
    read.location = 3;
    read.nameUnread = 1;
    std::strcpy(read.rawName, "0041006");
    std::strcpy(read.number, "+491");
    CPhoneRecord r(read);
    CPhonebookEntryEx e;
    e.SetMemory(MEMORY_SIM);
    e.SetLocation(3);
    e.SetName(c.name);
    e.SetUnreadName(c.unread);
    e.SetGeneralNumber(u"+491");
    e.m_nPreferredKind = NUMBER_GENERAL;
    CPhonebookEntryEx merged;
    merged.CopyFrom(e);
    r.MergeInto(&merged);
    EXPECT_EQ(Str(merged.GetName()), Str(c.mergedName));
    EXPECT_EQ(Str(merged.GetUnreadName()), Str(c.mergedUnread));

    // Back to the phone: an entry without a name never empties the
    // phone's; one with a name is written with it.
    CPhoneRecord out(read);
    out.FromEntry(&e);
    EXPECT_EQ(out.Record().nameUnread, c.name ? 0 : 1);
    CPhoneRecord fresh;
    fresh.SetId(MakeLocationId(3, MEMORY_SIM));
    fresh.FromEntry(&e);
    EXPECT_EQ(fresh.Record().nameUnread, c.name || !c.unread ? 0 : 1);
  }
  // A readable name from the phone ends what was kept unread.
  PhonebookRecord readable{};
  readable.memory = MEMORY_SIM;
  platform::CopyText(readable.name, kPbNameUnits, u"Anna K");
  CPhoneRecord r(readable);
  CPhonebookEntryEx e;
  e.SetName(u"Anna K");
  e.SetUnreadName(u"0041006");
  r.MergeInto(&e);
  EXPECT_EQ(e.GetUnreadName(), nullptr);
}

}  // namespace
