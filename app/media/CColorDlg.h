#pragma once
// The Color Dialog (297): 48 fixed colours and the program's 16 user-defined
// colours in a grid of cells; Define Color opens dialog 298 for a colour of
// one's own, which replaces the user cell chosen last.
#include <array>

#include "platform/core/Text.h"
#include "platform/gdi/Types.h"
#include "platform/ui/Dialog.h"

class CColorDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 297;
  static constexpr uint32_t kTitle = 1246, kUserLabel = 1006, kDefineColor = 1142;
  static constexpr int kRows = 8, kColumns = 8, kFixedRows = 6;
  using UserColours = std::array<gdi::Color, 16>;

  explicit CColorDlg(ui::Window* parent = nullptr);
  // 24 (default) or 2: the two-bit kind gets only its greys.
  void SetDepth(int depth) { m_depth = depth; }
  void SetTitle(platform::WStringView text) { m_title = platform::WString(text); }
  void SetUserColours(UserColours* colours) { m_pUserColours = colours; }
  gdi::Color GetColour() const { return m_colour; }
  // The one table of the program, white at start, kept while it runs.
  static UserColours& ProgramUserColours();

  ui::Rect CellRect(int row, int column) const;
  gdi::Color CellColour(int row, int column) const { return m_cells[row][column]; }

 protected:
  bool OnInitDialog() override;
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  void SelectCell(int row, int column);
  void OnDefineColor();

  int m_depth = 24;
  platform::WString m_title;
  UserColours* m_pUserColours = nullptr;
  std::array<std::array<gdi::Color, kColumns>, kRows> m_cells{};
  int m_step = 0;
  int m_row = 0, m_column = 0;
  int m_userRow = 6, m_userColumn = 0;
  ui::Rect m_focus;
  ui::Rect m_previousFocus;
  gdi::Color m_colour = gdi::Rgb(0, 0, 0);
};
