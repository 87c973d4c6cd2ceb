#pragma once
// The play button of the ring-tone editor, the information strips and the
// dialer's bell: plays a melody through the tone player and shows play or
// stop. The melody comes from the editor's text, from the selected row of
// a ring-tone list, or from a file.
#include <cstdint>
#include <functional>

#include "app/common/CMelodyPlayer.h"
#include "platform/melody/CNoteList.h"
#include "platform/core/Text.h"
#include "platform/melody/CNoteList.h"
#include "platform/ui/Window.h"

class CRingtoneEditDlg;
class CRingtoneListBase;
class CRingtoneView;

class CMelodyPlayButton : public ui::Window {
 public:
  static constexpr uint32_t kFacesBitmap = 187;
  static constexpr int kFaceWidth = 25;
  static constexpr int kFaceHeight = 24;
  static constexpr int kOpenTries = 10;
  static constexpr uint32_t kOpenRetryMs = 10;
  // After the device closed, a new start waits this long.
  static constexpr uint32_t kClosedPauseMs = 500;

  CMelodyPlayButton();
  ~CMelodyPlayButton() override;

  // A child of parent with its top-left corner at point, one face in size.
  bool CreateButton(ui::Point point, ui::Window* parent, uint32_t id);
  void SetFile(platform::WStringView path) { m_filePath = platform::WString(path); }

  bool IsIdle() const { return m_bIdle != 0; }
  bool IsOpening() const { return m_bOpening != 0; }
  bool IsStopping() const { return m_bStopping != 0; }

  CMelodyPlayer m_player;
  int32_t m_bOpening = 0;
  int32_t m_bStopping = 0;
  int32_t m_bIdle = 1;
  int32_t m_nSelectedRow = -1;
  CRingtoneListBase* m_pBoundList = nullptr;
  int32_t m_bBoundToEditor = 0;
  CNoteList m_notes;
  CRingtoneView* m_pPage = nullptr;
  platform::WString m_filePath;
  std::function<void()> m_onFinished;
  std::function<void()> m_onClosed;
  // The editor whose text plays (with m_bBoundToEditor).
  CRingtoneEditDlg* m_pEditor = nullptr;

 protected:
  void OnPaint() override;
  void OnLButtonDown(uint32_t flags, ui::Point point) override;
  void OnDestroy() override;

 private:
  bool LoadMelody();
  bool OpenDevice();
  void OnWaveOpen();
  void OnWaveDone();
  void OnWaveClose();
  void SetPagePlaying(bool playing);

  uint64_t m_pauseEnd = 0;  // clock time (ms) before which no start is taken
};
