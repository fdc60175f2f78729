// The rotator client's thread: it opens the rotator through Hamlib on the
// first command, sends bearings in the rotator's own range, reads the
// position while it turns and reports every change in the shared state.
#include "rotator/rotator_client.h"

#include <hamlib/rotator.h>
#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <tuple>

namespace vornel {

namespace {

using Clock = std::chrono::steady_clock;

// Hamlib keeps process-wide state (its message buffer, the dummy's
// simulation flag): one call at a time, whichever client makes it. Never
// destroyed, so a thread still inside Hamlib at exit finds it.
std::mutex& HamlibMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

void QuietHamlib() {
  static std::once_flag once;
  std::call_once(once, [] { rig_set_debug(RIG_DEBUG_NONE); });
}

std::string LowerFirst(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z'))
    text[0] = char(text[0] - 'A' + 'a');
  return text;
}

std::string HamlibError(int code) {
  const char* text = rigerror2(code);
  return LowerFirst(text ? text : "error " + std::to_string(code));
}

std::string SystemError(int err) {
  char buffer[256];
  return LowerFirst(strerror_r(err, buffer, sizeof buffer));
}

// Rounded as the DX readout rounds bearings.
std::string Degrees(double bearing) { return std::to_string(std::lround(bearing)) + "\u00b0"; }

// Errors that say the rotator answered and would not do it, as opposed to
// errors that say it did not answer.
bool Refusal(int code) {
  code = code < 0 ? -code : code;
  return code == RIG_EINVAL || code == RIG_ENIMPL || code == RIG_ERJCTED || code == RIG_ENAVAIL ||
         code == RIG_ENTARGET || code == RIG_EDOM;
}

constexpr double kArrivedDeg = 0.5;  // close enough to the target to be there
constexpr double kStillDeg = 0.05;   // less movement than this between readings: standing
constexpr int kStillReadings = 3;    // standing this long short of the target: it stopped there

}  // namespace

struct RotatorClient::Shared {
  std::mutex mutex;
  std::condition_variable changed;  // the state or `finished`
  std::condition_variable wake;     // a command or `quit`
  RotatorState state;
  enum class Command { None, Turn, Stop } pending = Command::None;
  double pendingBearing = 0;
  uint64_t pendingTicket = 0;
  uint64_t lastTicket = 0;
  bool quit = false;
  bool finished = false;
};

namespace {

class Worker {
 public:
  Worker(std::shared_ptr<RotatorClient::Shared> shared, RotatorOptions options)
      : shared_(std::move(shared)),
        options_(std::move(options)),
        place_(RotatorPlace(options_.Address)),
        engaged_(options_.ConnectAtStart) {}

  void Run() {
    // A rotctld that went away turns a write into SIGPIPE; here it is an
    // error of the write instead.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    QuietHamlib();

    using Command = RotatorClient::Shared::Command;
    for (;;) {
      Command command;
      double bearing;
      uint64_t ticket;
      {
        std::unique_lock lock(shared_->mutex);
        auto ready = [&] { return shared_->quit || shared_->pending != Command::None; };
        if (engaged_)
          shared_->wake.wait_until(lock, nextPoll_, ready);
        else
          shared_->wake.wait(lock, ready);
        if (shared_->quit) break;
        command = shared_->pending;
        bearing = shared_->pendingBearing;
        ticket = shared_->pendingTicket;
        shared_->pending = Command::None;
      }
      if (command == Command::Turn)
        Turn(bearing, ticket);
      else if (command == Command::Stop)
        Halt(ticket);
      else
        Poll();
      nextPoll_ = Clock::now() + std::chrono::milliseconds(turning_ && rot_ ? options_.PollMs : options_.IdlePollMs);
    }
    Drop();
    {
      std::lock_guard lock(shared_->mutex);
      shared_->finished = true;
    }
    shared_->changed.notify_all();
  }

 private:
  template <typename Change>
  void Publish(Change change) {
    {
      std::lock_guard lock(shared_->mutex);
      change(shared_->state);
      ++shared_->state.Serial;
    }
    shared_->changed.notify_all();
  }

  void Fail(const std::string& text, uint64_t ticket) {
    Publish([&](RotatorState& s) {
      s.Phase = RotatorPhase::Failed;
      s.Text = text;
      if (ticket) s.Done = ticket;
    });
  }

  // The rotator did not answer: the connection may be out of step, so it
  // is opened afresh at the next reading.
  void Lost(int code, uint64_t ticket) {
    Drop();
    Fail("rotator at " + place_ + " stopped answering: " + HamlibError(code), ticket);
  }

  bool Open(uint64_t ticket) {
    if (rot_) return true;
    std::string why;
    {
      std::lock_guard hamlib(HamlibMutex());
      rot_ = rot_init(options_.Address.Model);
      if (!rot_) {
        why = "Hamlib knows no rotator model " + std::to_string(options_.Address.Model);
      } else {
        auto conf = [&](const char* name, const std::string& value) {
          const token_t token = rot_token_lookup(rot_, name);
          return token != RIG_CONF_END && rot_set_conf(rot_, token, value.c_str()) == RIG_OK;
        };
        if (!options_.Address.Port.empty() && !conf("rot_pathname", options_.Address.Port))
          why = "\"" + options_.Address.Port + "\" is not a port Hamlib can open";
        conf("timeout", std::to_string(options_.TimeoutMs));
        conf("retry", "0");
        if (why.empty()) {
          errno = 0;
          const int rc = rot_open(rot_);
          const int err = errno;
          if (rc != RIG_OK)
            why = "no rotator at " + place_ + ": " + (rc == -RIG_EIO && err ? SystemError(err) : HamlibError(rc));
        }
        if (why.empty()) {
          minAz_ = rot_->state.min_az;
          maxAz_ = rot_->state.max_az;
        } else {
          rot_cleanup(rot_);
          rot_ = nullptr;
        }
      }
    }
    if (!rot_) Fail(why, ticket);
    return rot_ != nullptr;
  }

  void Drop() {
    if (!rot_) return;
    std::lock_guard hamlib(HamlibMutex());
    rot_close(rot_);
    rot_cleanup(rot_);
    rot_ = nullptr;
  }

  int Read() {
    float az = 0, el = 0;
    int rc;
    {
      std::lock_guard hamlib(HamlibMutex());
      rc = rot_get_position(rot_, &az, &el);
    }
    if (rc == RIG_OK && std::isfinite(az) && std::isfinite(el)) {
      moved_ = !hasAz_ || std::fabs(az - az_) >= kStillDeg;
      az_ = az, el_ = el, hasAz_ = true;
    } else if (rc == RIG_OK) {
      rc = -RIG_EPROTO;  // a position that is not a number
    }
    return rc;
  }

  // The state after a reading: still turning, or at rest.
  void Report(uint64_t ticket) {
    if (turning_) {
      still_ = moved_ ? 0 : still_ + 1;
      const double off = std::fabs(az_ - targetAz_);
      // Near the target counts once a reading shows it standing there.
      if (off < 0.01 || (off <= kArrivedDeg && !moved_) || still_ >= kStillReadings) turning_ = false;
    }
    const double heading = BearingOf(az_);
    Publish([&](RotatorState& s) {
      s.Phase = turning_ ? RotatorPhase::Turning : RotatorPhase::At;
      s.HasHeading = true;
      s.Heading = heading;
      s.Text = turning_ ? "turning to " + Degrees(target_) : "at " + Degrees(heading);
      if (ticket) s.Done = ticket;
    });
  }

  void Turn(double bearing, uint64_t ticket) {
    engaged_ = true;
    if (!Open(ticket)) return;
    if (int rc = Read(); rc != RIG_OK) return Lost(rc, ticket);
    double azimuth = 0;
    if (!AzimuthInRange(bearing, az_, minAz_, maxAz_, azimuth))
      return Fail(Degrees(BearingOf(bearing)) + " is outside the range of the rotator at " + place_ + " (" +
                      Degrees(minAz_) + " to " + Degrees(maxAz_) + ")",
                  ticket);
    int rc;
    {
      std::lock_guard hamlib(HamlibMutex());
      rc = rot_set_position(rot_, float(azimuth), el_);
    }
    if (rc != RIG_OK) {
      if (!Refusal(rc)) return Lost(rc, ticket);
      return Fail("rotator at " + place_ + " refused " + Degrees(BearingOf(bearing)) + ": " + HamlibError(rc),
                  ticket);
    }
    turning_ = true;
    still_ = 0;
    target_ = BearingOf(bearing);
    targetAz_ = azimuth;
    Publish([&](RotatorState& s) {
      s.Target = target_;
      s.TargetAzimuth = azimuth;
    });
    moved_ = true;
    Report(ticket);
  }

  void Halt(uint64_t ticket) {
    engaged_ = true;
    if (!Open(ticket)) return;
    int rc;
    {
      std::lock_guard hamlib(HamlibMutex());
      rc = rot_stop(rot_);
    }
    if (rc != RIG_OK && !Refusal(rc)) return Lost(rc, ticket);
    turning_ = false;
    if (rc = Read(); rc != RIG_OK) return Lost(rc, ticket);
    Report(ticket);
  }

  void Poll() {
    if (!Open(0)) return;
    if (int rc = Read(); rc != RIG_OK) return Lost(rc, 0);
    Report(0);
  }

  std::shared_ptr<RotatorClient::Shared> shared_;
  const RotatorOptions options_;
  const std::string place_;
  ROT* rot_ = nullptr;
  double minAz_ = 0, maxAz_ = 360;
  bool engaged_;  // asked at least once (or from the start): keep reading, reconnect
  Clock::time_point nextPoll_ = Clock::now();
  bool turning_ = false;
  double target_ = 0, targetAz_ = 0;
  float az_ = 0, el_ = 0;
  bool hasAz_ = false, moved_ = false;
  int still_ = 0;
};

}  // namespace

std::vector<RotatorModel> RotatorModels() {
  std::vector<RotatorModel> models;
  {
    std::lock_guard hamlib(HamlibMutex());
    QuietHamlib();
    rot_load_all_backends();
    rot_list_foreach(
        [](const rot_caps* caps, rig_ptr_t data) {
          static_cast<std::vector<RotatorModel>*>(data)->push_back(
              {int(caps->rot_model), caps->mfg_name ? caps->mfg_name : "", caps->model_name ? caps->model_name : ""});
          return 1;  // go on
        },
        &models);
  }
  std::sort(models.begin(), models.end(), [](const RotatorModel& a, const RotatorModel& b) {
    return std::tie(a.Maker, a.Name, a.Model) < std::tie(b.Maker, b.Name, b.Model);
  });
  return models;
}

RotatorClient::RotatorClient(RotatorOptions options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_, options = options_] { Worker(shared, options).Run(); }).detach();
}

RotatorClient::~RotatorClient() {
  std::unique_lock lock(shared_->mutex);
  shared_->quit = true;
  shared_->wake.notify_all();
  // A moment for a thread between exchanges to close the rotator; one
  // inside an exchange finishes after its time limit on its own.
  shared_->changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return shared_->finished; });
}

uint64_t RotatorClient::TurnTo(double bearing) {
  std::lock_guard lock(shared_->mutex);
  shared_->pending = Shared::Command::Turn;
  shared_->pendingBearing = bearing;
  shared_->pendingTicket = ++shared_->lastTicket;
  shared_->wake.notify_all();
  return shared_->lastTicket;
}

uint64_t RotatorClient::Stop() {
  std::lock_guard lock(shared_->mutex);
  shared_->pending = Shared::Command::Stop;
  shared_->pendingTicket = ++shared_->lastTicket;
  shared_->wake.notify_all();
  return shared_->lastTicket;
}

RotatorState RotatorClient::State() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state;
}

RotatorState RotatorClient::WaitForChange(uint64_t serial, std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait_for(lock, limit, [&] { return shared_->state.Serial > serial; });
  return shared_->state;
}

bool RotatorClient::WaitForDone(uint64_t ticket, std::chrono::milliseconds limit, RotatorState* state) const {
  std::unique_lock lock(shared_->mutex);
  const bool done = shared_->changed.wait_for(lock, limit, [&] { return shared_->state.Done >= ticket; });
  if (state) *state = shared_->state;
  return done;
}

}  // namespace vornel
