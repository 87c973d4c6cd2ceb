#include "app/shell/IFrameServices.h"

#include "platform/core/DeviceFolder.h"

#include "app/shell/CPageView.h"

IFrameServices::IFrameServices() = default;

IFrameServices::~IFrameServices() {
  for (CPageView*& page : m_pages) {
    delete page;
    page = nullptr;
  }
}

void IFrameServices::SetPage(int index, CPageView* page) {
  if (index < 0 || index >= kMaxPages) {
    delete page;
    return;
  }
  delete m_pages[static_cast<size_t>(index)];
  m_pages[static_cast<size_t>(index)] = page;
}

CPageView* IFrameServices::GetCurrentPage() { return GetPage(m_nCurrentPage); }

CPageView* IFrameServices::GetPage(int index) {
  if (index < 0 || index >= kMaxPages) return nullptr;
  return m_pages[static_cast<size_t>(index)];
}

bool IFrameServices::OpenDataFile(platform::WStringView path) {
  for (CPageView* page : m_pages) {
    if (!page) break;
    if (!page->OpenDataFile(path)) return false;
    page->OnDataFileLoaded();
  }
  return true;
}

bool IFrameServices::NewDataFile(platform::WStringView path) {
  for (CPageView* page : m_pages) {
    if (!page) break;
    if (!page->NewDataFile(path)) return false;
    page->ClearList();
    page->OnDataFileLoaded();
  }
  return true;
}

bool IFrameServices::SaveDataFile(platform::WStringView path) {
  // One page's failure (a full disk for the data file) must not keep the
  // others' changes from their own files.
  m_failedSaves = 0;
  for (size_t i = 0; i < m_pages.size() && m_pages[i]; ++i)
    if (!m_pages[i]->SaveDataFile(path)) {
      m_failedSaves |= 1u << i;
      m_failedSaveReasons[i] = platform::DeviceFileFailure();
    }
  return m_failedSaves == 0;
}

bool IFrameServices::HasUnsavedChanges() {
  for (CPageView* page : m_pages) {
    if (!page) break;
    if (page->HasUnsavedChanges()) return true;
  }
  return false;
}

bool IFrameServices::QuerySaveDataFile(platform::WStringView path) {
  for (CPageView* page : m_pages) {
    if (!page) break;
    if (!page->QuerySaveDataFile(path)) return false;
  }
  return true;
}

void IFrameServices::BroadcastCommand(uint32_t command) {
  for (CPageView* page : m_pages)
    if (page && page->IsAlive()) page->SendMessage(ui::WM_COMMAND, command, 0);
}
