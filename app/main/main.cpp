// Kalumo: manages a GSM phone over a serial cable, USB or Bluetooth serial.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/dialer/CDialerView.h"
#include "app/media/CLogoView.h"
#include "app/media/CRingtoneView.h"
#include "app/phonebook/CPhonebookView.h"
#include "app/phonebook/CRecipientPickerDlg.h"
#include "app/shell/CKalumoApp.h"
#include "app/shell/CMainFrame.h"
#include "app/sms/CSmsView.h"
#include "platform/core/DevicePath.h"
#include "platform/core/TerminationWatch.h"
#include "platform/core/ThreadCheck.h"

namespace {

constexpr const char* kHelp =
    "usage: Kalumo [Load0|Load1|Load2|Load3|Load4]\n"
    "\n"
    "Manages a GSM phone: phonebook, messages, dialer, logos and ring tones.\n"
    "The word names the first page: Load0 phonebook, Load1 messages, Load2 ring\n"
    "tones, Load3 logos, Load4 dialer.\n"
    "\n"
    "The phone: every data file (extension klf) has a settings file of the same\n"
    "name (extension kld) that names the phone's port. To use a real phone,\n"
    "choose File > Settings..., Serial, and pick its port from the list or type\n"
    "its device path into the port box:\n"
    "  /dev/serial/by-id/...          a USB phone or modem, by a name that stays\n"
    "  /dev/ttyACM0 or /dev/ttyUSB0   a phone or modem on USB\n"
    "  /dev/rfcomm0                   a phone bound as Bluetooth serial port\n"
    "  /dev/ttyS0                     a serial cable\n"
    "or write the settings before starting:\n"
    "  kalumo-phone-settings --port /dev/ttyACM0\n"
    "(scripts/run --phone /dev/ttyACM0 does this for you). Without any phone\n"
    "configured, scripts/run starts the simulated phone and points Kalumo at it.\n"
    "A new data file is \\My Documents\\Phone.klf unless you name another.\n"
    "\n"
    "IrMC contact sync of phones whose model is not served through the AT\n"
    "driver's own OBEX session goes over OBEX on the same port: a serial device,\n"
    "a Unix socket path, or for Bluetooth an rfcomm device bound to the phone's\n"
    "address and its IrMC sync channel (rfcomm bind 1 ADDRESS CHANNEL). The\n"
    "registry key SOFTWARE\\Kelto\\Dorsan\\IrMC overrides it (Transport\n"
    "bluetooth with Address and Channel, device with Device, or descriptor).\n"
    "\n"
    "Files: $KALUMO_HOME, else $XDG_DATA_HOME/kalumo, else ~/.local/share/kalumo\n"
    "holds the device root (root/, with My Documents), the registry and the\n"
    "contact store.\n";

}  // namespace

#ifdef KALUMO_THREAD_CHECK
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
  return platform::kThreadCheckSuppressions;
}
#endif

int main(int argc, char** argv) {
  // Before any other thread: a log-out (SIGTERM), Ctrl+C (SIGINT) or a closed
  // terminal (SIGHUP) saves as Exit does.
  platform::TerminationWatch terminationWatch;
  platform::KeepThreadCheckLibrariesLoaded();
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  if (!platform::ChooseKalumoHome()) {
    std::fputs(platform::kNoHomeMessage, stderr);
    return 1;
  }
  // A link that goes away under a write (a phone's socket closing while the
  // OBEX library sends) must end in a failed write, not kill the program.
  std::signal(SIGPIPE, SIG_IGN);
  // The five pages, one per slot of the frame.
  CMainFrame::SetPageCreator(CPhonebookView::kPageIndex, &CPhonebookView::CreatePage);
  CMainFrame::SetPageCreator(CSmsView::kPageIndex, &CSmsView::CreatePage);
  CMainFrame::SetPageCreator(CDialerView::kPageIndex, &CDialerView::CreatePage);
  CMainFrame::SetPageCreator(3, &CLogoView::CreatePage);
  CMainFrame::SetPageCreator(4, &CRingtoneView::CreatePage);
  // "To..." without a page that offers recipients picks from the contacts.
  CMainFrame::SetRecipientPickerCreator(&CRecipientPickerDlg::Create);
  CKalumoApp app;
  app.SetCommandLine(argc, argv);
  return app.Run();
}
