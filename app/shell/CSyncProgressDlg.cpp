#include "app/shell/CSyncProgressDlg.h"

#include <algorithm>
#include <vector>

#include "app/shell/CUiHelper.h"
#include "app/shell/HelpViewer.h"
#include "platform/core/Thread.h"
#include "platform/gdi/Brush.h"
#include "platform/text/CTextStore.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Resources.h"
#include "platform/ui/WindowTextSink.h"

using platform::WString;
using platform::WStringView;

namespace {

// The worker's status texts reach the dialog as this message.
constexpr uint32_t kMsgStatusText = 0x8109;
// The join looks at the worker this often and asks the cancel again every
// kCancelRepeatSteps looks.
constexpr int kCancelWaitStepMs = 5;
constexpr int kCancelRepeatSteps = 20;
constexpr int kAnimHeight = 48;
constexpr int kAnimGapBelowStatus = 10;
constexpr int kPictureMargin = 12;
constexpr int kPictureTop = 8;

const ui::DialogItem kItems[] = {
    ui::DlgCenterLabel(CSyncProgressDlg::kStatusId, u"", 4, 8, 127, 10),
    ui::DlgProgress(CSyncProgressDlg::kProgressId, 4, 66, 127, 9),
    ui::DlgDefButton(ui::IDOK, u"Cancel", 40, 84, 55, 14),
};
const ui::DialogTemplate kTemplate{CSyncProgressDlg::kDialogId, u"Synchronizing", 135, 133, u"Tahoma", 10,
                                   ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU, kItems};
const ui::DialogRegistration kTemplateRegistration(kTemplate);

// The animation's place, kept for the whole run: -1 until the first step.
std::atomic<int> g_animStep{-1};

// The dialogs whose worker was started (user-interface thread only).
std::vector<CSyncProgressDlg*>& Shown() {
  static std::vector<CSyncProgressDlg*> shown;
  return shown;
}

}  // namespace

const ui::DialogTemplate& SyncProgressTemplate() { return kTemplate; }

// ---------------------------------------------------------------------------
// CTransferAnimWnd

int CTransferAnimWnd::OnCreate(ui::CreateStruct& cs) {
  RegisterCoreServiceBitmaps();
  if (auto b = ui::Resources::LoadBitmap(219)) m_leftPicture = *b;
  if (auto b = ui::Resources::LoadBitmap(220)) m_rightPicture = *b;
  int width = cs.rect.Width();
  m_left = {kPictureMargin, kPictureTop, kPictureMargin + m_leftPicture.Width(),
            kPictureTop + m_leftPicture.Height()};
  m_right = {width - kPictureMargin - m_rightPicture.Width(), kPictureTop, width - kPictureMargin,
             kPictureTop + m_rightPicture.Height()};
  return ui::Window::OnCreate(cs);
}

void CTransferAnimWnd::SetStep(bool rightward, int place) {
  if (auto b = ui::Resources::LoadBitmap(rightward ? 169 : 168)) m_markerPicture = *b;
  m_bRightward = rightward;
  int width = GetClientRect().Width();
  int ew = m_rightPicture.Width(), eh = m_rightPicture.Height();
  int mw = m_markerPicture.Width(), mh = m_markerPicture.Height();
  int gap = (width - 2 * ew - 3 * mw - 24) / 4;
  int left = ew + kPictureMargin + place * gap + (place - 1) * mw;
  int top = kPictureTop + (eh - mh) / 2;
  m_marker = {left, top, left + mw, top + mh};
  ui::Rect strip{m_left.right, 0, m_right.left, GetClientRect().bottom};
  InvalidateRect(&strip, true);
}

void CTransferAnimWnd::OnPaint() {
  ui::PaintDC dc(this);
  dc.FillRect(GetClientRect(), gdi::Brush::SysColor(gdi::COLOR_STATIC));
  auto draw = [&](const gdi::Bitmap& b, const ui::Rect& r) {
    if (b.Width() > 0) dc.TransparentBlt(r.left, r.top, b.Width(), b.Height(), b, 0, 0, b.Width(), b.Height(), kKeyColour);
  };
  draw(m_leftPicture, m_left);
  draw(m_rightPicture, m_right);
  if (!m_marker.IsEmpty()) draw(m_markerPicture, m_marker);
  m_bFirstPaint = false;
}

// ---------------------------------------------------------------------------
// CSyncProgressDlg

CSyncProgressDlg::CSyncProgressDlg(ui::Window* parent) : ui::Dialog(kTemplate, parent) {
  AddCoreServiceStrings();
  MapMessage(kMsgStatusText, [this](ui::WPARAM, ui::LPARAM l) -> ui::LRESULT {
    if (ui::Window* status = GetDlgItem(kStatusId)) status->SetWindowText(reinterpret_cast<const char16_t*>(l));
    return 0;
  });
}

CSyncProgressDlg::~CSyncProgressDlg() {
  auto& shown = Shown();
  shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
  // Never leave a worker behind that reads this object.
  if (m_worker.joinable()) {
    job.cancelRequested = 1;
    if (job.cancelRoutine && job.running) job.cancelRoutine(*this);
    JoinWorker();
  }
}

void CSyncProgressDlg::JoinWorker() {
  if (!m_worker.joinable()) return;
  // Calls the worker makes on the user-interface thread meanwhile (a
  // conflict dialog) are refused, so this wait cannot block the worker. A
  // cancel is asked again at each step: a phone wait that began after it
  // (a link brought up again) would not have seen it.
  int looks = 0;
  ui::WaitForWorker(
      [this, &looks] {
        if (job.running && job.cancelRequested && job.cancelRoutine && ++looks % kCancelRepeatSteps == 0)
          job.cancelRoutine(*this);
        return job.running == 0;
      },
      kCancelWaitStepMs);
  m_worker.join();
}

namespace {
std::atomic<int> g_runningJobs{0};
}  // namespace

int CSyncProgressDlg::RunningJobs() { return g_runningJobs.load(); }

void CSyncProgressDlg::StopForExit(bool hard) {
  for (CSyncProgressDlg* d : Shown()) {
    if (!d->job.running) continue;
    if (!hard && !d->m_bStoppedForExit && d->job.stopRoutine) {
      d->m_bStoppedForExit = true;
      d->job.stopRoutine(*d);
    } else if ((hard || !d->job.stopRoutine) && !d->m_bCancelledForExit) {
      // The worker still posts its end: the dialog then closes as after
      // a finished run.
      d->m_bStoppedForExit = d->m_bCancelledForExit = true;
      if (d->job.cancelRoutine) d->job.cancelRoutine(*d);
    }
  }
}

bool CSyncProgressDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  job.cancelRequested = 0;
  job.running = 1;
  ++g_runningJobs;
  m_hSelf = GetSafeHwnd();
  Shown().push_back(this);
  ui::Handle self = m_hSelf;
  m_worker = platform::StartThread("SyncWorker", [this, self] {
    int r = job.workerRoutine ? job.workerRoutine(*this) : 0;
    job.result = r;
    bool cancelled = job.cancelRequested != 0;
    job.running = 0;
    --g_runningJobs;
    // A post to a dialog that is gone is dropped.
    if (!cancelled) ui::Window::Post(self, ui::WM_COMMAND, ui::IDOK, 0);
  });
  if (job.timerRoutine) job.timerRoutine(*this);
  m_nTimerId = static_cast<int>(SetTimer(kTimerId, kTimerMs));

  ui::Rect client = GetClientRect();
  int top = kPictureTop;
  if (ui::Window* status = GetDlgItem(kStatusId)) top = ScreenToClient(status->GetWindowRect()).bottom;
  top += kAnimGapBelowStatus;
  m_anim.Create(u"", ui::WS_CHILD | ui::WS_VISIBLE, {0, top, client.Width(), top + kAnimHeight}, this,
                CTransferAnimWnd::kId);
  WindowTextSink sink(*this);
  theTextStore.LoadDialogTexts(kDialogId, sink);
  if (!job.title.empty()) SetWindowText(job.title);
  if (!job.showTransfer) m_anim.ShowWindow(ui::SW_HIDE);
  return true;
}

void CSyncProgressDlg::OnTimer(uint32_t id) {
  if (static_cast<int>(id) != m_nTimerId || m_bInTimer) return;
  m_bInTimer = true;
  if (job.timerRoutine) job.timerRoutine(*this);
  m_bInTimer = false;
}

void CSyncProgressDlg::Stop() {
  if (job.running) {
    job.cancelRequested = 1;
    if (ui::Window* status = GetDlgItem(kStatusId)) {
      status->SetWindowText(LoadText(65119));
      status->UpdateWindow();
    }
    if (job.cancelRoutine) job.cancelRoutine(*this);
  }
  JoinWorker();
  if (theUiHelper) theUiHelper->HideSip(this);
  if (m_nTimerId != -1) KillTimer(static_cast<uint32_t>(m_nTimerId));
  m_nTimerId = -1;
  EndDialog(ui::IDOK);
}

void CSyncProgressDlg::OnOK() { Stop(); }
void CSyncProgressDlg::OnCancel() { Stop(); }

bool CSyncProgressDlg::OnHelpInfo() {
  ShowProgramHelp();
  return true;
}

void CSyncProgressDlg::OnActivate(uint32_t state, ui::Window* other, bool minimized) {
  ui::Dialog::OnActivate(state, other, minimized);
  if (state != ui::WA_INACTIVE && theUiHelper) theUiHelper->CheckExternalRequest(this);
}

void CSyncProgressDlg::SetStatusText(WStringView text) {
  if (ui::IsUiThread()) {
    if (ui::Window* status = GetDlgItem(kStatusId)) status->SetWindowText(text);
    return;
  }
  ui::Window::PostText(m_hSelf, kMsgStatusText, 0, text);
}

void CSyncProgressDlg::SetProgress(int lower, int upper, int position) {
  auto* bar = GetDlgItemAs<ui::ProgressBar>(kProgressId);
  if (!bar) return;
  if (lower == upper) --lower;
  int curLower = 0, curUpper = 0;
  bar->GetRange(curLower, curUpper);
  if (curLower != lower || curUpper != upper) bar->SetRange(lower, upper);
  bar->SetPos(std::clamp(position, std::min(lower, upper), std::max(lower, upper)));
}

void CSyncProgressDlg::StepAnimation(bool rightward) {
  if (!m_anim.IsAlive()) return;
  int s = g_animStep;
  int place = (s >= 1 && s <= 3) ? s : (rightward ? 3 : 1);
  m_anim.SetStep(rightward, place);
  g_animStep = rightward ? place % 3 + 1 : (place == 1 ? 3 : place - 1);
}

int CSyncProgressDlg::AnimationStep() { return g_animStep; }
void CSyncProgressDlg::ResetAnimationStep() { g_animStep = -1; }
