#pragma once
// The "Edit Logo" dialog: the drawing kit (canvas, drawing window, preview,
// tool palette, colour buttons) on one picture, the logo-type list, the Edit
// menu, Send... and Upload...; Close asks whether a changed picture is to be
// saved and saves it as a picture file.
#include <cstdint>
#include <functional>

#include "app/media/CColorButton.h"
#include "app/media/CLogoCanvas.h"
#include "app/media/CLogoDrawWnd.h"
#include "app/media/CLogoPreviewWnd.h"
#include "app/media/CToolPalette.h"
#include "app/media/ILogoEditHost.h"
#include "app/shell/CCeCommandBar2.h"
#include "platform/core/Text.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Edit.h"

class CLogoPicture;
class CPageView;

class CEditLogoDlg : public ui::Dialog, public ILogoEditHost {
 public:
  static constexpr uint32_t kDialogId = 143;
  static constexpr uint32_t kTypeLabel = 1006;
  static constexpr uint32_t kTypeList = 1003;
  static constexpr uint32_t kPaletteAnchor = 1179;
  static constexpr uint32_t kColourPlace = 1238;
  static constexpr uint32_t kReadout = 1191;
  static constexpr uint32_t kTextEdit = 1000;
  static constexpr uint32_t kSelectionEdit = 1001;
  static constexpr uint32_t kSendButton = 1069;
  static constexpr uint32_t kUploadButton = 1070;
  static constexpr uint32_t kEditMenu = 218;
  static constexpr uint32_t kUndo = 32951;
  static constexpr uint32_t kCut = 33018;
  static constexpr uint32_t kCopy = 33019;
  static constexpr uint32_t kPaste = 33020;
  static constexpr int kDrawWidth = 172;
  static constexpr int kDrawHeight = 157;

  // The run ends with 1 after a save, 2 otherwise. page: its folder, phone
  // link and frame services (may be null, as in tests of the dialog alone).
  CEditLogoDlg(CLogoPicture* picture, CPageView* page, bool newPicture, ui::Window* parent = nullptr);
  ~CEditLogoDlg() override;

  void SelectTool(int tool) override;
  void PickColourAt(int x, int y) override;
  void SetPenWidth(int width) override;
  void SetColours(gdi::Color foreground, gdi::Color background) override;

  void OnTypeChange();
  void CloseEditor();
  void OnSend();
  void OnUpload();
  void OnUndo();
  void OnCut();
  void OnCopy();
  void OnPaste();

  // Upload's conversion of the copy to the phone's kind; true to upload.
  // Unset, the Icon Conversion dialog does it with the user; tests may
  // stand in for it.
  std::function<bool(CLogoPicture& copy)> m_convertForUpload;

  CLogoCanvas& Canvas() { return m_canvas; }
  CLogoDrawWnd& DrawWnd() { return m_drawWnd; }
  CToolPalette& Palette() { return m_palette; }
  CColorButton& Colours() { return m_colours; }
  CLogoPreviewWnd& Preview() { return m_preview; }
  ui::Edit& TextEdit() { return m_textEdit; }
  CCeCommandBar2& CommandBar() { return m_commandBar; }
  int CurrentTool() const { return m_nTool; }
  int KindAtOpening() const { return m_nKindAtOpening; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void ApplyKind(int kind);
  void PlacePreview();
  void ZoomIn();
  void ZoomOut();
  void AfterZoom();
  int SelectedKind() const;
  void UpdateSendButton();
  void EndTextAndSelection();
  bool ChooseSavePath(platform::WStringView proposed, platform::WStringView defaultExt, platform::WString& path);
  void MapEditMenu();

  CLogoPicture* m_pPicture;
  CPageView* m_pPage;
  bool m_bNewPicture;
  int m_nKindAtOpening = 0;
  int m_nPreviousKind = -1;
  int m_nTool = 4;
  int m_nReturnTool = -1;
  int m_nClientWidth = 0;
  ui::Rect m_drawArea;
  CLogoCanvas m_canvas;
  CLogoDrawWnd m_drawWnd;
  CLogoPreviewWnd m_preview;
  CToolPalette m_palette;
  CColorButton m_colours;
  ui::Edit m_textEdit;
  ui::Edit m_selectionEdit;
  CCeCommandBar2 m_commandBar;
};
