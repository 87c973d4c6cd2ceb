/*
 * Offers the program's pages as a short list in which the row number is also the icon number.
 * Create builds the window, and OnCreate fills it, fits it to its contents and leaves it hidden
 * until Show is called. A tap stores the row in m_nSelected and sends the parent cmd::kSwitchView.
 */
#include "app/shell/CFunctionList.h"

#include "app/shell/CPageView.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/ShellStrings.h"
#include "platform/ui/Resources.h"

namespace {

// Rows in page order; the image is the page index.
constexpr int kRowTexts[] = {65009, 65010, 65231, 65126, 65133};

}  // namespace

CFunctionList::CFunctionList() {
  AddShellStrings();
  MapReflectNotify(ui::NM_CLICK, [this](ui::NMHDR* header, ui::LRESULT*) {
    auto* item = reinterpret_cast<ui::NMITEMACTIVATE*>(header);
    // A tap beside the rows reports row -1 and is ignored.
    if (item->iItem >= 0) OnClick(item->iItem);
  });
}

bool CFunctionList::Create(int y, ui::Window* parent, uint32_t id) {
  // Set before the window is created, because OnCreate runs during creation and places the list by
  // it.
  m_nTop = y;
  // Sized to its five rows, it never scrolls.
  return ui::ListControl::Create(kStyle | ui::LVS_NOSCROLL, ui::Rect{0, y, 120, y + 100}, parent, id);
}

int CFunctionList::OnCreate(ui::CreateStruct& cs) {
  if (ui::ListControl::OnCreate(cs) < 0) return -1;
  if (auto strip = ui::Resources::LoadBitmap(kPageIconsBitmap)) {
    m_images.Create(*strip, 20, kIconKeyColor);
    SetImageList(m_images, ui::LVSIL_SMALL);
  }
  InsertColumn(0, u"", ui::LVCFMT_LEFT, 120);
  for (int i = 0; i < 5; ++i) InsertItem(i, LoadText(kRowTexts[i]), i);
  int width = 0, height = 0;
  // Measured once the rows and icons are in; a local helper steps in while there is no global one.
  if (theUiHelper) {
    theUiHelper->MeasureListColumns(*this, &width, &height);
  } else {
    CUiHelper helper;
    helper.MeasureListColumns(*this, &width, &height);
  }
  SetColumnWidth(0, width - 2);
  MoveWindow(0, m_nTop, width, height);
  ShowWindow(ui::SW_HIDE);
  m_bCreatedHidden = 1;
  return 0;
}

void CFunctionList::Show(int show) {
  if (show == ui::SW_SHOW) {
    ShowWindow(ui::SW_SHOW);
    // Taking the focus also runs OnSetFocus, which marks the row in m_nSelected.
    SetFocus();
    m_bShown = 1;
  } else {
    ShowWindow(ui::SW_HIDE);
    m_bShown = 0;
  }
}

void CFunctionList::OnClick(int row) {
  // Stored before the send, which does not return until the frame has handled the command.
  m_nSelected = row;
  if (ui::Window* frame = GetParent()) frame->SendMessage(ui::WM_COMMAND, cmd::kSwitchView, 0);
}

void CFunctionList::OnSetFocus(ui::Window* old) {
  ui::ListControl::OnSetFocus(old);
  SetItemState(m_nSelected, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
}
