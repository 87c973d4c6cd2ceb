#include "app/shell/IFrameServices.h"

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
  for (CPageView* page : m_pages) {
    if (!page) break;
    if (!page->SaveDataFile(path)) return false;
  }
  return true;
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
