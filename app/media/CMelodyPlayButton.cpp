#include "app/media/CMelodyPlayButton.h"

#include <string>

#include "app/common/CMelody.h"
#include "app/media/CRingtoneEditDlg.h"
#include "app/media/CRingtoneListBase.h"
#include "app/media/CRingtoneView.h"
#include "app/media/RingtoneStrings.h"
#include "app/shell/CUiHelper.h"
#include "platform/core/Clock.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WaveMessages.h"

CMelodyPlayButton::CMelodyPlayButton() {
  AddRingtoneStrings();
  MapMessage(ui::MM_WOM_OPEN, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveOpen();
    return 0;
  });
  MapMessage(ui::MM_WOM_DONE, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveDone();
    return 0;
  });
  MapMessage(ui::MM_WOM_CLOSE, [this](ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    OnWaveClose();
    return 0;
  });
}

CMelodyPlayButton::~CMelodyPlayButton() {
  if (IsAlive()) DestroyWindow();
}

bool CMelodyPlayButton::CreateButton(ui::Point point, ui::Window* parent, uint32_t id) {
  return Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, ui::Rect::FromSize(point.x, point.y, kFaceWidth, kFaceHeight),
                parent, id);
}

void CMelodyPlayButton::OnPaint() {
  ui::PaintDC dc(this);
  ui::Rect client = GetClientRect();
  dc.FillSolidRect(client, gdi::Rgb(255, 255, 255));
  if (auto faces = ui::Resources::LoadBitmap(kFacesBitmap))
    dc.BitBlt(0, 0, kFaceWidth, kFaceHeight, *faces, m_bIdle ? 0 : kFaceWidth, 0, gdi::SRCAND);
}

void CMelodyPlayButton::SetPagePlaying(bool playing) {
  if (m_pPage) m_pPage->m_bPlaying = playing ? 1 : 0;
}

bool CMelodyPlayButton::LoadMelody() {
  CMelody melody;
  const CNoteList* source = nullptr;
  if (m_bBoundToEditor) {
    if (!m_pEditor) return false;
    std::string text = m_pEditor->BuildRtttl();
    if (!melody.ParseRtttl(text.c_str())) {
      theTextStore.MessageBox(kTextDataError);
      return false;
    }
    source = &melody;
  } else if (m_pBoundList) {
    int row = m_pBoundList->GetNextItem(-1, ui::LVNI_SELECTED);
    if (row < 0) return false;
    m_nSelectedRow = row;
    source = m_pBoundList->MelodyOfRow(row, melody);
  } else if (melody.LoadFile(m_filePath)) {
    source = &melody;
  }
  if (!source) return false;
  m_notes.Clear();
  m_notes.CopyFrom(*source);
  // Nothing to play: the device would never report a finished buffer.
  return m_notes.GetNoteCount() > 0;
}

bool CMelodyPlayButton::OpenDevice() {
  ui::Handle self = GetSafeHwnd();
  MelodyNotify notify = [self](platform::WaveMessage message) {
    ui::Window::Post(self, ui::WaveMessageNumber(message), 0, 0);
  };
  for (int attempt = 0; attempt < kOpenTries; ++attempt) {
    if (attempt) platform::Clock::Sleep(kOpenRetryMs);
    if (m_player.Open(notify)) return true;
  }
  return false;
}

void CMelodyPlayButton::OnLButtonDown(uint32_t, ui::Point) {
  if (m_bOpening || m_bStopping) return;
  if (!m_bIdle) {
    m_bStopping = 1;
    m_player.Stop();
    return;
  }
  // The device closed a moment ago: no new start yet (the bell repeats
  // through this button and would otherwise hammer the device).
  if (platform::Clock::TickCount64() < m_pauseEnd) return;
  if (!LoadMelody()) return;
  if (!OpenDevice()) {
    // The user pressed Play and hears nothing: say why. The dialer's bell
    // (which hears m_onClosed) falls back to its own bell instead.
    if (!m_onClosed) ui::AppMessageBox(LoadText(kTextNoSoundDevice), ui::MB_OK | ui::MB_ICONEXCLAMATION, kTextNoSoundDevice);
    return;
  }
  m_bOpening = 1;
  m_bIdle = 0;
  SetPagePlaying(true);
  if (m_bBoundToEditor && m_pEditor) m_pEditor->UpdateButtons();
  Invalidate();
}

void CMelodyPlayButton::OnWaveOpen() {
  if (m_bIdle) return;
  m_player.OnOpen();
  m_player.Play(&m_notes);
}

void CMelodyPlayButton::OnWaveDone() {
  // Buffers a stop returns are not the melody's end.
  if (m_bIdle || m_bStopping) return;
  if (m_bOpening) {
    m_bOpening = 0;
    Invalidate();
  }
  if (!m_player.OnBufferDone()) return;
  m_player.Close();
  m_bIdle = 1;
  m_bOpening = 0;
  Invalidate();
  if (!m_pPage && m_onFinished) m_onFinished();
}

void CMelodyPlayButton::OnWaveClose() {
  m_player.OnClose();
  m_bStopping = 0;
  m_bOpening = 0;
  m_bIdle = 1;
  SetPagePlaying(false);
  Invalidate();
  if (m_bBoundToEditor && m_pEditor) m_pEditor->UpdateButtons();
  if (!m_pPage && m_onClosed) m_onClosed();
  m_pauseEnd = platform::Clock::TickCount64() + kClosedPauseMs;
}

void CMelodyPlayButton::OnDestroy() {
  // Closed while playing (its dialog ended by an outside request): the
  // melody stops here, and the page may edit again.
  if (!m_bIdle || m_bOpening || m_bStopping) {
    m_player.Stop();
    SetPagePlaying(false);
    m_bIdle = 1;
    m_bOpening = 0;
    m_bStopping = 0;
  }
  ui::Window::OnDestroy();
}
