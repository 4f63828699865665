// tarvokseal-screen-watch — what a window shows, read from the X display's pixels, for the
// benches: it presses keys and clicks as a user's X input would (XTest) and reports when a region
// of the window first matches a picture taken earlier. It waits on X damage events, so it reads
// the screen only when something was drawn (and every 100 ms at most otherwise).
// One command a line on stdin, one answer a line on stdout; times are CLOCK_MONOTONIC.
//   focus                          gives the window the input focus, as a desktop would
//   grab NAME X Y W H [QUIET LIMIT] keeps the region's pixels as the picture NAME: now, or once
//                                  they hold a drawing unchanged for QUIET ms (within LIMIT)
//   save NAME FILE                 writes the picture as a PPM file (to check the detector);
//                                  "last" is what the last wait saw when it ended, "changed" the
//                                  first picture of its region that differed from the one before
//   move X Y                       moves the pointer (window coordinates)
//   type TEXT                      types lower-case letters, digits and spaces
//   key KEYSYM [NAME MS]           presses KEYSYM, then waits up to MS for NAME on screen
//   click X Y [NAME MS]            clicks there, then waits up to MS for NAME on screen
// Waits answer "shown <ms> <first change ms or -1> <damage events>" or "missed ...". A command
// that fails answers "error <what>" (an X error among them: a region past the window's edge, a
// window gone) and the next command is served; "last" and "changed" are kept for save alone.
// Losing the X display ends the watcher with a message on stderr and exit status 3.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pixel counts as different when a channel moves by more than this; a region matches when at
// most this share of its pixels differ. A settled picture repeats exactly; the share is below
// what one changed digit of a title moves.
constexpr int CHANNEL_TOLERANCE = 24;
constexpr double MISMATCH_SHARE = 0.005;
constexpr int IDLE_READ_MS = 100;
// A row's or a heading's text brings this many colours at least; a blank view, one.
constexpr long MIN_DRAWN_COLOURS = 16;
constexpr useconds_t KEY_HOLD_US = 15'000, KEY_GAP_US = 40'000;
constexpr int DISPLAY_LOST_STATUS = 3;

// The first X error since the last check. Xlib calls the handler while it reads the server's
// replies, where no request may be made: it only notes the error, the command reports it.
XErrorEvent first_error{};
bool error_seen = false;

int note_error(Display*, XErrorEvent* error) {
  if (!error_seen) first_error = *error;
  error_seen = true;
  return 0;
}

[[noreturn]] int display_lost(Display*) {
  std::fprintf(stderr, "tarvokseal-screen-watch: lost the X display\n");
  std::fflush(stderr);
  _exit(DISPLAY_LOST_STATUS);
}

// Answers what went wrong since the last call ("BadMatch (invalid parameter attributes) in
// X_GetImage"), or "" if nothing did.
std::string take_error(Display* display) {
  XSync(display, False);
  if (!error_seen) return "";
  error_seen = false;
  char what[128] = "", request[128] = "";
  XGetErrorText(display, first_error.error_code, what, sizeof what);
  const std::string code = std::to_string(first_error.request_code);
  XGetErrorDatabaseText(display, "XRequest", code.c_str(), "", request, sizeof request);
  std::string text = what;
  if (request[0] != '\0') return text + " in " + request;
  // An extension's request: named by its extension and its minor code.
  std::string extension = "request " + code;
  int count = 0;
  if (char** names = XListExtensions(display, &count)) {
    for (int i = 0; i < count; ++i) {
      int opcode = 0, event = 0, error = 0;
      if (XQueryExtension(display, names[i], &opcode, &event, &error) && opcode == first_error.request_code) {
        extension = names[i];
      }
    }
    XFreeExtensionList(names);
  }
  return text + " in " + extension + " " + std::to_string(first_error.minor_code);
}

struct Picture {
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

double now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

class WindowPixels {
 public:
  WindowPixels(Display* display, Window window) : display_(display), window_(window) {
    int event_base = 0, error_base = 0;
    if (XDamageQueryExtension(display_, &event_base, &error_base)) {
      damage_event_ = event_base + XDamageNotify;
      damage_ = XDamageCreate(display_, window_, XDamageReportNonEmpty);
    }
    XFlush(display_);
  }

  Picture read(int x, int y, int width, int height) {
    Picture picture{x, y, width, height, {}};
    XImage* image = XGetImage(display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return picture;
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        picture.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, column, row)) & 0xffffffu);
      }
    }
    XDestroyImage(image);
    return picture;
  }

  static bool drawn(const Picture& picture) {
    std::vector<std::uint32_t> colours(picture.pixels);
    std::sort(colours.begin(), colours.end());
    return std::unique(colours.begin(), colours.end()) - colours.begin() >= MIN_DRAWN_COLOURS;
  }

  static bool same(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return false;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      for (int shift = 0; shift < 24; shift += 8) {
        const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xff), cb = static_cast<int>((b.pixels[i] >> shift) & 0xff);
        if (std::abs(ca - cb) > CHANNEL_TOLERANCE) {
          ++differing;
          break;
        }
      }
    }
    return static_cast<double>(differing) <= MISMATCH_SHARE * static_cast<double>(a.pixels.size());
  }

  // Waits up to `limit_ms` for the region to hold a drawing (not a blank or a flat fill) that
  // stays the same for `quiet_ms`: a composited view may show nothing for seconds after the
  // page has painted.
  bool settled(int x, int y, int width, int height, double quiet_ms, double limit_ms, Picture& picture) {
    const double start = now_ms();
    Picture last;
    double since = start;
    while (now_ms() - start < limit_ms) {
      picture = read(x, y, width, height);
      if (error_seen) return false;
      if (!same(picture, last)) {
        last = picture;
        since = now_ms();
      } else if (drawn(picture) && now_ms() - since >= quiet_ms) {
        return true;
      }
      usleep(50'000);
    }
    return false;
  }

  void focus() {
    XRaiseWindow(display_, window_);
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
  }

  void move(int x, int y) {
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &root_x, &root_y, &child);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XSync(display_, False);
  }

  void press(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(display_, symbol);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XSync(display_, False);
    usleep(KEY_HOLD_US);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
  }

  void click() {
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XFlush(display_);
  }

  // Drops the damage seen so far: the wait after an action counts only what the action drew.
  void settle() {
    drain();
    if (damage_ != 0) XDamageSubtract(display_, damage_, None, None);
    XSync(display_, False);
    drain();
  }

  // Waits for `want` in its region from `start`: answers the line to print.
  // The last picture read is left in `seen`, the first that differed from `before` in `changed`.
  std::string wait_for(const Picture& want, double start, double limit_ms, const Picture& before, Picture& seen,
                       Picture& changed) {
    double first_change = -1;
    int damages = 0;
    changed = Picture{};
    const int fd = ConnectionNumber(display_);
    for (bool look = true;;) {
      if (look) {
        seen = read(want.x, want.y, want.width, want.height);
        if (error_seen) return "error";
        const double at = now_ms() - start;
        if (first_change < 0 && !same(seen, before)) {
          first_change = at;
          changed = seen;
        }
        if (same(seen, want)) return line("shown", at, first_change, damages);
      }
      const double left = limit_ms - (now_ms() - start);
      if (left <= 0) return line("missed", limit_ms, first_change, damages);
      pollfd wait{fd, POLLIN, 0};
      if (XPending(display_) == 0) poll(&wait, 1, static_cast<int>(std::min<double>(left, IDLE_READ_MS)) + 1);
      const int got = drain();
      damages += got;
      look = true;
      if (got > 0 && damage_ != 0) XDamageSubtract(display_, damage_, None, None);
    }
  }

 private:
  // Reads every queued event; answers how many were damage reports.
  int drain() {
    int damages = 0;
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (damage_event_ != 0 && event.type == damage_event_) ++damages;
    }
    return damages;
  }

  static std::string line(const char* word, double at, double first_change, int damages) {
    char text[128];
    std::snprintf(text, sizeof text, "%s %.1f %.1f %d", word, at, first_change, damages);
    return text;
  }

  Display* display_;
  Window window_;
  Damage damage_ = 0;
  int damage_event_ = 0;
};

bool write_ppm(const Picture& picture, const std::string& file) {
  FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
  for (const std::uint32_t pixel : picture.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                  static_cast<unsigned char>(pixel)};
    std::fwrite(rgb, 1, 3, out);
  }
  return std::fclose(out) == 0;
}

KeySym symbol_of(char c) {
  if (c == ' ') return XK_space;
  const char name[2] = {c, '\0'};
  return XStringToKeysym(name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tarvokseal-screen-watch WINDOW-ID\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "tarvokseal-screen-watch: no X display\n");
    return 1;
  }
  XSetErrorHandler(note_error);
  XSetIOErrorHandler(display_lost);
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    std::fprintf(stderr, "tarvokseal-screen-watch: no window %s: %s\n", argv[1], take_error(display).c_str());
    return 1;
  }
  WindowPixels screen(display, window);
  if (const std::string error = take_error(display); !error.empty()) {
    std::fprintf(stderr, "tarvokseal-screen-watch: window %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::map<std::string, Picture> pictures;
  std::string input;
  while (std::getline(std::cin, input)) {
    std::istringstream words(input);
    std::string command;
    words >> command;
    std::string answer = "ok";
    // The pictures a wait writes: a wait on one would compare what it reads with itself.
    const auto reserved = [](const std::string& name) { return name == "last" || name == "changed"; };
    if (command == "focus") {
      screen.focus();
    } else if (command == "grab") {
      std::string name;
      int x = 0, y = 0, w = 0, h = 0;
      double quiet = -1, limit = 0;
      words >> name >> x >> y >> w >> h >> quiet >> limit;
      if (name.empty() || w <= 0 || h <= 0) {
        answer = "error grab needs NAME X Y W H";
      } else if (reserved(name)) {
        answer = "error " + name + " is kept for what a wait saw";
      } else {
        if (quiet < 0) {
          pictures[name] = screen.read(x, y, w, h);
        } else if (!screen.settled(x, y, w, h, quiet, limit, pictures[name])) {
          answer = "error not settled";
        }
        if (answer == "ok" && pictures[name].pixels.empty()) answer = "error no pixels";
      }
    } else if (command == "save") {
      std::string name, file;
      words >> name >> file;
      if (!pictures.count(name)) {
        answer = "error unknown " + name;
      } else if (pictures[name].pixels.empty()) {
        answer = "ok nothing to save";
      } else if (!write_ppm(pictures[name], file)) {
        answer = "error cannot save " + name;
      }
    } else if (command == "move") {
      int x = 0, y = 0;
      words >> x >> y;
      screen.move(x, y);
    } else if (command == "type") {
      std::string text = input.substr(std::min(input.size(), command.size() + 1));
      for (const char c : text) {
        screen.press(symbol_of(c));
        usleep(KEY_GAP_US);
      }
    } else if (command == "key" || command == "click") {
      std::string name;
      int x = 0, y = 0;
      KeySym symbol = NoSymbol;
      if (command == "key") {
        std::string key;
        words >> key;
        symbol = XStringToKeysym(key.c_str());
      } else {
        words >> x >> y;
      }
      double limit = 0;
      words >> name >> limit;
      if (command == "key" && symbol == NoSymbol) {
        answer = "error unknown key";
      } else if (name.empty()) {
        if (command == "click") screen.move(x, y);
        command == "key" ? screen.press(symbol) : screen.click();
      } else if (reserved(name)) {
        answer = "error " + name + " is kept for what a wait saw";
      } else if (!pictures.count(name)) {
        answer = "error unknown " + name;
      } else {
        const Picture& want = pictures[name];
        if (command == "click") screen.move(x, y);
        screen.settle();
        const Picture before = screen.read(want.x, want.y, want.width, want.height);
        const double start = now_ms();
        if (command == "key") {
          screen.press(symbol);
        } else {
          screen.click();
        }
        answer = screen.wait_for(want, start, limit, before, pictures["last"], pictures["changed"]);
      }
    } else {
      answer = "error unknown command " + command;
    }
    if (const std::string error = take_error(display); !error.empty()) answer = "error " + error;
    std::cout << answer << std::endl;
  }
  XCloseDisplay(display);
  return 0;
}
