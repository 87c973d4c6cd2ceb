#pragma once
// The Pocket Outlook application object: the contact store, logged on at
// first use and kept until the process ends.
#include <memory>
#include <string>

#include "platform/core/Text.h"
#include "platform/pim/ContactStore.h"

class COutlookContact;

class CPoomApp {
 public:
  // Null when log-on fails (after the message "Failure to logon to
  // application object." with the store's path and the reason, or kTextStoreInUse when another program held a
  // store that had to be made).
  static CPoomApp* GetInstance();
  // How the last log-on that failed went (Ok after one that succeeded).
  static pim::StoreResult& LastLogonResult();
  // What a failure message adds: a paragraph "PATH: the reason." after a
  // log-on that failed, else nothing.
  static platform::WString LastLogonNote();
  // Why the last log-on failed ("the folder is read-only", ...), empty
  // after one that succeeded: every later use of the store that finds no
  // application object can tell it.
  static std::string LastLogonError();
  // Tests: logs off, so that the next GetInstance logs on again (to the
  // store of the current $KALUMO_HOME).
  static void ResetInstance();

  int32_t CreateContact(COutlookContact& contact);
  pim::ContactStore* Store() { return &m_store; }
  bool IsLoggedOn() const { return m_bLoggedOn; }

 private:
  CPoomApp() = default;
  bool Logon();

  pim::ContactStore m_store;
  bool m_bLoggedOn = false;
};

// Shows a Pocket Outlook failure to the user (a message box with OK, when
// the program's user interface runs; always on the debug output).
void ShowPoomError(const char16_t* text, uint32_t textId = 0);

// Our own text where log-on said only that it failed.
constexpr int kTextStoreInUse = 65343;
