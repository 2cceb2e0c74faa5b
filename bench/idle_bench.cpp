// What the watch costs when left alone, against another build of it (today's,
// say) measured in the same run. Each program is started in turn on the
// display, and once its first frame is shown and a moment has passed, it is
// left alone for a while: the CPU time of its process (every thread) over
// that while, the frames it swapped (from its WIN32_LAYER_REPORT lines), and
// from the two the CPU time per drawn frame. Then, for each program that
// reports its swaps (WIN32_LAYER_REPORT_SWAPS), the input-to-frame latency:
// the pointer is moved over the window with XTest, at random moments, and
// the time from the move to the first swap after the program took it is
// recorded. Prints each figure and the ratio of each program's CPU to the
// first one's. Needs an X display.
//
//   idle_bench [--seconds S] [--moves N] [--markdown] BASELINE [PROGRAM ...]
//
// With no PROGRAM it measures the watch built next to it. --markdown prints
// the results as a Markdown table as well.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

extern char** environ;

// CLOCK_MONOTONIC now, in nanoseconds (the clock the layer reports in).
static long long Now(void) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

static void SleepMs(double milliseconds) {
    usleep(static_cast<useconds_t>(milliseconds * 1000));
}

// A program being measured: its process, the pipe its standard error comes
// through, and the files its layer reports into.
struct Run {
    pid_t pid = 0;
    int errorPipe = -1;               // read end of its standard error, non-blocking
    std::string pending;              // standard error read but not yet a whole line
    long long frames = -1;            // the last count of frames swapped it reported
    long long framesAt = 0;           // when that line came, ns
    std::string firstSwapPath;        // WIN32_LAYER_REPORT_FIRST_SWAP
    std::string swapsPath;            // WIN32_LAYER_REPORT_SWAPS
    int swapsFile = -1;               // that file, opened for reading once it exists
    std::string swapsPending;         // its text read but not yet a whole line
};

// What one program measured.
struct Result {
    std::string program;
    double seconds = 0;         // length of the quiet while
    double cpuCores = 0;        // CPU seconds per second over it
    double framesPerSecond = 0; // frames swapped per second over it
    std::vector<double> latenciesMs;  // input-to-frame, one per move of the pointer
    int missedMoves = 0;        // moves no swap followed within a second
};

static std::string TempPath(const char* stem) {
    char path[64];
    snprintf(path, sizeof path, "/tmp/%s_XXXXXX", stem);
    const int file = mkstemp(path);
    if (file >= 0) {
        close(file);
    }
    unlink(path);
    return path;
}

static bool Start(const std::string& program, Run* run) {
    run->firstSwapPath = TempPath("idle_bench_first");
    run->swapsPath = TempPath("idle_bench_swaps");
    std::vector<std::string> environment = {"WIN32_LAYER_REPORT=1",
                                            "WIN32_LAYER_REPORT_FIRST_SWAP=" + run->firstSwapPath,
                                            "WIN32_LAYER_REPORT_SWAPS=" + run->swapsPath};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (strncmp(*entry, "WIN32_LAYER_REPORT", 18) != 0) {
            environment.push_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    int errorPipe[2];
    if (pipe(errorPipe) != 0) {
        return false;
    }
    std::string programCopy = program;
    char* argv[] = {&programCopy[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
    const int failed = posix_spawn(&run->pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errorPipe[1]);
    if (failed != 0) {
        fprintf(stderr, "idle_bench: cannot start %s: %s\n", program.c_str(), strerror(failed));
        close(errorPipe[0]);
        return false;
    }
    run->errorPipe = errorPipe[0];
    fcntl(run->errorPipe, F_SETFL, O_NONBLOCK);
    return true;
}

// Reads what the program wrote to standard error and keeps the last count
// of frames swapped.
static void ReadReports(Run* run) {
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(run->errorPipe, buffer, sizeof buffer)) > 0) {
        run->pending.append(buffer, static_cast<size_t>(got));
    }
    size_t end = 0;
    while ((end = run->pending.find('\n')) != std::string::npos) {
        const std::string line = run->pending.substr(0, end);
        run->pending.erase(0, end + 1);
        long long frames = 0;
        if (sscanf(line.c_str(), "win32 layer: %lld frames swapped", &frames) == 1) {
            run->frames = frames;
            run->framesAt = Now();
        }
    }
}

// Waits, reading reports, until `deadline` (ns) or until the program ends.
// False when it ended.
static bool WaitUntil(Run* run, long long deadline) {
    while (Now() < deadline) {
        ReadReports(run);
        if (waitpid(run->pid, nullptr, WNOHANG) == run->pid) {
            run->pid = 0;
            return false;
        }
        SleepMs(5);
    }
    ReadReports(run);
    return true;
}

static bool FirstSwapShown(const Run& run) {
    FILE* report = fopen(run.firstSwapPath.c_str(), "r");
    if (report == nullptr) {
        return false;
    }
    char line[64] = {};
    const bool complete = fgets(line, sizeof line, report) != nullptr && strchr(line, '\n');
    fclose(report);
    return complete;
}

// The CPU time the process has used so far, all its threads, in seconds.
static double CpuSeconds(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = fopen(path, "r");
    if (file == nullptr) {
        return -1;
    }
    char text[2048] = {};
    const size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    const char* afterName = strrchr(text, ')');  // the name may hold spaces
    unsigned long long userTicks = 0;
    unsigned long long systemTicks = 0;
    // After the name: state, then fields 4 to 13, then utime (14) and stime (15).
    if (afterName == nullptr ||
        sscanf(afterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &userTicks,
               &systemTicks) != 2) {
        return -1;
    }
    return static_cast<double>(userTicks + systemTicks) / sysconf(_SC_CLK_TCK);
}

// The top-level window whose _NET_WM_PID is `pid`, searched from `window`
// down; 0 when there is none.
static Window FindWindowOf(Display* display, Window window, pid_t pid) {
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            const bool match = format == 32 && count == 1 &&
                               static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            XWindowAttributes attributes = {};
            if (match && XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state == IsViewable) {
                return window;
            }
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int childCount = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &childCount)) {
        for (unsigned int i = 0; i < childCount && found == 0; ++i) {
            found = FindWindowOf(display, children[i], pid);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

// Reads the swap lines written since the last call; returns the moment of
// the first swap after input taken at or after `since`, or 0 for none yet.
static long long SwapAfterInput(Run* run, long long since) {
    if (run->swapsFile < 0) {
        run->swapsFile = open(run->swapsPath.c_str(), O_RDONLY);
        if (run->swapsFile < 0) {
            return 0;
        }
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(run->swapsFile, buffer, sizeof buffer)) > 0) {
        run->swapsPending.append(buffer, static_cast<size_t>(got));
    }
    long long found = 0;
    size_t end = 0;
    while ((end = run->swapsPending.find('\n')) != std::string::npos) {
        long long swapped = 0;
        long long inputTaken = 0;
        if (sscanf(run->swapsPending.c_str(), "%lld %lld", &swapped, &inputTaken) == 2 &&
            found == 0 && since != 0 && inputTaken >= since) {
            found = swapped;
        }
        run->swapsPending.erase(0, end + 1);
    }
    return found;
}

// Moves the pointer over the program's window `moves` times, each at a
// random moment, and records how long each took to reach a swap.
static void MeasureLatency(Display* display, Run* run, int moves, Result* result) {
    Window window = 0;
    for (int tries = 0; tries < 100 && window == 0; ++tries) {
        window = FindWindowOf(display, DefaultRootWindow(display), run->pid);
        if (window == 0) {
            SleepMs(20);
        }
    }
    XWindowAttributes attributes = {};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (window == 0 || !XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, attributes.root, attributes.width / 2,
                               attributes.height / 2, &x, &y, &child)) {
        fprintf(stderr, "idle_bench: the program's window was not found\n");
        return;
    }
    const int screen = XScreenNumberOfScreen(attributes.screen);
    XTestFakeMotionEvent(display, screen, x, y, CurrentTime);
    XSync(display, False);
    SleepMs(300);
    SwapAfterInput(run, 0);  // what came before the first move
    if (run->swapsFile < 0) {
        return;  // the program does not report its swaps
    }
    std::mt19937 random(1);  // the same moments in every run
    std::uniform_real_distribution<double> pause(40, 80);
    for (int move = 0; move < moves; ++move) {
        SleepMs(pause(random));
        SwapAfterInput(run, 0);
        const long long moved = Now();
        XTestFakeMotionEvent(display, screen, x + (move % 2 == 0 ? 3 : -3), y, CurrentTime);
        XFlush(display);
        long long swapped = 0;
        while (swapped == 0 && Now() - moved < 1000000000LL) {
            swapped = SwapAfterInput(run, moved);
            if (swapped == 0) {
                usleep(100);
            }
        }
        if (swapped == 0) {
            ++result->missedMoves;
        } else {
            result->latenciesMs.push_back((swapped - moved) / 1e6);
        }
    }
}

static void Stop(Run* run) {
    if (run->pid != 0) {
        kill(run->pid, SIGTERM);  // the layer turns it into a close request
        for (int waited = 0; waited < 400 && run->pid != 0; ++waited) {
            if (waitpid(run->pid, nullptr, WNOHANG) == run->pid) {
                run->pid = 0;
            } else {
                SleepMs(5);
            }
        }
        if (run->pid != 0) {
            kill(run->pid, SIGKILL);
            waitpid(run->pid, nullptr, 0);
            run->pid = 0;
        }
    }
    close(run->errorPipe);
    if (run->swapsFile >= 0) {
        close(run->swapsFile);
    }
    unlink(run->firstSwapPath.c_str());
    unlink(run->swapsPath.c_str());
}

// Starts the program, waits for its first frame and a settling second, then
// measures the quiet while and the latency.
static bool Measure(Display* display, const std::string& program, double seconds, int moves,
                    Result* result) {
    result->program = program;
    Run run;
    if (!Start(program, &run)) {
        return false;
    }
    const long long started = Now();
    while (!FirstSwapShown(run) && Now() - started < 30000000000LL) {
        if (!WaitUntil(&run, Now() + 2000000)) {
            break;
        }
    }
    bool measured = false;
    if (run.pid != 0 && FirstSwapShown(run) && WaitUntil(&run, Now() + 2000000000LL)) {
        const double cpuBefore = CpuSeconds(run.pid);
        const long long framesBefore = run.frames;
        const long long framesBeforeAt = run.framesAt;
        const long long from = Now();
        if (WaitUntil(&run, from + static_cast<long long>(seconds * 1e9))) {
            const double cpuAfter = CpuSeconds(run.pid);
            result->seconds = (Now() - from) / 1e9;
            result->cpuCores = (cpuAfter - cpuBefore) / result->seconds;
            if (run.framesAt > framesBeforeAt && framesBefore >= 0) {
                result->framesPerSecond =
                    (run.frames - framesBefore) / ((run.framesAt - framesBeforeAt) / 1e9);
            }
            measured = cpuBefore >= 0 && cpuAfter >= 0;
            MeasureLatency(display, &run, moves, result);
        }
    }
    if (!measured) {
        fprintf(stderr, "idle_bench: %s showed no frames to measure\n", program.c_str());
    }
    Stop(&run);
    return measured;
}

static double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
    return values[index];
}

int main(int argc, char** argv) {
    double seconds = 20;
    int moves = 60;
    bool markdown = false;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--seconds" && i + 1 < argc) {
            seconds = atof(argv[++i]);
        } else if (argument == "--moves" && i + 1 < argc) {
            moves = atoi(argv[++i]);
        } else if (argument == "--markdown") {
            markdown = true;
        } else if (argument.rfind("--", 0) == 0) {
            programs.clear();
            break;
        } else {
            programs.push_back(argument);
        }
    }
    if (programs.empty() || seconds <= 0) {
        fprintf(stderr, "usage: idle_bench [--seconds S] [--moves N] [--markdown] BASELINE "
                        "[PROGRAM ...]\n");
        return 1;
    }
    if (programs.size() == 1) {
        programs.push_back(PROGRAM_PATH);
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "idle_bench: needs an X display\n");
        return 1;
    }
    std::vector<Result> results(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        if (!Measure(display, programs[i], seconds, moves, &results[i])) {
            return 1;
        }
        SleepMs(500);  // let the server forget the window
    }
    XCloseDisplay(display);

    const double baselineCpu = results[0].cpuCores;
    printf("Left alone, each for %.0f s after its first frame, in this run:\n", seconds);
    printf("  %-40s %9s %9s %13s %11s  %s\n", "program", "CPU", "frames/s", "CPU per frame",
           "input to", "CPU against");
    printf("  %-40s %9s %9s %13s %11s  %s\n", "", "(cores)", "", "", "frame (ms)", "the first");
    for (const Result& result : results) {
        char latency[64] = "-";
        if (!result.latenciesMs.empty()) {
            snprintf(latency, sizeof latency, "%.1f / %.1f", Percentile(result.latenciesMs, 0.5),
                     Percentile(result.latenciesMs, 0.9));
        }
        printf("  %-40s %9.2f %9.0f %10.2f ms %11s  %5.2f x\n", result.program.c_str(),
               result.cpuCores, result.framesPerSecond,
               result.framesPerSecond > 0 ? 1000 * result.cpuCores / result.framesPerSecond : 0,
               latency, baselineCpu > 0 ? result.cpuCores / baselineCpu : 0);
        if (result.missedMoves > 0) {
            printf("  %-40s %d of %d moves reached no swap within a second\n", "",
                   result.missedMoves, moves);
        }
    }
    printf("Input to frame: median / 90th percentile of %d moves of the pointer, from the move\n"
           "to the first swap after the program took it ('-': the program does not report it).\n",
           moves);
    if (markdown) {
        printf("\n| program | CPU, cores | frames/s | CPU per frame | input to frame, median "
               "(90th percentile) | CPU against the first |\n|---|---|---|---|---|---|\n");
        for (const Result& result : results) {
            char latency[64] = "—";
            if (!result.latenciesMs.empty()) {
                snprintf(latency, sizeof latency, "%.1f ms (%.1f ms)",
                         Percentile(result.latenciesMs, 0.5), Percentile(result.latenciesMs, 0.9));
            }
            printf("| `%s` | %.2f | %.0f | %.2f ms | %s | %.2f × |\n", result.program.c_str(),
                   result.cpuCores, result.framesPerSecond,
                   result.framesPerSecond > 0 ? 1000 * result.cpuCores / result.framesPerSecond : 0,
                   latency, baselineCpu > 0 ? result.cpuCores / baselineCpu : 0);
        }
    }
    return 0;
}
