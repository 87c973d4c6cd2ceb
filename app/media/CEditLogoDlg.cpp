/*
 * Runs the editing of one logo picture on a working canvas shared by the tool palette, drawing
 * window and preview. Their choices of tool, pen and colour come back through the ILogoEditHost
 * methods. CloseEditor renders the canvas into the picture and saves it, while sending and
 * uploading render it into a separate copy. The type list changes the picture's kind at once, so
 * closing without saving has to put the old kind back. Text and selections are held by two focus
 * edits, and losing the focus ends them.
 */
#include "app/media/CEditLogoDlg.h"

#include <algorithm>
#include <mutex>

#include "app/media/CIconConvertDlg.h"
#include "app/common/CLogoPicture.h"
#include "app/media/CSaveFileDlg.h"
#include "app/media/CSendLogoDlg.h"
#include "app/media/LogoDialogStrings.h"
#include "app/media/LogoEditStrings.h"
#include "app/common/LogoKindTable.h"
#include "app/shell/CDocFileDialog.h"
#include "app/shell/CPageView.h"
#include "app/shell/CPhoneLink.h"
#include "app/shell/CUiHelper.h"
#include "app/shell/PhoneCapability.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FocusHolder.h"
#include "platform/ui/InputPanel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

const ui::DialogItem kItems[] = {
    ui::DlgLabel(CEditLogoDlg::kTypeLabel, u"Type:", 4, 5, 22, 10),
    ui::DlgCombo(CEditLogoDlg::kTypeList, 28, 3, 128, 110),
    ui::Hidden(ui::DlgLabel(CEditLogoDlg::kPaletteAnchor, u"Static", 4, 18, 20, 8)),
    ui::DlgLabel(CEditLogoDlg::kReadout, u"", 40, 18, 116, 8),
    ui::Hidden(ui::DlgLabel(CEditLogoDlg::kColourPlace, u"Ground", 4, 148, 30, 16)),
    ui::DlgButton(CEditLogoDlg::kSendButton, u"Send...", 40, 150, 36, 13),
    ui::DlgButton(CEditLogoDlg::kUploadButton, u"Upload...", 80, 150, 38, 13),
    ui::DlgDefButton(ui::IDOK, u"Close", 122, 150, 34, 13),
};
const ui::DialogTemplate kTemplate{CEditLogoDlg::kDialogId, u"Edit Logo", 160, 166, u"Tahoma", 8,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

void AddEditMenu() {
  // Static because the resources are given only its address, so it must outlive every dialog;
  // call_once registers it a single time however often the dialog is opened.
  static const ui::MenuTemplate menu{
      CEditLogoDlg::kEditMenu,
      {ui::MenuPopup(u"Edit", {ui::MenuItem(CEditLogoDlg::kUndo, u"Undo"), ui::MenuSeparator(),
                               ui::MenuItem(CEditLogoDlg::kCut, u"Cut"), ui::MenuItem(CEditLogoDlg::kCopy, u"Copy"),
                               ui::MenuItem(CEditLogoDlg::kPaste, u"Paste")})}};
  static std::once_flag once;
  std::call_once(once, [] { ui::Resources::AddMenu(&menu); });
}

constexpr gdi::Color kBlack = gdi::Rgb(0, 0, 0);
constexpr gdi::Color kWhite = gdi::Rgb(255, 255, 255);

}  // namespace

CEditLogoDlg::CEditLogoDlg(CLogoPicture* picture, CPageView* page, bool newPicture, ui::Window* parent)
    : ui::Dialog(kTemplate, parent), m_pPicture(picture), m_pPage(page), m_bNewPicture(newPicture) {
  AddLogoDialogStrings();
  // OnInitDialog inserts the menu by its id, so it has to be registered before the dialog runs.
  AddEditMenu();
  MapCommand(kSendButton, [this] { OnSend(); });
  MapCommand(kUploadButton, [this] { OnUpload(); });
  MapControl(ui::CBN_SELCHANGE, kTypeList, [this] { OnTypeChange(); });
  MapControl(ui::EN_CHANGE, kTextEdit, [this] { m_drawWnd.OnTextChanged(); });
  MapControl(ui::EN_KILLFOCUS, kTextEdit, [this] {
    if (theUiHelper) theUiHelper->HideSip(this);
    EndTextAndSelection();
  });
  MapControl(ui::EN_KILLFOCUS, kSelectionEdit, [this] { EndTextAndSelection(); });
  MapEditMenu();
}

CEditLogoDlg::~CEditLogoDlg() = default;

bool CEditLogoDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (m_commandBar.CreateMenuBar(this)) m_commandBar.InsertLocalizedMenuBar(kEditMenu);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);

  // The row number serves as the kind, in SetCurSel below and GetCurSel in OnTypeChange, so the
  // rows must be added in the table's order.
  auto* types = GetDlgItemAs<ui::ComboBox>(kTypeList);
  if (types)
    for (const LogoKind& k : LogoKindTable) types->AddString(LoadText(static_cast<int>(k.textId)));

  // Labels in the template serve as place marks; this gives their rectangles in client
  // coordinates, or an empty one at 0,0 when the control is missing.
  auto clientRectOf = [this](uint32_t id) {
    ui::Window* w = GetDlgItem(id);
    return w ? ScreenToClient(w->GetWindowRect()) : ui::Rect{};
  };
  m_palette.Create(this, {8, clientRectOf(kPaletteAnchor).bottom}, m_canvas, this);
  const ui::Rect palette = ScreenToClient(m_palette.GetWindowRect());
  m_colours.Create(this, clientRectOf(kColourPlace), this);
  ui::CreateFocusHolder(m_textEdit, this, kTextEdit);
  ui::CreateFocusHolder(m_selectionEdit, this, kSelectionEdit);

  m_nClientWidth = GetClientRect().Width();
  // Shares the width left beside the palette and 171 pixels of drawing equally between two sides:
  // with a client width of 240 and the palette ending at 49, (240 - 49 - 171) / 2 = 10. The same
  // margin is used below the readout.
  const int margin = (m_nClientWidth - palette.right - 171) / 2;
  m_drawArea = ui::Rect::FromSize(palette.right + margin, clientRectOf(kReadout).bottom + margin, kDrawWidth,
                                  kDrawHeight);
  CLogoDrawWnd::Links links{GetDlgItem(kReadout), &m_textEdit, &m_selectionEdit, nullptr, this};
  m_drawWnd.Create(this, {m_drawArea.left, m_drawArea.top}, m_canvas, *m_pPicture, links, 57, 52);
  const int kind = m_pPicture->GetKind();
  if (types) types->SetCurSel(kind);
  // CloseEditor goes back to this kind when the changes are not saved.
  m_nKindAtOpening = kind;
  int w = 0, h = 0;
  m_pPicture->GetLogoSize(&w, &h);
  m_drawWnd.SetPictureSize(w, h, w, h);

  m_preview.Create(this, m_canvas, ui::Rect::FromSize(0, 0, w + 2, h + 2));
  m_drawWnd.SetPreview(&m_preview);
  PlacePreview();
  // Comes after the drawing window exists, as it may repaint it. m_nPreviousKind is still -1 here,
  // which makes the first call reduce a picture of low depth.
  ApplyKind(kind);

  const bool dataFile = m_pPage && m_pPage->m_pServices && m_pPage->m_pServices->IsDataFileOpen();
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  // Upload is settled once, from the open data file and the phone's capability. Send also hangs on
  // the kind, so UpdateSendButton runs again at each type change. Without a page both stay
  // disabled.
  if (ui::Window* b = GetDlgItem(kUploadButton)) b->EnableWindow(dataFile && link && link->HasCapability(CAP_LOGO_UPLOAD));
  UpdateSendButton();
  return true;
}

void CEditLogoDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != 0 && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

int CEditLogoDlg::SelectedKind() const { return m_canvas.Kind(); }

void CEditLogoDlg::UpdateSendButton() {
  const bool dataFile = m_pPage && m_pPage->m_pServices && m_pPage->m_pServices->IsDataFileOpen();
  // Only kinds up to 1 can be sent.
  if (ui::Window* b = GetDlgItem(kSendButton)) b->EnableWindow(dataFile && SelectedKind() <= 1);
}

void CEditLogoDlg::ApplyKind(int kind) {
  m_canvas.SetKind(kind);
  // At a depth of 24 or more the pixels and the drawing colours are left alone; only the colour
  // buttons learn the depth.
  const int depth = LogoKindBitsPerPixel(kind);
  if (depth < 24) {
    // Kind 7 is reduced each time it is applied. The other low-depth kinds are reduced only on the
    // first call or when coming from kind 7 or above: 7 to 3 reduces, 3 to 1 leaves the pixels as
    // they are.
    if (kind == 7) {
      m_canvas.ReduceColours(2, CLogoCanvas::kWorkWidth, CLogoCanvas::kWorkHeight, nullptr, m_pPicture);
    } else if (m_nPreviousKind == -1 || m_nPreviousKind > 6) {
      gdi::Color c0 = 0, c1 = 0;
      // An existing picture with two colours of its own lends them to the reduction; otherwise the
      // canvas's present colours are used.
      if (!m_bNewPicture && m_pPicture->GetTwoColors(&c0, &c1)) {
        m_canvas.SetBackground(c0);
        m_canvas.SetForeground(c1);
      }
      m_canvas.ReduceColours(1, CLogoCanvas::kWorkWidth, CLogoCanvas::kWorkHeight, nullptr, m_pPicture);
    }
    // The pair set above was for the reduction only; drawing goes on with black on white.
    m_canvas.SetForeground(kBlack);
    m_canvas.SetBackground(kWhite);
    m_drawWnd.RepaintAll();
  }
  m_colours.SetDepth(depth);
  m_nPreviousKind = kind;
}

void CEditLogoDlg::OnTypeChange() {
  auto* types = GetDlgItemAs<ui::ComboBox>(kTypeList);
  const int kind = types ? types->GetCurSel() : -1;
  // No selection gives -1, and the picture then stays as it is.
  if (kind < 0 || kind >= kLogoKindCount) return;
  // The kind is set before the size is read, since the drawing window and the preview are both
  // laid out from that size.
  m_pPicture->SetKind(kind, LOGO_OPERATOR, "");
  int w = 0, h = 0;
  m_pPicture->GetLogoSize(&w, &h);
  m_drawWnd.SetPictureSize(w, h, w, h);
  m_drawWnd.SetModified(true);
  PlacePreview();
  ApplyKind(kind);
  UpdateSendButton();
  m_drawWnd.Invalidate();
}

void CEditLogoDlg::PlacePreview() {
  if (!m_preview.GetSafeHwnd()) return;
  int w = 0, h = 0;
  m_pPicture->GetLogoSize(&w, &h);
  const int z = m_canvas.Zoom();
  const int title = ui::GetSystemMetrics(ui::SM_CYCAPTION);
  // The preview goes below the picture, or below the drawing area when the zoomed picture reaches
  // further down. With an area from 40 to 197, zoom 3, a caption of 20 and a picture 14 high, the
  // choice is between 197 + 3 + 20 = 220 and 40 + 42 + 3 + 20 = 105, so y is 105.
  const int y = std::min(m_drawArea.bottom + z + title, m_drawArea.top + h * z + z + title);
  // A pop-up: placed in screen coordinates, its caption height above y.
  const ui::Point at = ClientToScreen(ui::Point{m_drawArea.left, y - title});
  m_preview.MoveWindow(at.x, at.y, w + 2, h + 2);
}

void CEditLogoDlg::ZoomIn() {
  // The last step allowed is from 11 to 12.
  if (m_canvas.Zoom() > 11) return;
  m_canvas.SetZoom(m_canvas.Zoom() + 1);
  AfterZoom();
}

void CEditLogoDlg::ZoomOut() {
  // At zoom 1 there is no smaller step, and z below would be 0.
  if (m_canvas.Zoom() <= 1) return;
  const int z = m_canvas.Zoom() - 1;
  gdi::Point s = m_canvas.Scroll();
  // The view's origin stays put in picture pixels.
  if (s.x) s.x -= s.x / z;
  if (s.y) s.y -= s.y / z;
  m_canvas.SetScroll(s.x, s.y);
  // The zoom is kept if the picture, from the scroll origin on, would fall short of 57 by 52 in
  // both directions. An unscrolled picture of 72 x 14 may still go to zoom 1, because 72 is not
  // below 57.
  if ((m_canvas.PictureWidth() - s.x) * z < 57 && (m_canvas.PictureHeight() - s.y) * z < 52) return;
  m_canvas.SetZoom(z);
  AfterZoom();
}

// The caller has already put the new zoom into the canvas; the drawing window and PlacePreview
// both take it from there.
void CEditLogoDlg::AfterZoom() {
  int w = 0, h = 0;
  m_pPicture->GetLogoSize(&w, &h);
  m_drawWnd.SetPictureSize(w, h, w, h);
  m_drawWnd.ApplyZoom(m_canvas.Zoom());
  PlacePreview();
  m_drawWnd.Invalidate();
}

void CEditLogoDlg::SelectTool(int tool) {
  // m_nReturnTool starts at -1, so going back to a tool that was never remembered changes nothing.
  if (tool < 0) return;
  m_drawWnd.ClearStylusDown();
  // The select tool (0) and the text tool (7) may hold unfinished work, which is ended before
  // another tool takes over, and also before a zoom step.
  if (m_nTool == 7 || m_nTool == 0) EndTextAndSelection();
  if (tool == 0) {
    // The selection edit holds the focus for as long as the selection lives; its EN_KILLFOCUS
    // handler ends the selection.
    m_selectionEdit.SetFocus();
    m_drawWnd.DropSelection();
  } else if (tool == 7) {
    m_drawWnd.DropSelection();
    // The new text is started before the edit is emptied, because emptying it can raise EN_CHANGE
    // and so reach OnTextChanged.
    m_drawWnd.StartNewText();
    m_textEdit.SetWindowText(u"");
    m_textEdit.SetFocus();
    if (theUiHelper) theUiHelper->ShowSip(this);
  }
  // Zooming is a single step: it returns before m_nTool is set, so the tool in use stays.
  if (tool == 2) return ZoomIn();
  if (tool == 3) return ZoomOut();
  // Tools 12 and 13 pick one colour, after which PickColourAt returns to the tool remembered here.
  if (tool == 12 || tool == 13) m_nReturnTool = m_nTool;
  m_nTool = tool;
  m_drawWnd.SetTool(tool);
}

void CEditLogoDlg::PickColourAt(int x, int y) {
  m_colours.SetTappedSwatch(m_nTool == 12);
  m_colours.SetColour(m_canvas.PickColour(m_nTool, x, y));
  // SelectTool does not tell the palette, so its mark is moved separately.
  m_palette.SetTool(m_nReturnTool);
  SelectTool(m_nReturnTool);
}

void CEditLogoDlg::SetPenWidth(int width) {
  m_canvas.SetPenWidth(width);
  m_drawWnd.ClearStylusDown();
}

void CEditLogoDlg::SetColours(gdi::Color foreground, gdi::Color background) {
  m_canvas.SetForeground(foreground);
  m_canvas.SetBackground(background);
}

void CEditLogoDlg::EndTextAndSelection() {
  // Focus notices can come while there is no drawing window, hence the handle check.
  if (m_drawWnd.GetSafeHwnd() && m_drawWnd.HasSelectionOrText()) m_drawWnd.EndTextOrSelection();
}

void CEditLogoDlg::MapEditMenu() {
  MapCommand(kUndo, [this] { OnUndo(); });
  MapCommand(kCut, [this] { OnCut(); });
  MapCommand(kCopy, [this] { OnCopy(); });
  MapCommand(kPaste, [this] { OnPaste(); });
  MapUpdateUI(kUndo, [this](ui::CmdUI& ui) { ui.Enable(m_drawWnd.IsUndoAvailable()); });
  // HasSelectionOrText is true for a text as well, so the tool is tested too: cut and copy work on
  // a selection only.
  auto selection = [this](ui::CmdUI& ui) { ui.Enable(m_nTool == 0 && m_drawWnd.HasSelectionOrText()); };
  MapUpdateUI(kCut, selection);
  MapUpdateUI(kCopy, selection);
  MapUpdateUI(kPaste, [](ui::CmdUI& ui) { ui.Enable(ui::Clipboard::HasBitmap()); });
}

void CEditLogoDlg::OnUndo() {
  // A text being typed and a selection end first, so the undo takes back
  // the whole of them and the next stroke starts afresh.
  EndTextAndSelection();
  m_canvas.Undo();
  m_drawWnd.RepaintAll();
  // Undo goes back one step and is then disabled until the next change.
  m_drawWnd.SetUndoAvailable(false);
}

void CEditLogoDlg::OnCopy() {
  if (!m_canvas.CopySelection(false, this, m_drawWnd.GetSelection()))
    theTextStore.MessageBox(kTextLogoOperationFailed);
}

void CEditLogoDlg::OnCut() {
  // A failed cut returns before the drawing is marked as changed or undoable.
  if (!m_canvas.CopySelection(true, this, m_drawWnd.GetSelection())) {
    theTextStore.MessageBox(kTextLogoOperationFailed);
    return;
  }
  m_drawWnd.DropSelection();
  m_drawWnd.SetModified(true);
  m_drawWnd.SetUndoAvailable(true);
  m_drawWnd.RepaintAll();
}

void CEditLogoDlg::OnPaste() {
  // An earlier paste still pending is settled first, with its undo state saved before it ends.
  if (m_canvas.IsPastePending()) {
    m_canvas.SaveUndo(false);
    m_canvas.EndPaste();
  }
  EndTextAndSelection();
  const ui::Rect r = m_canvas.Paste(this, SelectedKind());  // tells the user of a failure
  // An empty rectangle means nothing was pasted, so the tool and the changed mark stay as they
  // were.
  if (r.IsEmpty()) return;
  // The select tool everywhere, so the pasted picture moves under the
  // stylus instead of being drawn on.
  m_nTool = 0;
  // The tool is set piece by piece, as SelectTool(0) would also call DropSelection and start input
  // anew.
  m_drawWnd.SetTool(0);
  m_palette.SetTool(0);
  // The focus moves before SetSelection: a text edit losing it raises EN_KILLFOCUS, whose handler
  // would end a selection already set.
  m_selectionEdit.SetFocus();
  m_drawWnd.SetSelection(r);
  m_drawWnd.SetModified(true);
  m_drawWnd.SetUndoAvailable(true);
  m_drawWnd.RepaintAll();
}

void CEditLogoDlg::OnSend() {
  CLogoPicture copy;
  const int kind = SelectedKind();
  if (!copy.NewBlank(kind)) return;
  m_canvas.RenderPicture(copy, kind);
  // The copy is a local object; that is enough because DoModal returns before it goes out of
  // scope.
  CSendLogoDlg send(m_pPage, &copy, this);
  send.DoModal();
}

void CEditLogoDlg::OnUpload() {
  // The conversion gives the phone's kind and size to a copy; the edited
  // picture keeps its own.
  CLogoPicture copy;
  const int kind = SelectedKind();
  if (!copy.NewBlank(kind)) {
    theTextStore.MessageBox(kTextLogoOperationFailed);
    return;
  }
  m_canvas.RenderPicture(copy, kind);
  // Either way the conversion works on the copy in place, and anything but a yes ends the upload
  // without a message.
  const bool convert = m_convertForUpload
                           ? m_convertForUpload(copy)
                           : CIconConvertDlg(&copy, m_pPage, CIconConvertDlg::kUploadMode, this).DoModal() == ui::IDOK;
  if (!convert) return;
  ui::WaitCursor wait;
  CPhoneLink* link = m_pPage ? m_pPage->m_pPhoneLink : nullptr;
  // A missing page or link gives the same message as an upload that failed.
  if (!link || !link->UploadLogo(&copy)) theTextStore.MessageBox(kTextLogoUploadFailed);
}

void CEditLogoDlg::OnOK() {
  // This can return with the dialog still open, after a cancelled question, a chooser left without
  // a path or a failed save, so IsEnded is asked before the panel is lowered.
  CloseEditor();
  // The program's dialogs lower the input panel on OK.
  if (IsEnded()) ui::InputPanel::Hide();
}

bool CEditLogoDlg::ChooseSavePath(WStringView proposed, WStringView defaultExt, WString& path) {
  CDocFileDialog chooser(false, defaultExt, proposed, ui::OFN_OVERWRITEPROMPT, LoadText(kTextLogoFilter), this);
  if (chooser.DoModal() != ui::IDOK) return false;
  path = chooser.GetPathName();
  return !path.empty();
}

void CEditLogoDlg::CloseEditor() {
  // An unchanged drawing closes without a question and reports IDCANCEL.
  if (!m_drawWnd.IsModified()) {
    EndDialog(ui::IDCANCEL);
    return;
  }
  CSaveFileDlg question(false, this);
  const intptr_t answer = question.DoModal();
  if (answer == CSaveFileDlg::kDontSave) {
    // OnTypeChange has already changed the kind in the picture itself, so declining to save must
    // undo that.
    m_pPicture->SetKind(m_nKindAtOpening, LOGO_OPERATOR, "");
    EndDialog(ui::IDCANCEL);
    return;
  }
  // Any other answer keeps the editor open.
  if (answer != CSaveFileDlg::kSave && answer != CSaveFileDlg::kSaveAs) return;
  // A picture without a file is saved as a new one.
  const bool isNew = m_bNewPicture || m_pPicture->GetPath().empty();
  WString proposed;
  if (isNew) {
    proposed = m_pPage ? m_pPage->m_folder : WString(u"\\My Documents");
    // The folder may come without its closing backslash: \My Documents becomes \My
    // Documents\NewLogo.
    if (proposed.empty() || proposed.back() != u'\\') proposed += u'\\';
    proposed += u"NewLogo";
  } else {
    proposed = m_pPicture->GetPath();
  }
  WString path;
  if (answer == CSaveFileDlg::kSaveAs || isNew) {
    // The last three characters of the old path serve as the extension, so a path ending in
    // logo.gif gives gif; a new picture gets bmp.
    const WString ext = isNew || proposed.size() < 3 ? WString(u"bmp") : proposed.substr(proposed.size() - 3);
    // Left without a path: back to the editor, the drawing kept.
    if (!ChooseSavePath(proposed, ext, path)) return;
  } else {
    path = proposed;
  }
  const int kind = SelectedKind();
  // Rendering waits until the path is settled, so leaving the chooser does not write the canvas
  // into the picture.
  m_canvas.RenderPicture(*m_pPicture, kind);
  // After a failed save the dialog stays open with the drawing, and the user can try another path.
  if (!m_pPicture->SaveFile(path)) {
    theTextStore.MessageBox(kTextLogoOperationFailed);
    return;
  }
  EndDialog(ui::IDOK);
}
