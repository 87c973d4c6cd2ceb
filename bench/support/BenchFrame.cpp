#include "bench/support/BenchFrame.h"

#include "app/phonebook/CPhonebookDoc.h"
#include "app/shell/CMainFrame.h"
#include "app/sms/CSmsStore.h"
#include "platform/core/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/TestDriver.h"

namespace bench {
namespace {

const char16_t* const kFirst[] = {u"Anna", u"Bert", u"Carla", u"Dora", u"Emil", u"Fritz", u"Gerd", u"Hanna",
                                  u"Ida",  u"Jan",  u"Karl",  u"Lena", u"Max",  u"Nora",  u"Olaf", u"Paul"};

}  // namespace

bool WritePhonebookFile(const platform::WString& path, int count) {
  CPhonebookDoc doc;
  doc.SetMemoryRanges(1, count, 1, 250);
  for (int i = 0; i < count; ++i) {
    CPhonebookEntryEx e;
    e.SetMemory(MEMORY_PHONE);
    e.SetLocation(i + 1);
    platform::WString name = platform::WString(kFirst[(i * 7) % 16]) + platform::FormatText(u" %05d", (i * 7919) % count);
    e.SetName(name.c_str());
    e.SetGeneralNumber(platform::FormatText(u"+49170%07d", i).c_str());
    e.m_nPreferredKind = NUMBER_GENERAL;
    doc.AddEntry(e);
  }
  return doc.SaveFile(path, false, u"");
}

bool WriteMessageFile(const char16_t* path, int count, bool longTexts) {
  CSmsStore store;
  for (int i = 0; i < count; ++i) {
    CSmsMessage m;
    platform::WString text = platform::FormatText(u"Message %d: see you at the station at %d o'clock", i, i % 24);
    if (longTexts)
      text += u"; the train is late again, so take the bus to the square and wait for me by the fountain, and if it "
              u"rains go into the cafe on the corner and order tea";
    m.SetText(text);
    m.SetNumber(platform::FormatText(u"+49171%07d", i % 500));
    store.AddMessage(m, i % 4 ? SMS_FOLDER_INBOX : SMS_FOLDER_SENT);
  }
  return store.Save(path, true);
}

void SetLastDataFile(platform::WStringView path) {
  auto& reg = platform::Registry::Instance();
  (void)reg.SetString(*reg.CreateKey(CMainFrame::kRegistryKey), u"TheLastFile", path);  // a bench's set-up: a failure shows in its figures
}

bool ShowFrame(ui::Application& app, ui::TestDriver& driver, CMainFrame& frame, const char16_t* loadWord) {
  frame.SetCommandLineWord(loadWord);
  app.SetMainWindow(&frame);
  if (!frame.LoadFrame(CMainFrame::kFrameResource, CMainFrame::kFrameStyle)) return false;
  frame.ShowWindow(ui::SW_SHOW);
  return driver.RunUntil([&] { return frame.IsDataFileRead(); }, 60000);
}

}  // namespace bench
