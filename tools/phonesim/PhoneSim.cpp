#include "tools/phonesim/PhoneSim.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/core/Clock.h"
#include "platform/core/Thread.h"
#include "tools/phonesim/PtyLink.h"

namespace phonesim {
namespace {

using Steady = std::chrono::steady_clock;

// Makes a link to slave under a free one-letter name in folder: port
// fields are short. Empty (with *error) when none could be made.
std::string MakeOwnLink(const std::string& folder, const std::string& slave, std::string* error) {
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyz0123456789")) {
    std::string path = folder + "/" + c;
    if (::symlink(slave.c_str(), path.c_str()) == 0) return path;
    if (errno != EEXIST) {
      if (error) *error = path + ": " + std::strerror(errno);
      return {};
    }
  }
  if (error) *error = folder + ": no free link name";
  return {};
}

struct Pending {
  Output out;
  size_t sent = 0;
  bool armed = false;  // notBefore set, once the chunk reached the head of the queue
  Steady::time_point notBefore;
};

}  // namespace

PhoneSim::PhoneSim(PhoneState state, Options options) : phone_(std::move(state)), options_(std::move(options)) {
  phone_.SetDialAnswer(options_.dialAnswer);
}

std::unique_ptr<PhoneSim> PhoneSim::FromJson(std::string_view json, std::string* error, Options options) {
  auto state = PhoneState::FromJson(json, error);
  if (!state) return nullptr;
  return std::make_unique<PhoneSim>(std::move(*state), std::move(options));
}

std::unique_ptr<PhoneSim> PhoneSim::FromFile(const std::string& path, std::string* error, Options options) {
  auto state = PhoneState::FromFile(path, error);
  if (!state) return nullptr;
  return std::make_unique<PhoneSim>(std::move(*state), std::move(options));
}

PhoneSim::~PhoneSim() { Stop(); }

bool PhoneSim::Start(std::string* error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable()) {
    if (error) *error = "already running";
    return false;
  }
  link_ = std::make_unique<PtyLink>();
  if (!link_->Open(error)) return false;
  linkPath_ = options_.linkPath;
  ownLink_ = false;
  const char* folder = std::getenv("KALUMO_PHONESIM_LINKS");
  if (linkPath_.empty() && folder && *folder) {
    linkPath_ = MakeOwnLink(folder, link_->SlavePath(), error);
    if (linkPath_.empty()) {
      link_->Close();
      return false;
    }
    ownLink_ = true;
  } else if (!linkPath_.empty() && !link_->PointLink(linkPath_, error)) {
    link_->Close();
    return false;
  }
  slavePath_ = link_->SlavePath();
  linkUp_ = true;
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) {
    if (error) *error = "eventfd failed";
    link_->Close();
    return false;
  }
  stop_ = false;
  thread_ = platform::StartThread("phonesim", [this] { Serve(); });
  return true;
}

void PhoneSim::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  Wake();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  link_.reset();
  if (ownLink_) ::unlink(linkPath_.c_str());
  ownLink_ = false;
  linkPath_.clear();
  linkUp_ = false;
  ::close(wakeFd_);
  wakeFd_ = -1;
  idle_ = true;
  idleChanged_.notify_all();
}

bool PhoneSim::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return thread_.joinable();
}

std::string PhoneSim::SlavePath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return slavePath_;
}

std::string PhoneSim::LinkPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkPath_.empty() ? slavePath_ : linkPath_;
}

int PhoneSim::ClientCloses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientCloses_;
}

int PhoneSim::LinkDrops() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkDrops_;
}

bool PhoneSim::LinkUp() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkUp_;
}

void PhoneSim::Wake() {
  if (wakeFd_ < 0) return;
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

template <class Fn>
auto PhoneSim::Locked(Fn fn) -> decltype(fn(std::declval<CommandInterpreter&>())) {
  std::lock_guard<std::mutex> lock(mutex_);
  struct After {
    PhoneSim* sim;
    ~After() {
      if (sim->phone_.HasOutput()) sim->idle_ = false;
      sim->Wake();
    }
  } after{this};
  return fn(phone_);
}

void PhoneSim::SetBaud(int baud) {
  std::lock_guard<std::mutex> lock(mutex_);
  options_.baud = std::max(0, baud);
}

void PhoneSim::SetDialAnswer(DialAnswer answer) {
  Locked([&](CommandInterpreter& p) { p.SetDialAnswer(answer); });
}

void PhoneSim::AddFault(const Fault& fault) { phone_.Faults().Add(fault); }
void PhoneSim::ClearFaults() { phone_.Faults().Clear(); }

void PhoneSim::DropLink(uint32_t downMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropRequested_ = true;
    dropRequestMs_ = downMs;
  }
  Wake();
}

void PhoneSim::IncomingCall(const std::string& number, int type, uint32_t periodMs) {
  Locked([&](CommandInterpreter& p) { p.IncomingCall(number, type, periodMs, platform::Clock::TickCount64()); });
}
void PhoneSim::FarEndAnswers() { Locked([](CommandInterpreter& p) { p.FarEndAnswers(); }); }
void PhoneSim::FarEndBusy() { Locked([](CommandInterpreter& p) { p.FarEndBusy(); }); }
void PhoneSim::FarEndHangsUp() { Locked([](CommandInterpreter& p) { p.FarEndHangsUp(); }); }
void PhoneSim::RingAgain() { Locked([](CommandInterpreter& p) { p.RingAgain(); }); }
int PhoneSim::IncomingSms(const std::string& pduHex) {
  return Locked([&](CommandInterpreter& p) { return p.IncomingSms(pduHex); });
}
int PhoneSim::IncomingSmsText(const std::string& sender, std::u16string_view text) {
  return Locked([&](CommandInterpreter& p) { return p.IncomingSmsText(sender, text); });
}
bool PhoneSim::StatusReport(int reference, int status) {
  return Locked([&](CommandInterpreter& p) { return p.StatusReport(reference, status); });
}
void PhoneSim::SetSignal(int rssi) { Locked([&](CommandInterpreter& p) { p.SetSignal(rssi); }); }
void PhoneSim::SetBattery(int percent) { Locked([&](CommandInterpreter& p) { p.SetBattery(percent); }); }
void PhoneSim::SetRegistration(int stat) { Locked([&](CommandInterpreter& p) { p.SetRegistration(stat); }); }
void PhoneSim::SendUnsolicited(const std::string& line) {
  Locked([&](CommandInterpreter& p) { p.Unsolicited(line); });
}
void PhoneSim::RegisterCommand(const std::string& name, CommandHandler handler) {
  Locked([&](CommandInterpreter& p) { p.RegisterCommand(name, std::move(handler)); });
}
void PhoneSim::Access(const std::function<void(CommandInterpreter&)>& fn) { Locked(fn); }

PhoneState PhoneSim::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.State();
}

std::string PhoneSim::DumpState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.State().ToJson();
}

bool PhoneSim::SaveState(const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.State().SaveFile(path);
}

std::vector<SentMessage> PhoneSim::SentMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.State().sent;
}

Session PhoneSim::Settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.Settings();
}

CallState PhoneSim::Call() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return phone_.Call();
}

bool PhoneSim::WaitForIdle(uint64_t timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return platform::Clock::WaitFor(lock, idleChanged_, timeoutMs, [this] { return idle_ && !phone_.HasOutput(); });
}

bool PhoneSim::WaitForOutput(std::string_view needle, uint64_t timeoutMs) const {
  return transcript_.WaitFor(Direction::FromPhone, needle, timeoutMs);
}

void PhoneSim::Serve() {
  std::deque<Pending> queue;
  Steady::time_point lineFree = Steady::now();
  std::optional<Steady::time_point> linkUpAt;
  std::string linkError;

  auto setIdle = [&](bool idle) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle = idle && !phone_.HasOutput();
    if (idle != idle_) {
      idle_ = idle;
      idleChanged_.notify_all();
    }
  };
  auto hangUp = [&](uint32_t downMs, bool afterOutput) {
    // The state first: a client that sees the hang-up reads the new one.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++linkDrops_;
      linkUp_ = false;
    }
    // What the phone said before it went is heard (for a bounded while):
    // closing the line would discard what the client has not read. Bytes
    // just written can still be on their way into the line's input queue,
    // where the count cannot see them yet, so give them a moment to show
    // up (a quick reader may take them first). Both bounds are real time:
    // how fast a busy machine moves bytes has nothing to do with the
    // phone's clock.
    auto waitWhile = [&](bool unread, std::chrono::milliseconds bound) {
      Steady::time_point until = Steady::now() + bound;
      while ((link_->Unread() > 0) == unread && Steady::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    if (afterOutput) waitWhile(false, std::chrono::milliseconds(500));
    waitWhile(true, std::chrono::milliseconds(2000));
    link_->Close();
    queue.clear();
    linkUpAt = Steady::now() + platform::Clock::Real(downMs);
  };

  while (!stop_) {
    bool drop = false;
    uint32_t downMs = 0;
    std::optional<uint64_t> timer;
    int baud;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      phone_.Tick(platform::Clock::TickCount64());
      for (auto& o : phone_.TakeOutput()) queue.push_back({std::move(o), 0, false, {}});
      timer = phone_.NextTimer();
      if (dropRequested_) {
        drop = true;
        downMs = dropRequestMs_;
        dropRequested_ = false;
        phone_.LinkLost();
      }
      baud = options_.baud;
    }
    if (drop) hangUp(downMs, false);
    Steady::time_point now = Steady::now();
    if (!link_->IsOpen() && linkUpAt && now >= *linkUpAt) {
      linkUpAt.reset();
      if (link_->Open(&linkError)) {
        if (!linkPath_.empty()) link_->PointLink(linkPath_, &linkError);
        std::lock_guard<std::mutex> lock(mutex_);
        slavePath_ = link_->SlavePath();
        linkUp_ = true;
      }
    }
    if (!link_->IsOpen()) queue.clear();  // nobody hears a phone whose line is down
    setIdle(queue.empty());

    Steady::time_point wakeAt = now + std::chrono::hours(1);
    bool wantWrite = false;
    if (!queue.empty()) {
      Pending& head = queue.front();
      if (!head.armed) {
        head.notBefore = now + platform::Clock::Real(head.out.delayMs);
        head.armed = true;
      }
      size_t left = head.out.bytes.size() - head.sent;
      size_t n = left;
      Steady::duration byteTime{};
      if (head.out.byteGapMs) {
        n = std::min<size_t>(left, 1);
      } else if (baud > 0) {
        byteTime = platform::Clock::Real(10000) / baud;  // 10 bits a byte (8N1)
        n = std::min<size_t>(left, std::max(1, baud / 5000));  // about 2 ms of line at a time
      }
      // A byte reaches the other end only once all its bits have crossed
      // the line, so a chunk goes out when its last byte would arrive.
      // Going on from where the line got free, not from when this loop
      // woke, keeps the average rate exact.
      Steady::time_point start = std::max(head.notBefore, lineFree);
      Steady::time_point due = start + byteTime * n;
      if (due <= now) {
        ssize_t written = n ? ::write(link_->MasterFd(), head.out.bytes.data() + head.sent, n) : 0;
        if (written > 0) {
          transcript_.Append(Direction::FromPhone, std::string_view(head.out.bytes).substr(head.sent, written));
          head.sent += static_cast<size_t>(written);
          if (head.out.byteGapMs)
            lineFree = now + platform::Clock::Real(head.out.byteGapMs);
          else if (baud > 0)
            lineFree = start + byteTime * written;
        } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
          wantWrite = true;
        }
        if (head.sent >= head.out.bytes.size()) {
          bool dropAfter = head.out.dropLink;
          uint32_t down = head.out.downMs;
          bool said = !head.out.bytes.empty();
          queue.pop_front();
          if (dropAfter) {
            hangUp(down, said);
            continue;
          }
        }
        if (!wantWrite) wakeAt = now;
      } else {
        wakeAt = due;
      }
    }
    if (linkUpAt) wakeAt = std::min(wakeAt, *linkUpAt);
    if (timer) {
      uint64_t tick = platform::Clock::TickCount64();
      wakeAt = std::min(wakeAt, now + platform::Clock::Real(*timer > tick ? *timer - tick : 0));
    }

    pollfd fds[3] = {{wakeFd_, POLLIN, 0},
                     {link_->MasterFd(), static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0},
                     {link_->CloseNoticeFd(), POLLIN, 0}};
    nfds_t count = link_->IsOpen() ? 3 : 1;
    auto wait = std::max(Steady::duration::zero(), wakeAt - Steady::now());
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    if (ppoll(fds, count, &ts, nullptr) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t value;
      [[maybe_unused]] ssize_t r = ::read(wakeFd_, &value, sizeof value);
    }
    if (count == 3 && (fds[2].revents & POLLIN)) {
      link_->ClientClosed();
      std::lock_guard<std::mutex> lock(mutex_);
      ++clientCloses_;
    }
    if (count == 3 && (fds[1].revents & POLLIN)) {
      char buf[4096];
      ssize_t n = ::read(link_->MasterFd(), buf, sizeof buf);
      if (n > 0) {
        std::string_view bytes(buf, static_cast<size_t>(n));
        // Under the phone's lock: once a client sees its bytes in the
        // transcript, the phone's lock is had only after they were taken.
        std::lock_guard<std::mutex> lock(mutex_);
        transcript_.Append(Direction::ToPhone, bytes);
        phone_.Feed(bytes);
      }
    }
  }
}

}  // namespace phonesim
