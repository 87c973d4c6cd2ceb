#pragma once
// A scripted driver object for the phone-interface tests, handed out by the
// test driver libraries through DorsanTestDriverHub. Every call it gets is
// written to one log, so a test reads what the phone interface did in
// order; the script decides the answers.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "driverapi/PhoneProfile.h"
#include "driverapi/dPhone.h"
#include "tests/phone/TestDriverHub.h"

namespace fakedriver {

struct Script {
  std::set<int> accepting;        // library numbers whose driver accepts
  std::set<int> nullFactory;      // library numbers whose CreateInstance answers null
  std::deque<int> openResults;    // next dPhone::open answers; 1 when empty
  std::deque<int> beginResults;   // next dPhone::beginSession answers; 1 when empty
  std::function<DriverResult(DriverCommand, PhoneRequest*)> execute;  // RES_OK when empty
  int32_t controlResult = 1;
  intptr_t obexSession = 0;       // what CTL_GET_OBEX stores
  DriverResult rawResult = RES_OK;
};

inline Script g_script;
// Written from the caller's thread and, for abort, from another one.
inline std::mutex g_logMutex;
inline std::vector<std::string> g_log;
inline class Driver* g_current = nullptr;  // the live driver that accepted

inline void Log(std::string line) {
  std::lock_guard lock(g_logMutex);
  g_log.push_back(std::move(line));
}

template <class T>
T Next(std::deque<T>& queue, T fallback) {
  if (queue.empty()) return fallback;
  T v = queue.front();
  queue.pop_front();
  return v;
}

class Driver : public dPhone {
 public:
  Driver(int number, PhoneProfile* profile) : number_(number), profile_(profile) {
    Log("create " + std::to_string(number));
  }
  ~Driver() override {
    Log("destroy " + std::to_string(number_));
    if (g_current == this) g_current = nullptr;
  }
  int acceptProfile() override {
    bool yes = g_script.accepting.count(number_) != 0;
    if (yes) g_current = this;
    return yes ? 1 : 0;
  }
  // As every driver: an open link must be closed before it opens again.
  int open(int32_t type, const char16_t* port) override {
    port_ = port;
    Log("open " + std::to_string(type));
    int result = Next(g_script.openResults, 1);
    if (open_) return 0;
    open_ = result != 0;
    return result;
  }
  void close() override {
    Log("close");
    open_ = false;
  }
  int beginSession(int32_t type, int32_t argument) override {
    Log("begin " + std::to_string(type) + " " + std::to_string(argument));
    return Next(g_script.beginResults, 1);
  }
  void endSession() override { Log("end"); }
  void abort() override {
    Log("abort");
    aborted = true;
  }
  int connect(int32_t) override { return 1; }
  int disconnect() override { return 1; }
  DriverResult execute(DriverCommand command, PhoneRequest* request) override {
    Log("exec " + std::to_string(command));
    lastRequest = request;
    return g_script.execute ? g_script.execute(command, request) : RES_OK;
  }
  int32_t control(DriverControl code, intptr_t value) override {
    Log("control " + std::to_string(code));
    if (code == CTL_SET_EVENT_CALLBACK) callback = reinterpret_cast<DriverEventCallback>(value);
    if (code == CTL_GET_OBEX && g_script.controlResult) *reinterpret_cast<intptr_t*>(value) = g_script.obexSession;
    return g_script.controlResult;
  }
  DriverResult sendRawAT(const char* text, char* reply, size_t replySize, RawLineHook hook) override {
    Log(std::string("raw ") + (text ? text : "(null)") + " " + std::to_string(replySize));
    rawReply = reply;
    rawHook = hook;
    return g_script.rawResult;
  }
  int isConnected() override { return 7; }

  int number() const { return number_; }
  PhoneProfile* profile() const { return profile_; }
  const char16_t* port() const { return port_; }

  PhoneRequest* lastRequest = nullptr;
  DriverEventCallback callback = nullptr;
  char* rawReply = nullptr;
  RawLineHook rawHook = nullptr;
  std::atomic<bool> aborted{false};

 private:
  int number_;
  PhoneProfile* profile_;
  const char16_t* port_ = nullptr;
  bool open_ = false;
};

inline void Reset() {
  g_script = Script{};
  std::lock_guard lock(g_logMutex);
  g_log.clear();
}

inline std::vector<std::string> TakeLog() {
  std::lock_guard lock(g_logMutex);
  std::vector<std::string> out;
  out.swap(g_log);
  return out;
}

// The log lines that begin with prefix, in order.
inline std::vector<std::string> LogLines(const std::string& prefix) {
  std::lock_guard lock(g_logMutex);
  std::vector<std::string> out;
  for (const auto& l : g_log)
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

// True while the test driver library of that number is loaded.
inline bool ModuleLoaded(const std::string& dir, int number) {
  std::string path = dir + "/Dorsan" + std::to_string(number) + ".so";
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

}  // namespace fakedriver
