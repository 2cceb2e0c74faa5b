// Start-up of the watch against the raw X11 + GLX baseline, measured in the
// same run: each round starts every program once, in turn, and times it from
// the moment it is started to the moment its first swap has returned (which
// each reports through WIN32_LAYER_REPORT_FIRST_SWAP). Prints the median of
// each and its ratio to the baseline's. Needs an X display.
//
//   startup_bench [rounds] [program ...]
//
// With no programs named it compares the watch with the baseline built next
// to it; the first program named is the one the others are compared with.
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
#include <string>
#include <vector>

extern char** environ;

// CLOCK_MONOTONIC now, in nanoseconds.
static long long Now(void) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts `program`, waits for its report of the first swap and stops it.
// Returns milliseconds from the start to the swap, or a negative value when it
// ended or took more than 30 s without reporting.
static double TimeToFirstSwap(const std::string& program, const std::string& reportPath) {
    unlink(reportPath.c_str());
    std::vector<std::string> environment = {"WIN32_LAYER_REPORT_FIRST_SWAP=" + reportPath};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (strncmp(*entry, "WIN32_LAYER_REPORT_FIRST_SWAP=", 30) != 0) {
            environment.push_back(*entry);
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(&entry[0]);
    }
    envp.push_back(nullptr);
    std::string programCopy = program;
    char* argv[] = {&programCopy[0], nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const long long started = Now();
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        fprintf(stderr, "startup_bench: cannot start %s: %s\n", program.c_str(), strerror(failed));
        return -1;
    }
    long long swapped = 0;
    bool ended = false;
    while (swapped == 0 && !ended && Now() - started < 30000000000LL) {
        FILE* report = fopen(reportPath.c_str(), "r");
        if (report != nullptr) {
            char line[64] = {};
            if (fgets(line, sizeof line, report) != nullptr && strchr(line, '\n') != nullptr) {
                swapped = atoll(line);
            }
            fclose(report);
        }
        ended = swapped == 0 && waitpid(child, nullptr, WNOHANG) == child;
        usleep(200);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    unlink(reportPath.c_str());
    return swapped != 0 ? (swapped - started) / 1e6 : -1;
}

static double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int main(int argc, char** argv) {
    if (getenv("DISPLAY") == nullptr) {
        fprintf(stderr, "startup_bench: needs an X display (DISPLAY is unset)\n");
        return 1;
    }
    const int rounds = argc > 1 ? atoi(argv[1]) : 20;
    std::vector<std::string> programs(argv + std::min(argc, 2), argv + argc);
    if (programs.empty()) {
        programs = {BASELINE_PATH, PROGRAM_PATH};
    }
    if (rounds < 1) {
        fprintf(stderr, "usage: startup_bench [rounds] [program ...]\n");
        return 1;
    }
    char reportPath[] = "/tmp/startup_bench_XXXXXX";
    const int reportFile = mkstemp(reportPath);
    if (reportFile < 0) {
        perror("startup_bench: mkstemp");
        return 1;
    }
    close(reportFile);

    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < programs.size(); ++i) {
            // Every other round the other way round, so that neither always
            // follows the same one.
            const size_t index = round % 2 == 0 ? i : programs.size() - 1 - i;
            const double milliseconds = TimeToFirstSwap(programs[index], reportPath);
            if (milliseconds < 0) {
                fprintf(stderr, "startup_bench: %s showed no frame\n", programs[index].c_str());
                return 1;
            }
            times[index].push_back(milliseconds);
            usleep(100000);  // let the server forget the window and the threads end
        }
    }

    printf("Process start to first swap, median of %d runs each, in this run:\n", rounds);
    const double baseline = Median(times[0]);
    for (size_t i = 0; i < programs.size(); ++i) {
        const double median = Median(times[i]);
        const auto range = std::minmax_element(times[i].begin(), times[i].end());
        printf("  %-40s %7.1f ms  (%.1f to %.1f)  %5.2f x the first\n", programs[i].c_str(), median,
               *range.first, *range.second, median / baseline);
    }
    return 0;
}
