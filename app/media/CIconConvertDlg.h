#pragma once
// The "Icon Conversion" dialog: turns a picture into one logo kind before
// it is uploaded to the phone (mode 1, the phone model's kind) or saved over
// its file (mode 0, any kind). The picture is shown zoomed and at real
// size, optionally scaled to fit the kind; on OK the picture holds the
// converted bitmap at the kind's size and depth, as an operator logo
// without a network code. Cancel leaves it as it was.
#include <cstdint>

#include "app/media/CLogoCanvas.h"
#include "app/media/CLogoDrawWnd.h"
#include "app/media/CLogoPreviewWnd.h"
#include "app/media/ILogoEditHost.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CLogoPicture;
class CPageView;

class CIconConvertDlg : public ui::Dialog, public ILogoEditHost {
 public:
  static constexpr uint32_t kDialogId = 307;
  static constexpr uint32_t kTypeLabel = 1006;
  static constexpr uint32_t kTypeCombo = 1003;
  static constexpr uint32_t kAreaAnchor = 1179;
  static constexpr uint32_t kBestFit = 1245;
  static constexpr int kAreaWidth = 226;
  static constexpr int kAreaHeight = 181;
  static constexpr int kShownWidth = 75;  // picture pixels at zoom 3
  static constexpr int kShownHeight = 60;

  enum Mode : int32_t { kConvertMode = 0, kUploadMode = 1 };

  // page: asked whether the phone is ready before an upload (may be null).
  CIconConvertDlg(CLogoPicture* picture, CPageView* page, int mode = kUploadMode, ui::Window* parent = nullptr);
  ~CIconConvertDlg() override;

  // The kind the combo shows.
  int GetKind() const { return m_nKind; }

  // ILogoEditHost: the dialog has no palette; the drawing window only pans.
  void SelectTool(int tool) override;
  void PickColourAt(int, int) override {}
  void SetPenWidth(int width) override { m_canvas.SetPenWidth(width); }
  void SetColours(gdi::Color foreground, gdi::Color background) override;

  void OnBestFit();
  void OnTypeChange();

  CLogoPicture* m_pPicture;
  CPageView* m_pPage;
  int32_t m_nMode;
  int32_t m_nPrevKind = -1;
  int32_t m_nKind = 0;
  CLogoCanvas m_canvas;
  CLogoDrawWnd m_draw;
  CLogoPreviewWnd m_preview;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void ApplyKind(int kind);
  void PlacePreview();
  void RepaintBoth();
  ui::Rect DrawingArea() const;
  ui::ComboBox* Combo() const { return GetDlgItemAs<ui::ComboBox>(kTypeCombo); }
};
