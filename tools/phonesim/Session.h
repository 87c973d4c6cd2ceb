#pragma once
// The phone's settings that commands change while a client talks to it
// (ATZ puts them back), and the state of its one voice call.
#include <string>

namespace phonesim {

enum class Charset { Gsm, Ira, Ucs2, Utf8, Hex, Latin1 };

enum class CallState {
  Idle,
  Dialling,  // ATD sent, far end not answered yet
  Active,
  Ringing,   // incoming call not answered yet
};

// How ATD answers: OK at once (most phones), or only when the far end
// answers (a few older phones hold the command until then).
enum class DialAnswer { AtOnce, OnConnect };

struct Session {
  bool echo = true;
  bool verbose = true;  // ATV1
  bool quiet = false;   // ATQ1
  int cmee = 0;         // 0 ERROR, 1 numeric codes, 2 texts
  Charset charset = Charset::Gsm;
  bool textMode = false;              // +CMGF=1
  std::string phonebook = "SM";       // +CPBS
  std::string readStore = "SM";       // +CPMS mem1 (list, read, delete)
  std::string writeStore = "SM";      // mem2 (write, send from store)
  std::string receiveStore = "SM";    // mem3 (new messages)
  int cnmiMode = 0, cnmiMt = 0, cnmiBm = 0, cnmiDs = 0, cnmiBfr = 0;
  int clip = 0;                       // +CLIP=1
  int cregMode = 0;                   // +CREG=n
  int copsFormat = 0;                 // 0 long name, 1 short name, 2 numeric
  int registration = 1;               // +CREG stat: 1 home network
  bool Registered() const { return registration == 1 || registration == 5; }  // home or roaming

  int sregs[13] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
};

}  // namespace phonesim
