// Start-up of the watch against the raw X11 + GLX baseline, measured in the
// same run: each round starts every program once, in turn, and times it from
// the moment it is started to the moment its first swap has returned (which
// each reports through WIN32_LAYER_REPORT_FIRST_SWAP). Prints the median of
// each and its ratio to the baseline's. Needs an X display.
//
// Each round does it twice: with a warm shader cache (a cache of the bench's
// own, filled by one untimed start of each program first) and with a cold
// one (an empty cache for every start), through MESA_SHADER_CACHE_DIR.
//
//   startup_bench [--markdown] [rounds] [program ...]
//
// With no programs named it compares the watch with the baseline built next
// to it; the first program named is the one the others are compared with.
// --markdown prints the results as a Markdown table as well.
#include <dirent.h>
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
// The program's GL driver keeps its compiled shaders in `shaderCache`.
static double TimeToFirstSwap(const std::string& program, const std::string& reportPath,
                              const std::string& shaderCache) {
    unlink(reportPath.c_str());
    std::vector<std::string> environment = {"WIN32_LAYER_REPORT_FIRST_SWAP=" + reportPath,
                                            "MESA_SHADER_CACHE_DIR=" + shaderCache};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (strncmp(*entry, "WIN32_LAYER_REPORT_FIRST_SWAP=", 30) != 0 &&
            strncmp(*entry, "MESA_SHADER_CACHE_DIR=", 22) != 0) {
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

// Removes a folder and everything in it.
static void RemoveTree(const std::string& path) {
    DIR* folder = opendir(path.c_str());
    if (folder != nullptr) {
        while (dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                const std::string inner = path + "/" + name;
                if (unlink(inner.c_str()) != 0) {
                    RemoveTree(inner);
                }
            }
        }
        closedir(folder);
    }
    rmdir(path.c_str());
}

static std::string NewFolder(const char* stem) {
    char path[64];
    snprintf(path, sizeof path, "/tmp/%s_XXXXXX", stem);
    return mkdtemp(path) != nullptr ? path : "";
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
    bool markdown = false;
    int first = 1;
    if (argc > 1 && strcmp(argv[1], "--markdown") == 0) {
        markdown = true;
        first = 2;
    }
    const int rounds = argc > first ? atoi(argv[first]) : 20;
    std::vector<std::string> programs(argv + std::min(argc, first + 1), argv + argc);
    if (programs.empty()) {
        programs = {BASELINE_PATH, PROGRAM_PATH};
    }
    if (rounds < 1) {
        fprintf(stderr, "usage: startup_bench [--markdown] [rounds] [program ...]\n");
        return 1;
    }
    char reportPath[] = "/tmp/startup_bench_XXXXXX";
    const int reportFile = mkstemp(reportPath);
    if (reportFile < 0) {
        perror("startup_bench: mkstemp");
        return 1;
    }
    close(reportFile);
    const std::string warmCache = NewFolder("startup_bench_cache");
    if (warmCache.empty()) {
        perror("startup_bench: mkdtemp");
        return 1;
    }
    for (const std::string& program : programs) {  // fills the warm cache
        if (TimeToFirstSwap(program, reportPath, warmCache) < 0) {
            fprintf(stderr, "startup_bench: %s showed no frame\n", program.c_str());
            return 1;
        }
    }

    // times[cold][program]: milliseconds of each start.
    std::vector<std::vector<double>> times[2] = {
        std::vector<std::vector<double>>(programs.size()),
        std::vector<std::vector<double>>(programs.size())};
    for (int round = 0; round < rounds; ++round) {
        for (int cold = 0; cold < 2; ++cold) {
            for (size_t i = 0; i < programs.size(); ++i) {
                // Every other round the other way round, so that neither always
                // follows the same one.
                const size_t index = round % 2 == 0 ? i : programs.size() - 1 - i;
                const std::string cache = cold ? NewFolder("startup_bench_cold") : warmCache;
                const double milliseconds = TimeToFirstSwap(programs[index], reportPath, cache);
                if (cold) {
                    RemoveTree(cache);
                }
                if (milliseconds < 0) {
                    fprintf(stderr, "startup_bench: %s showed no frame\n",
                            programs[index].c_str());
                    return 1;
                }
                times[cold][index].push_back(milliseconds);
                usleep(100000);  // let the server forget the window and the threads end
            }
        }
    }
    RemoveTree(warmCache);

    const char* cacheNames[2] = {"warm", "cold"};
    printf("Process start to first swap, median of %d runs each, in this run:\n", rounds);
    for (int cold = 0; cold < 2; ++cold) {
        printf(" shader cache %s:\n", cacheNames[cold]);
        const double baseline = Median(times[cold][0]);
        for (size_t i = 0; i < programs.size(); ++i) {
            const double median = Median(times[cold][i]);
            const auto range = std::minmax_element(times[cold][i].begin(), times[cold][i].end());
            printf("  %-40s %7.1f ms  (%.1f to %.1f)  %5.2f x the first\n", programs[i].c_str(),
                   median, *range.first, *range.second, median / baseline);
        }
    }
    if (markdown) {
        printf("\n| program | shader cache warm | ratio to the first | shader cache cold | "
               "ratio to the first |\n|---|---|---|---|---|\n");
        for (size_t i = 0; i < programs.size(); ++i) {
            printf("| `%s` |", programs[i].c_str());
            for (int cold = 0; cold < 2; ++cold) {
                printf(" %.0f ms | %.2f × |", Median(times[cold][i]),
                       Median(times[cold][i]) / Median(times[cold][0]));
            }
            printf("\n");
        }
    }
    return 0;
}
