// The whole application's cost of running all day, per state: it starts build/bin/vanto
// with tracking on under a private X server, fed by camera replays this program makes,
// and reports the process's CPU (% of one core) and resident memory in each state.
//
//   build/bench/idle_cost [--seconds N] [--warmup N] [--runs N] [--cpu N] [--states 1,2,3,4]
//                         [--env VAR=VALUE]... [--app PATH] [--display N] [--frames N]
//
// States: 1 no hand, a still scene (one picture with fresh sensor noise on every frame),
// window closed; 2 no hand, a different picture on every frame, window closed; 3 a hand
// followed, window closed; 4 a hand followed, the window open on the dashboard. --keep keeps
// the replays, settings and the application's output.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Configuration/VantoSettings.h"
#include "Vision/ImageDecoding.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Run settings, filled from the command line in main. Width and height have no option and stay at
// 1280×720. Seconds, runs and frames are checked after parsing: seconds must be positive, runs at
// least 1, frames at least 2.
struct Options {
    double seconds = 20;
    double warmup = 8;
    int runs = 1;
    int cpu = -1;
    std::vector<int> states = {1, 2, 3, 4};
    std::vector<std::string> env;
    fs::path app;
    int display = -1;  ///< the first free from 90 on
    int frames = 30;
    int width = 1280;
    int height = 720;
    bool keep = false;
};

// Prints the message, if given, and the usage text, then ends the whole program with status 2.
// Because it never returns, the option parser can call it in the middle of an expression.
[[noreturn]] void usage(const char* message = nullptr) {
    if (message) std::cerr << "idle_cost: " << message << "\n";
    std::cerr << "usage: idle_cost [--seconds N (20)] [--warmup N (8)] [--runs N (1)] [--cpu N]\n"
                 "                 [--states 1,2,3,4] [--env VAR=VALUE]... [--app PATH (build/bin/vanto)]\n"
                 "                 [--display N (first free from 90)] [--frames N (30)] [--keep]\n";
    std::exit(2);
}

// Children ---------------------------------------------------------------------------------------

std::vector<pid_t> children;

// kill with signal 0 only checks that the pid exists, so a process that is already gone is left
// alone. Otherwise it sends SIGTERM and polls 50 times at 100 ms, about 5 s in all. After that it
// sends SIGKILL, and the blocking waitpid reaps the child so it does not stay a zombie.
void stopChild(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(100ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

void stopChildren() {
    // The last started first: the application before its X server.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stopChild(*it);
    // Emptying the list keeps a later call, such as the one from Cleanup's destructor, from
    // signalling pids that may since have been reused.
    children.clear();
}

// Runs as a signal handler, so it only sends SIGTERM and does not wait. std::_Exit skips
// destructors, so Cleanup does not run: the scratch folder is left behind and children are not
// reaped.
void onSignal(int) {
    for (pid_t pid : children) ::kill(pid, SIGTERM);
    std::_Exit(1);
}

// Starts `argv` as a child process and returns its pid; the caller does not wait. The child may be
// pinned to one CPU. Its stdout and stderr go to `output`, and `env` is laid over the inherited
// environment. The pid is recorded in `children` so that stopChildren and onSignal can reach it. A
// failed fork ends the whole program.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int cpu,
            const fs::path& output) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(1);
    }
    if (pid == 0) {
        // The pinning is done before exec, so the started program and every thread it makes
        // inherit the single-CPU affinity. The result of the affinity call is not checked.
        if (cpu >= 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(cpu, &set);
            ::sched_setaffinity(0, sizeof(set), &set);
        }
        // O_TRUNC empties the log on each spawn, so a state's log from an earlier run is
        // overwritten. If the file cannot be opened, the child keeps this program's stdout and
        // stderr.
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        // Overwrite is 1, so a given value replaces any inherited variable of the same name.
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        // execvp wants non-const char pointers. The strings stay valid because the child either
        // execs or exits before `argv` could go away.
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::perror(args[0]);
        // _Exit leaves the child without running this program's exit handlers or flushing the
        // stdio buffers it copied at fork. 127 is the shell's code for a command that could not be
        // run.
        std::_Exit(127);
    }
    children.push_back(pid);
    return pid;
}

// waitpid with WNOHANG returns 0 only while the child is still alive. Once the child has exited,
// it reaps it and returns the pid. Later calls return -1. In both of those cases the result is
// false.
bool isRunning(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

// Replays ----------------------------------------------------------------------------------------

/// An RGB picture.
struct Picture {
    int width = 0;
    int height = 0;
    // Interleaved row-major RGB in grey levels from 0 to 255, three floats per pixel.
    std::vector<float> rgb;
    // No bounds check. For example, at width 1280, pixel (2, 1) starts at float 3 × (1280 + 2) =
    // 3846.
    float* at(int x, int y) { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
    const float* at(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

/// A room as a webcam sees it with nobody in front: a shaded wall, a window, a shelf of
/// books, a picture frame and a desk.
Picture syntheticRoom(int width, int height) {
    // Fixed seed 11, so every run draws the same shelf of books.
    Picture room{width, height, std::vector<float>(3 * static_cast<std::size_t>(width) * height)};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    // Paints a rectangle given as fractions of the picture size, truncated to whole pixels.
    // Brightness falls linearly from left to right by `shade`: with shade 0.25 the wall's red 214
    // becomes about 160.5 at the right edge. Later calls paint over earlier ones, so the order of
    // the calls below makes the layering.
    auto fill = [&](double x0, double y0, double x1, double y1, float r, float g, float b, float shade) {
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const float light = 1 - shade * static_cast<float>(x) / width;
                float* p = room.at(x, y);
                p[0] = r * light, p[1] = g * light, p[2] = b * light;
            }
        }
    };
    fill(0, 0, 1, 1, 214, 204, 186, 0.25f);           // wall, lit from the left
    fill(0.06, 0.1, 0.3, 0.55, 236, 242, 250, 0.05f);  // window
    fill(0.17, 0.1, 0.19, 0.55, 120, 110, 100, 0);     // its frame
    fill(0.62, 0.12, 0.78, 0.34, 90, 70, 60, 0);       // picture frame
    fill(0.635, 0.145, 0.765, 0.315, 70, 120, 150, 0.1f);
    fill(0.4, 0.45, 0.95, 0.47, 110, 80, 55, 0);       // shelf
    // Each book is 0.015 wide and the gap to the next is 0.005 to 0.02. Its top is between 0.33
    // and 0.41 and it stands on the shelf at 0.45. The draws in the step and in the body all come
    // from the one seeded stream.
    for (double x = 0.42; x < 0.9; x += 0.02 + 0.015 * unit(random)) {  // books
        const float top = 0.33f + 0.08f * unit(random);
        fill(x, top, x + 0.015, 0.45, 60 + 150 * unit(random), 40 + 120 * unit(random), 40 + 120 * unit(random), 0);
    }
    fill(0, 0.78, 1, 1, 150, 115, 85, 0.3f);  // desk
    return room;
}

// Each pixel is read through `row(y)` as B, G, R, A bytes and stored as RGB floats; the alpha byte
// is dropped.
Picture fromPixelBuffer(const vanto::PixelBuffer& buffer) {
    Picture picture{buffer.width, buffer.height, std::vector<float>(3 * static_cast<std::size_t>(buffer.width) * buffer.height)};
    for (int y = 0; y < buffer.height; ++y) {
        for (int x = 0; x < buffer.width; ++x) {
            const std::uint8_t* bgra = buffer.row(y) + 4 * x;
            float* p = picture.at(x, y);
            p[0] = bgra[2], p[1] = bgra[1], p[2] = bgra[0];
        }
    }
    return picture;
}

/// `source` at (sx, sy), interpolated between its four nearest pixels, into `out` (RGB).
void sampleBilinear(const Picture& source, double sx, double sy, float* out) {
    // The clamp to size − 1.001 keeps x0 + 1 and y0 + 1 inside the picture. At width 1280, sx
    // becomes at most 1278.999, so x0 = 1278 and x0 + 1 = 1279, the last column. Positions outside
    // the picture take the colour of the nearest edge.
    sx = std::clamp(sx, 0.0, source.width - 1.001);
    sy = std::clamp(sy, 0.0, source.height - 1.001);
    const int x0 = static_cast<int>(sx);
    const int y0 = static_cast<int>(sy);
    const float fx = static_cast<float>(sx - x0);
    const float fy = static_cast<float>(sy - y0);
    const float* a = source.at(x0, y0);
    const float* b = source.at(x0 + 1, y0);
    const float* c = source.at(x0, y0 + 1);
    const float* d = source.at(x0 + 1, y0 + 1);
    // Weights the four neighbours by distance. With fx = 0.25 and fy = 0.5, `a` and `c` each get
    // 0.375, and `b` and `d` each get 0.125.
    for (int k = 0; k < 3; ++k) out[k] = (a[k] * (1 - fx) + b[k] * fx) * (1 - fy) + (c[k] * (1 - fx) + d[k] * fx) * fy;
}

/// The part of `source` seen through a window scaled by `zoom` (≥ 1) and moved by (dx, dy)
/// from the centre, as a picture of the source's size.
Picture cropped(const Picture& source, double zoom, double dx, double dy) {
    Picture out{source.width, source.height, std::vector<float>(source.rgb.size())};
    const double cx = source.width / 2.0 + dx;
    const double cy = source.height / 2.0 + dy;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Each output pixel maps back to the source around the shifted centre, divided by the
            // zoom. At width 1280, zoom 1.25 and dx 0, output x = 0 reads source x = 640 −
            // 640/1.25 = 128.
            sampleBilinear(source, cx + (x - out.width / 2.0) / zoom, cy + (y - out.height / 2.0) / zoom, out.at(x, y));
        }
    }
    return out;
}

/// `room` with `photo` scaled to the room's height pasted in its middle.
Picture withPhoto(const Picture& room, const Picture& photo) {
    Picture out = room;
    // `scale` is source pixels per room pixel, so the photo fills the room's full height. For
    // example, a 1080×1440 photo in a room 720 high gives scale 2, width 540 and left (1280 −
    // 540)/2 = 370.
    const double scale = static_cast<double>(photo.height) / room.height;
    const int width = static_cast<int>(photo.width / scale);
    const int left = (room.width - width) / 2;
    for (int y = 0; y < room.height; ++y) {
        // When the scaled photo is wider than the room, `left` is negative and the clamped range
        // crops both sides.
        for (int x = std::max(0, left); x < std::min(room.width, left + width); ++x) {
            sampleBilinear(photo, (x - left) * scale, y * scale, out.at(x, y));
        }
    }
    return out;
}

/// Writes `picture` with Gaussian sensor noise (σ grey levels per channel) as a binary PPM.
void writeNoisy(const Picture& picture, float sigma, std::mt19937& random, const fs::path& path) {
    // The header is "P6", the width and height, and 255 as the largest value, followed by one byte
    // per channel. Each channel takes its own draw from the shared generator, so two frames of the
    // same picture still differ.
    std::normal_distribution<float> noise(0, sigma);
    std::string bytes = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    const std::size_t header = bytes.size();
    bytes.resize(header + picture.rgb.size());
    for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
        // Rounded and clamped to 0–255, so noise near black or white saturates instead of
        // wrapping.
        bytes[header + i] = static_cast<char>(std::clamp(std::lround(picture.rgb[i] + noise(random)), 0L, 255L));
    }
    // The stream is a temporary, so the file is closed at the end of this statement.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Webcam sensor noise, grey levels per pixel and channel.
constexpr float kSensorNoise = 3;

fs::path makeReplay(const fs::path& folder, int frames, const std::function<Picture(int)>& frame) {
    fs::create_directories(folder);
    std::mt19937 random(5);
    for (int i = 0; i < frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.ppm", i);
        writeNoisy(frame(i), kSensorNoise, random, folder / name);
    }
    return folder;
}

// X ----------------------------------------------------------------------------------------------

/// The application's main window on `display` (a client window named "Vanto"), or none.
Window findWindow(Display* display, Window window, int depth = 0) {
    // Depth-first search through the window tree that compares each window's WM_NAME with "Vanto".
    // A window manager usually reparents client windows into frames, which puts the client a few
    // levels below the root. The search looks at names down to depth 4 but lists children only
    // down to depth 3. It returns 0 when nothing matches or a query fails.
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        const bool match = std::strcmp(name, "Vanto") == 0;
        XFree(name);
        if (match) return window;
    }
    if (depth > 3) return 0;
    Window root = 0, parent = 0;
    Window* kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, kids[i], depth + 1);
    if (kids) XFree(kids);
    return found;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    // IsViewable needs the window and all its ancestors mapped, so a window that is hidden or
    // whose frame is unmapped counts as closed.
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

/// Waits for the main window to show; closes it (as its title bar's close button does) when asked.
bool awaitWindow(int displayNumber, bool close, pid_t app) {
    // Opens its own connection on each call, so no X state is kept between states.
    Display* display = XOpenDisplay((":" + std::to_string(displayNumber)).c_str());
    if (!display) return false;
    bool done = false;
    // Tries up to 300 times at about 100 ms, roughly 30 s, and gives up early if the application
    // ends. With close false it returns as soon as the window is viewable. Otherwise it sends
    // WM_DELETE_WINDOW, waits up to 5 s for the window to stop being viewable, and sends it again
    // on the next pass if it has not.
    for (int i = 0; i < 300 && !done && isRunning(app); ++i) {
        const Window window = findWindow(display, DefaultRootWindow(display));
        if (window && isViewable(display, window)) {
            if (!close) {
                done = true;
                break;
            }
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            for (int j = 0; j < 50 && !done; ++j) {
                std::this_thread::sleep_for(100ms);
                // Counts as closed once the window is no longer viewable. Whether the process
                // lived on is checked later, during the measurement.
                done = !isViewable(display, window);
            }
        }
        if (!done) std::this_thread::sleep_for(100ms);
    }
    XCloseDisplay(display);
    return done;
}

// Measuring --------------------------------------------------------------------------------------

/// utime + stime of the whole process, in clock ticks.
long long cpuTicks(pid_t pid) {
    // Reads /proc/<pid>/stat, whose times cover all threads of the process. If the file cannot be
    // read, `text` is empty, no ')' is found, and -1 is returned.
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto end = text.rfind(')');  // the command name may hold spaces
    if (end == std::string::npos) return -1;
    // Skipping ") " makes the first token field 3, the state. From there the count reaches utime
    // at field 14 and stime at field 15.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) utime = std::stoll(field);
        if (index == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

/// A "Vm..." line of /proc/<pid>/status, in MiB.
double memoryMiB(pid_t pid, const std::string& key) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        // Tests that the line starts with the key and a colon. stod skips the spaces and stops
        // before " kB", so "VmRSS:   204800 kB" gives 200 MiB. -1 means the key or the file was
        // missing.
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    }
    return -1;
}

// One measured run of one state. `hwmMiB` is VmHWM, the peak resident size since the process
// started, warm-up included.
struct Sample {
    double cpuPercent = 0;
    double rssMiB = 0;
    double hwmMiB = 0;
};

// Takes the values by copy, so sorting leaves the caller's vector alone. An odd count returns the
// middle value and an even count the mean of the middle two: {3, 1, 2, 4} gives 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const fs::path self = fs::canonical("/proc/self/exe");
    // From this executable at build/bench/idle_cost, two parent_path calls lead to
    // build/bin/vanto.
    options.app = self.parent_path().parent_path() / "bin" / "vanto";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument as the current option's value and advances `i` past it. stod
        // and stoi throw on text that is not a number, and the uncaught exception ends the
        // program.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--seconds") options.seconds = std::stod(value());
        else if (arg == "--warmup") options.warmup = std::stod(value());
        else if (arg == "--runs") options.runs = std::stoi(value());
        else if (arg == "--cpu") options.cpu = std::stoi(value());
        else if (arg == "--display") options.display = std::stoi(value());
        else if (arg == "--frames") options.frames = std::stoi(value());
        else if (arg == "--app") options.app = value();
        else if (arg == "--keep") options.keep = true;
        else if (arg == "--env") {
            const std::string pair = value();
            if (pair.find('=') == std::string::npos) usage("--env takes VAR=VALUE");
            options.env.push_back(pair);
        } else if (arg == "--states") {
            // A given list replaces the default list. Order and duplicates are kept, so a state
            // listed twice is started twice in each run.
            options.states.clear();
            std::stringstream list(value());
            for (std::string item; std::getline(list, item, ',');) {
                const int state = std::stoi(item);
                if (state < 1 || state > 4) usage("states are 1 to 4");
                options.states.push_back(state);
            }
        } else usage(("unknown option " + arg).c_str());
    }
    if (options.seconds <= 0 || options.runs < 1 || options.frames < 2) usage("bad figures");
    if (!fs::exists(options.app)) usage(("no application at " + options.app.string() + ": build it first").c_str());

    char scratchTemplate[] = "/tmp/vanto-idle-cost.XXXXXX";
    // Every file this program makes goes under this unique folder.
    const fs::path scratch = ::mkdtemp(scratchTemplate);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    // Its destructor runs on every return from main after this point. It stops the children, last
    // started first, and removes the scratch folder unless --keep was given.
    struct Cleanup {
        fs::path scratch;
        bool keep;
        ~Cleanup() {
            stopChildren();
            std::error_code ignored;
            if (keep) std::cout << "Kept the replays, settings and logs in " << scratch.string() << "\n";
            else fs::remove_all(scratch, ignored);
        }
    } cleanup{scratch, options.keep};

    // Settings: tracking on, everything else as a new user has it.
    const fs::path config = scratch / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    vanto::VantoSettings settings;
    settings.isTrackingEnabled = true;
    settings.save();

    // Replays.
    std::cout << "Making the camera replays (" << options.frames << " frames each, sensor noise σ " << kSensorNoise
              << ")...\n";
    // The empty room is shared: state 1 uses it directly, state 2 crops it and states 3 and 4
    // paste the hand photo into it.
    const Picture room = syntheticRoom(options.width, options.height);
    const fs::path photos = fs::path(VANTO_CACHE_DIR) / "photos";
    const auto handPhoto = vanto::decodeImageToBGRA(photos / "nocurl.jpg");
    if (!handPhoto) {
        std::cerr << "idle_cost: no hand photo at " << photos / "nocurl.jpg" << ": run scripts/setup\n";
        return 1;
    }
    // The hand photo is scaled to the room's height and centred in it.
    const Picture hand = withPhoto(room, fromPixelBuffer(*handPhoto));
    // Fixed seed 3, so the changing scene is the same in every run and on every machine.
    std::mt19937 wander(3);
    std::uniform_real_distribution<double> unit(0, 1);
    std::map<int, fs::path> replays;
    replays[1] = makeReplay(scratch / "still", options.frames, [&](int) { return room; });
    // Zoom between 1.05 and 1.35 and a shift of up to ±5 % each way (±64 pixels across at width
    // 1280), so no two frames show the same view.
    replays[2] = makeReplay(scratch / "changing", options.frames, [&](int) {
        return cropped(room, 1.05 + 0.3 * unit(wander), (unit(wander) - 0.5) * 0.1 * options.width,
                       (unit(wander) - 0.5) * 0.1 * options.height);
    });
    // States 3 and 4 share one replay folder, written once.
    replays[3] = replays[4] = makeReplay(scratch / "hand", options.frames, [&](int) { return hand; });
    // Four bytes per decoded pixel: 1280 × 720 × 4 × 30 frames = 110592000 bytes, about 105 MiB.
    const double replayMiB = 4.0 * options.width * options.height * options.frames / (1 << 20);

    // A private X server and window manager.
    auto displayTaken = [](int number) {
        // Either a socket or a lock file counts as taken, since a server may be running or may
        // have left its lock behind.
        return fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
               fs::exists("/tmp/.X" + std::to_string(number) + "-lock");
    };
    if (options.display < 0) {
        // Without --display, numbers are tried upward from 90 until one is free.
        for (options.display = 90; displayTaken(options.display);) ++options.display;
    }
    const std::string displayName = ":" + std::to_string(options.display);
    // Matters when --display was given: a number that is already taken is refused instead of being
    // shared.
    if (displayTaken(options.display)) {
        std::cerr << "idle_cost: display " << displayName << " is taken; choose another with --display\n";
        return 1;
    }
    // No TCP listening, so only local clients on this machine can connect.
    spawn({"Xvfb", displayName, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {}, -1, scratch / "xvfb.log");
    // Waits up to about 10 s for the server's socket and then goes on whether or not it appeared.
    for (int i = 0; i < 100 && !fs::exists("/tmp/.X11-unix/X" + std::to_string(options.display)); ++i) {
        std::this_thread::sleep_for(100ms);
    }
    // A window manager is started so that the close message and the reparenting behave as on a
    // desktop. The fixed one-second pause gives it time to start.
    spawn({"openbox", "--sm-disable"}, {{"DISPLAY", displayName}}, -1, scratch / "openbox.log");
    std::this_thread::sleep_for(1s);

    // Entry 0 is empty so that state numbers 1 to 4 index the array directly.
    static const char* kTitles[] = {"", "no hand, still scene, window closed", "no hand, changing scene, window closed",
                                    "hand followed, window closed", "hand followed, dashboard open"};
    std::cout << "Application " << options.app.string() << (options.cpu >= 0 ? ", pinned to CPU " + std::to_string(options.cpu) : "")
              << "; " << options.warmup << " s warm-up, " << options.seconds << " s measured per run\n";
    for (const auto& pair : options.env) std::cout << "  with " << pair << "\n";
    std::cout << "Load average before: " << [] {
        std::ifstream file("/proc/loadavg");
        std::string line;
        std::getline(file, line);
        return line;
    }() << "\n\n";

    std::map<int, std::vector<Sample>> results;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Each run starts a fresh application for every listed state, one state after another, so one
    // state's memory never carries into the next.
    for (int run = 1; run <= options.runs; ++run) {
        for (int state : options.states) {
            std::map<std::string, std::string> env = {{"DISPLAY", displayName},
                                                      {"XDG_CONFIG_HOME", config.string()},
                                                      {"XDG_STATE_HOME", (scratch / "state").string()},
                                                      {"VANTO_CAMERA_REPLAY", replays[state].string()},
                                                      {"QT_QPA_PLATFORM", "xcb"}};
            // Applied after the defaults, so --env can override DISPLAY or the replay path. The
            // split is at the first '=', so a value may itself contain '='.
            for (const auto& pair : options.env) {
                const auto eq = pair.find('=');
                env[pair.substr(0, eq)] = pair.substr(eq + 1);
            }
            const fs::path log = scratch / ("app-" + std::to_string(state) + ".log");
            const pid_t app = spawn({options.app.string()}, env, options.cpu, log);
            // States 1 to 3 need the window closed, and state 4 needs it shown. On failure it
            // prints the application's log and returns, and Cleanup stops every child.
            if (!awaitWindow(options.display, state != 4, app)) {
                std::cerr << "idle_cost: the application's window " << (state != 4 ? "did not close" : "did not show")
                          << " in state " << state << (isRunning(app) ? "" : " (it ended)") << "; its output:\n";
                std::ifstream text(log);
                std::cerr << text.rdbuf();
                return 1;
            }
            // The warm-up is not measured, so start-up work and first model loads stay out of the
            // CPU figure.
            std::this_thread::sleep_for(std::chrono::duration<double>(options.warmup));
            const long long ticks0 = cpuTicks(app);
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
            const long long ticks1 = cpuTicks(app);
            // Elapsed time is measured rather than assumed, so an overlong sleep does not inflate
            // the result. With 100 ticks per second, 150 ticks over 20 s give 150 / 100 / 20 × 100
            // = 7.5 %. Several busy threads on an unpinned process can push it past 100 %.
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            Sample sample{100.0 * static_cast<double>(ticks1 - ticks0) / ticksPerSecond / wall, memoryMiB(app, "VmRSS"),
                          memoryMiB(app, "VmHWM")};
            // A build that cannot load its models still runs, but follows no hand: its figures
            // would look good and mean nothing (a copied binary looks for them beside itself).
            if (std::ifstream text(log); text) {
                // Reads the whole log; the check runs before the liveness test, so a build without
                // models is reported as that.
                const std::string output((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
                if (output.find("hand models unusable") != std::string::npos) {
                    std::cerr << "idle_cost: the application could not load its hand models in state " << state
                              << "; its output:\n"
                              << output;
                    return 1;
                }
            }
            // A tick count of -1 means /proc could not be read, which happens when the process
            // ended between the two readings.
            if (!isRunning(app) || ticks0 < 0 || ticks1 < 0) {
                std::cerr << "idle_cost: the application ended during state " << state << "; its output:\n";
                std::ifstream text(log);
                std::cerr << text.rdbuf();
                return 1;
            }
            stopChild(app);
            // Removing the stopped pid keeps Cleanup and onSignal from signalling a number the
            // system may reuse.
            children.erase(std::remove(children.begin(), children.end(), app), children.end());
            // A sample is kept only after all the checks, so each listed state ends with one
            // sample per run.
            results[state].push_back(sample);
            std::printf("run %d  state %d  %-42s CPU %6.1f %%  RSS %6.1f MiB  peak %6.1f MiB\n", run, state,
                        kTitles[state], sample.cpuPercent, sample.rssMiB, sample.hwmMiB);
            std::fflush(stdout);
        }
    }

    std::printf("\nMedians over %d run(s) (CPU in %% of one core; memory includes the replay's decoded frames, "
                "about %.0f MiB):\n",
                options.runs, replayMiB);
    std::printf("| state | CPU | RSS | peak RSS |\n|---|---|---|---|\n");
    // A state listed twice prints two rows, each with the median over both of its sample sets.
    for (int state : options.states) {
        std::vector<double> cpu, rss, hwm;
        for (const auto& sample : results[state]) {
            cpu.push_back(sample.cpuPercent);
            rss.push_back(sample.rssMiB);
            hwm.push_back(sample.hwmMiB);
        }
        std::printf("| %d %s | %.1f %% | %.0f MiB | %.0f MiB |\n", state, kTitles[state], median(cpu), median(rss),
                    median(hwm));
    }
    // Printed after the last run so it can be compared with the load average before the runs, to
    // see whether other load on the machine may have skewed the figures.
    std::printf("Load average after: ");
    std::ifstream loadavg("/proc/loadavg");
    std::cout << loadavg.rdbuf();
    return 0;
}
