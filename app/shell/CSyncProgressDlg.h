#pragma once
// Runs a long phone operation (phonebook synchronisation, receiving and
// sending messages) on a worker thread while the user interface stays
// alive: status line, progress bar, transfer animation and a button that
// stops the operation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "app/shell/ProgressStatus.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Dialog.h"

class CSyncProgressDlg;

// What the dialog's user fills in before running it and reads afterwards.
struct SyncProgressJob {
  std::atomic<int32_t> running{0};
  std::atomic<int32_t> cancelRequested{0};
  int32_t operation = 0;  // the user's code (message page: 101, 102, 103)
  std::atomic<int32_t> result{0};
  // On the worker thread; its result becomes result.
  std::function<int(CSyncProgressDlg&)> workerRoutine;
  // On the user-interface thread when the user stops the operation.
  std::function<void(CSyncProgressDlg&)> cancelRoutine;
  // On the user-interface thread when the program must end: the operation
  // ends after the step in flight (without one, the cancel routine runs).
  std::function<void(CSyncProgressDlg&)> stopRoutine;
  // On the user-interface thread once at start and every 500 ms.
  std::function<void(CSyncProgressDlg&)> timerRoutine;
  // For the timer routine: what a long connect says instead of its state.
  ConnectWait connectWait;
  // A job that is no transfer with the phone (an import): its own title
  // in place of "Synchronizing", and no handheld-and-phone picture.
  platform::WString title;
  bool showTransfer = true;
};

// The handheld and the phone with a marker that moves between them.
class CTransferAnimWnd : public ui::Window {
 public:
  static constexpr uint32_t kId = 1110;
  static constexpr gdi::Color kKeyColour = 0xFEFFFF;

  void SetStep(bool rightward, int place);
  const ui::Rect& MarkerRect() const { return m_marker; }
  const ui::Rect& LeftRect() const { return m_left; }
  const ui::Rect& RightRect() const { return m_right; }

 protected:
  int OnCreate(ui::CreateStruct& cs) override;
  void OnPaint() override;

 private:
  gdi::Bitmap m_leftPicture, m_rightPicture, m_markerPicture;
  ui::Rect m_left, m_right, m_marker;
  bool m_bRightward = true;
  bool m_bFirstPaint = true;
};

class CSyncProgressDlg : public ui::Dialog {
 public:
  static constexpr uint32_t kDialogId = 152;
  static constexpr uint32_t kStatusId = 1041;
  static constexpr uint32_t kProgressId = 1047;
  static constexpr uint32_t kTimerId = 1;
  static constexpr uint32_t kTimerMs = 500;

  explicit CSyncProgressDlg(ui::Window* parent = nullptr);
  // Joins a worker that is still running (asking it to stop first).
  ~CSyncProgressDlg() override;

  // Callable from the worker thread: the text is posted as a copy.
  void SetStatusText(platform::WStringView text);
  void SetProgress(int lower, int upper, int position);
  void StepAnimation(bool rightward);
  bool IsWorkerRunning() const { return job.running != 0; }
  const CTransferAnimWnd& Animation() const { return m_anim; }

  // The animation's next place, from the process-wide step (tests).
  static int AnimationStep();
  // Progress dialogs whose operation has not ended (the frame holds phone
  // notices back meanwhile).
  static int RunningJobs();
  // The program must end (user-interface thread): every running operation
  // is asked to stop after its step in flight, or at once (its cancel
  // routine) when hard; each dialog closes once its worker has ended.
  static void StopForExit(bool hard);
  static void ResetAnimationStep();

  SyncProgressJob job;

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(uint32_t id) override;
  bool OnHelpInfo() override;
  void OnActivate(uint32_t state, ui::Window* other, bool minimized) override;

 private:
  // The button: stops a running worker, waits for it and closes.
  void Stop();
  void JoinWorker();

  std::thread m_worker;
  ui::Handle m_hSelf = 0;  // for the worker's posts
  bool m_bStoppedForExit = false;
  bool m_bCancelledForExit = false;
  int m_nTimerId = -1;
  bool m_bInTimer = false;
  CTransferAnimWnd m_anim;
};

// The dialog template (resource 152), registered with the framework.
const ui::DialogTemplate& SyncProgressTemplate();
// Registers the transfer pictures (bitmaps 168, 169, 219, 220).
void RegisterCoreServiceBitmaps();
