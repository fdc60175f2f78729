// bench_window_start: the window's "&Start" clicked through the X server,
// timed from the click to the last change of the window on the screen.
// Each window runs on an X server of its own (Xvfb) with the default map
// settings; the click is a real button press (XTEST) on "&Start", and the
// screen is watched with DAMAGE: the time is the last damage the server
// reports before the window stays unchanged for a while. The window's
// contents at the end are compared between runs, so a run that ended early
// does not pass as fast.
//   BM_FirstStart: the first Start of a freshly started window.
//   BM_NextStart:  a Start again on the drawn map.
// Options after Google Benchmark's own:
//   --vornel PATH   the window to time (default: ../vornel beside this file)
//   --vs OLD        alternate OLD and the window, -n runs each, and print
//                   both medians and their ratio instead of the benchmarks
//   -n N            runs for --vs (default 15)
//   --pin CPUS      run the X server and the window on these processors
//                   (a list for taskset, e.g. 0,1)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The window counts as finished once it stays unchanged this long.
constexpr auto kQuiet = std::chrono::milliseconds(400);
// Start-up (prefix index, settings) may take this long on a loaded machine.
constexpr auto kStartupLimit = std::chrono::seconds(30);
constexpr auto kRunLimit = std::chrono::seconds(20);
// "&Start" is the menu bar's first entry: a point inside it, from the
// window's top-left corner.
constexpr int kStartX = 14, kStartY = 10;

struct Options {
  fs::path vornel;
  fs::path old;
  fs::path settingsTool;
  fs::path dataFolder;
  int runs = 15;
  std::string pin;
};
Options g_options;

std::vector<int> ParseCpus(const std::string& list) {
  std::vector<int> cpus;
  size_t i = 0;
  while (i < list.size()) {
    const size_t end = std::min(list.find(',', i), list.size());
    const std::string part = list.substr(i, end - i);
    const size_t dash = part.find('-');
    const int a = std::atoi(part.substr(0, dash).c_str());
    const int b = dash == std::string::npos ? a : std::atoi(part.substr(dash + 1).c_str());
    for (int c = a; c <= b; ++c) cpus.push_back(c);
    i = end + 1;
  }
  return cpus;
}

// Starts `argv` with DISPLAY set (when given), on the pinned processors;
// `keepFd` stays open in the child.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::setpgid(0, 0);
    if (!g_options.pin.empty()) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (int c : ParseCpus(g_options.pin)) CPU_SET(c, &set);
      ::sched_setaffinity(0, sizeof set, &set);
    }
    if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd)
      if (fd != keepFd) ::close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i) ::usleep(10000);
  if (::waitpid(pid, nullptr, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Click {
  double ms = 0;       // click to the last change on the screen
  double firstMs = 0;  // click to the first change (the caption "&Stop")
  int damages = 0;     // damage reports from the server in between
  uint64_t contents = 0;
};

// One X server with one window on the default map.
class Session {
 public:
  explicit Session(fs::path vornel) : vornel_(std::move(vornel)) {
    folder_ = fs::temp_directory_path() / ("vornel-window-bench-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(counter_++));
    fs::create_directories(folder_);
    StartServer();
  }
  ~Session() {
    End(window_);
    if (c_) xcb_disconnect(c_);
    End(server_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // A fresh window with a fresh settings folder, shown and settled.
  void StartWindow() {
    End(window_);
    for (const auto& e : fs::directory_iterator(folder_)) fs::remove_all(e.path());
    pid_t writer = Spawn({g_options.settingsTool.string(), folder_.string()}, "");
    int status = 0;
    const bool written = ::waitpid(writer, &status, 0) == writer && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!written) throw std::runtime_error("cannot write the default settings");
    for (const auto& e : fs::directory_iterator(g_options.dataFolder)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".pnt" || ext == ".dat") fs::create_symlink(fs::absolute(e.path()), folder_ / e.path().filename());
    }
    window_ = Spawn({vornel_.string(), "--folder", folder_.string()}, display_);
    FindWindow();
    Settle();
    // The pointer rests on "&Start" first: its hover highlight is no part of the time.
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(x_ + kStartX),
                        int16_t(y_ + kStartY), 0);
    xcb_flush(c_);
    Settle();
  }

  Click ClickStart() {
    Drain();
    Click r;
    const Clock::time_point t0 = Clock::now();
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
    std::optional<Clock::time_point> first, last;
    const Clock::time_point limit = t0 + kRunLimit;
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (now > limit) throw std::runtime_error("the window did not finish drawing");
      const Clock::time_point until = last ? *last + kQuiet : limit;
      if (now >= until) break;
      if (const std::optional<Clock::time_point> t = WaitDamage(until)) {
        if (!first) first = *t;
        last = *t;
        ++r.damages;
      }
    }
    if (!last) throw std::runtime_error("the click changed nothing on the screen");
    r.ms = Ms(*last - t0);
    r.firstMs = Ms(*first - t0);
    r.contents = Contents();
    return r;
  }

 private:
  void StartServer() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                    "", fds[1]);
    ::close(fds[1]);
    std::string number;
    char ch;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    ::close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start (Debian package xvfb)");
    display_ = ":" + number;
    c_ = xcb_connect(display_.c_str(), nullptr);
    if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot connect to " + display_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    const xcb_query_extension_reply_t* dmg = xcb_get_extension_data(c_, &xcb_damage_id);
    const xcb_query_extension_reply_t* tst = xcb_get_extension_data(c_, &xcb_test_id);
    if (!dmg || !dmg->present || !tst || !tst->present) throw std::runtime_error("the X server lacks DAMAGE or XTEST");
    damageEvent_ = dmg->first_event + XCB_DAMAGE_NOTIFY;
    free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
  }

  std::string Property(xcb_window_t w, xcb_atom_t atom) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom, XCB_ATOM_STRING, 0, 256), nullptr);
    std::string s;
    if (r) s.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return s;
  }

  // The window's largest mapped top-level window (the map window; the
  // toolbar is hidden at the start).
  void FindWindow() {
    const Clock::time_point limit = Clock::now() + kStartupLimit;
    while (Clock::now() < limit) {
      if (::waitpid(window_, nullptr, WNOHANG) != 0) throw std::runtime_error("the window exited at the start");
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
      xcb_window_t best = XCB_NONE;
      int bestArea = 0;
      const xcb_window_t* kids = tree ? xcb_query_tree_children(tree) : nullptr;
      for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        if (!viewable || Property(kids[i], XCB_ATOM_WM_CLASS).find("vornel") == std::string::npos) continue;
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, kids[i]), nullptr);
        if (g && g->width * g->height > bestArea) {
          best = kids[i], bestArea = g->width * g->height;
          x_ = g->x, y_ = g->y, width_ = g->width, height_ = g->height;
        }
        free(g);
      }
      free(tree);
      if (best != XCB_NONE) {
        win_ = best;
        damage_ = xcb_generate_id(c_);
        xcb_damage_create(c_, damage_, win_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        xcb_flush(c_);
        return;
      }
      ::usleep(20000);
    }
    throw std::runtime_error("the window did not appear");
  }

  // The time of the next damage report before `until`, if any.
  std::optional<Clock::time_point> WaitDamage(Clock::time_point until) {
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        const bool damage = (e->response_type & 0x7f) == damageEvent_;
        free(e);
        if (damage) return Clock::now();
      }
      if (xcb_connection_has_error(c_)) throw std::runtime_error("the X connection broke");
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
      ::poll(&p, 1, int(std::min<long long>(left, 1000)) + 1);
    }
  }

  // Waits until the window has stayed unchanged for the quiet time.
  void Settle() {
    const Clock::time_point limit = Clock::now() + kStartupLimit;
    Clock::time_point last = Clock::now();
    while (Clock::now() < limit) {
      if (const auto t = WaitDamage(last + kQuiet)) last = *t;
      else return;
    }
    throw std::runtime_error("the window does not settle");
  }

  void Drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
  }

  // A hash of what the window shows.
  uint64_t Contents() {
    xcb_get_image_reply_t* img = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, win_, 0, 0, width_, height_, ~0u), nullptr);
    if (!img) throw std::runtime_error("cannot read the window's pixels");
    const uint8_t* p = xcb_get_image_data(img);
    uint64_t h = 1469598103934665603ull;
    for (int i = 0, n = xcb_get_image_data_length(img); i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    free(img);
    return h;
  }

  static inline int counter_ = 0;
  fs::path vornel_;
  fs::path folder_;
  pid_t server_ = -1, window_ = -1;
  std::string display_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = XCB_NONE, win_ = XCB_NONE;
  xcb_damage_damage_t damage_ = 0;
  uint8_t damageEvent_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

void Report(benchmark::State& state, const std::vector<Click>& clicks) {
  double first = 0, damages = 0;
  for (const Click& c : clicks) first += c.firstMs, damages += c.damages;
  state.counters["first_change_ms"] = first / double(clicks.size());
  state.counters["damages"] = damages / double(clicks.size());
}

void BM_FirstStart(benchmark::State& state) {
  try {
    Session s(g_options.vornel);
    std::vector<Click> clicks;
    for (auto _ : state) {
      s.StartWindow();
      clicks.push_back(s.ClickStart());
      if (clicks.back().contents != clicks.front().contents) throw std::runtime_error("the map differs between runs");
      state.SetIterationTime(clicks.back().ms / 1000);
    }
    Report(state, clicks);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_NextStart(benchmark::State& state) {
  try {
    Session s(g_options.vornel);
    s.StartWindow();
    const uint64_t drawn = s.ClickStart().contents;
    std::vector<Click> clicks;
    for (auto _ : state) {
      clicks.push_back(s.ClickStart());
      if (clicks.back().contents != drawn) throw std::runtime_error("the map differs between runs");
      state.SetIterationTime(clicks.back().ms / 1000);
    }
    Report(state, clicks);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// OLD and NEW alternating: first Starts of fresh windows, then Starts again.
int CompareWithOld() {
  Session olds(g_options.old), news(g_options.vornel);
  std::vector<double> oldFirst, newFirst, oldNext, newNext;
  for (int i = 0; i < g_options.runs; ++i) {
    olds.StartWindow();
    oldFirst.push_back(olds.ClickStart().ms);
    news.StartWindow();
    newFirst.push_back(news.ClickStart().ms);
  }
  for (int i = 0; i < g_options.runs; ++i) {
    oldNext.push_back(olds.ClickStart().ms);
    newNext.push_back(news.ClickStart().ms);
  }
  auto line = [](const char* what, const std::vector<double>& o, const std::vector<double>& n) {
    std::printf("%-12s old %7.1f ms   new %7.1f ms   old/new %5.2f   (medians of %zu)\n", what, Median(o), Median(n),
                Median(o) / Median(n), o.size());
  };
  line("first Start", oldFirst, newFirst);
  line("next Start", oldNext, newNext);
  return 0;
}

}  // namespace

BENCHMARK(BM_FirstStart)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextStart)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  g_options.vornel = here.parent_path() / "vornel";
  g_options.settingsTool = here / "vornel-default-settings";
  g_options.dataFolder = here.parent_path();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--vornel" && next) g_options.vornel = fs::absolute(argv[++i]);
    else if (a == "--vs" && next) g_options.old = fs::absolute(argv[++i]);
    else if (a == "-n" && next) g_options.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--pin" && next) g_options.pin = argv[++i];
    else {
      std::fprintf(stderr, "bench_window_start: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  if (!g_options.old.empty()) {
    try {
      return CompareWithOld();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_window_start: %s\n", e.what());
      return 1;
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
