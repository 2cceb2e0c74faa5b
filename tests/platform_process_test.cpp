// The process the Win32 layer runs in, as the kernel sees it: standard
// descriptors closed by whoever started the program are open on /dev/null
// before anything else opens a file; the layer's start catches the
// termination signals (leaving alone those ignored from the start), ignores
// SIGPIPE and gives an ignored SIGCHLD its default back; and a message box's
// helper program gets the dispositions the program started with and none of
// the program's descriptors.
//
// Each case runs this test program again as a child started the way the
// case says (descriptors closed, signals ignored), which writes what it
// finds to a report file. The box's helper is this program too, found on
// PATH under the name "zenity": started by that name it writes its own
// report and ends before any test runs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "tests/gl_support.h"
#include "tests/own_programs.h"

// What /proc/self/fd/N names, or "closed".
static std::string DescriptorTarget(int descriptor) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    return length < 0 ? "closed" : std::string(target, static_cast<size_t>(length));
}

// Every open descriptor of this process but the one reading the list.
static std::vector<int> OpenDescriptors() {
    std::vector<int> found;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.' && atoi(entry->d_name) != dirfd(folder)) {
            found.push_back(atoi(entry->d_name));
        }
    }
    closedir(folder);
    return found;
}

// The box helper's report: "ignored SIGNAL" for each watched signal it
// has ignored, then "fd N TARGET" for every descriptor past standard error.
static const int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM};

static void WriteHelperReport(const char* path) {
    std::ostringstream report;
    report << "helper started\n";
    for (int signalNumber : watchedSignals) {
        struct sigaction action = {};
        sigaction(signalNumber, nullptr, &action);
        if (action.sa_handler == SIG_IGN) {
            report << "ignored " << sigabbrev_np(signalNumber) << "\n";
        }
    }
    for (int descriptor : OpenDescriptors()) {
        if (descriptor > 2) {
            report << "fd " << descriptor << " " << DescriptorTarget(descriptor) << "\n";
        }
    }
    std::ofstream(path) << report.str();
}

// Started as "zenity" (by the layer, to show a box), this program is the
// helper: it reports and ends as zenity does when its box is answered.
__attribute__((constructor)) static void ActAsBoxHelper() {
    const char* report = getenv("PROCESS_TEST_HELPER_REPORT");
    if (std::strcmp(program_invocation_short_name, "zenity") == 0 && report != nullptr) {
        WriteHelperReport(report);
        _exit(0);
    }
}

// How a child of a case is started, and what it is asked to do.
struct ChildStart {
    std::vector<int> closedDescriptors;  // closed before the child runs
    std::vector<int> ignoredSignals;     // set to SIG_IGN before the child runs
    std::vector<std::string> environment;  // extra NAME=value entries
};

// Runs this program as a child that runs only ChildTest.Report; returns its
// exit code (-1 when it did not exit by itself within a generous minute).
static int RunChild(const ChildStart& start) {
    const pid_t child = fork();
    if (child == 0) {
        for (const std::string& entry : start.environment) {
            putenv(strdup(entry.c_str()));
        }
        for (int signalNumber : start.ignoredSignals) {
            signal(signalNumber, SIG_IGN);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        closefrom(3);  // only what the case gives: nothing this test's own starter left open
        for (int descriptor : start.closedDescriptors) {
            close(descriptor);
        }
        ExecOwnProgram(SelfPath(),
                       {"platform_process_test", "--gtest_filter=ChildTest.DISABLED_Report",
                        "--gtest_also_run_disabled_tests"});
        _exit(127);
    }
    for (int tries = 0; tries < 60 * 20; ++tries) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ADD_FAILURE() << "the child did not end within a minute";
    return -1;
}

static std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the test's own in the build folder, empty.
static std::string WorkFolder(const std::string& name) {
    const std::string folder = std::string(BINARY_DIR) + "/platform_process_test_files/" + name;
    EXPECT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()), 0);
    return folder;
}

static const char* Disposition(int signalNumber) {
    struct sigaction action = {};
    sigaction(signalNumber, nullptr, &action);
    if (action.sa_handler == SIG_IGN) {
        return "ignored";
    }
    return action.sa_handler == SIG_DFL ? "default" : "caught";
}

// The child's side of every case, by PROCESS_TEST_ROLE: disabled, so that
// only the cases' own starts of this program run it.
TEST(ChildTest, DISABLED_Report) {
    const char* role = getenv("PROCESS_TEST_ROLE");
    const char* reportPath = getenv("PROCESS_TEST_REPORT");
    if (role == nullptr || reportPath == nullptr) {
        GTEST_SKIP() << "run by the other tests of this program";
    }
    std::ostringstream report;
    if (std::strcmp(role, "descriptors") == 0) {
        // As they were when the program started: nothing of the layer's has
        // run yet but its earliest start.
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            const int flags = fcntl(descriptor, F_GETFL);
            const int access = flags < 0 ? -1 : (flags & O_ACCMODE);
            report << descriptor << " " << DescriptorTarget(descriptor) << " "
                   << (access == O_RDONLY ? "r" : access == O_WRONLY ? "w" : access == O_RDWR ? "rw" : "-")
                   << "\n";
        }
    } else if (std::strcmp(role, "signals") == 0) {
        GetModuleHandleA(nullptr);  // the layer's start
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) {
            report << sigabbrev_np(signalNumber) << " " << Disposition(signalNumber) << "\n";
        }
        // What the layer holds open when a box is shown: a named lock, the
        // display's connections, a window with a GL context.
        HANDLE lock = CreateMutexA(nullptr, FALSE, "platform process test");
        if (lock == nullptr || !OpenGlTestContext(64, 64)) {
            report << "no lock or no GL window\n";
        }
        std::set<int> before;
        for (int descriptor : OpenDescriptors()) {
            const int flags = fcntl(descriptor, F_GETFD);
            if (descriptor > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) {
                report << "inheritable " << descriptor << " " << DescriptorTarget(descriptor)
                       << "\n";
            }
        }
        MessageBoxA(nullptr, "text", "caption", MB_OK);
        CloseHandle(lock);
    }
    std::ofstream(reportPath) << report.str();
}

// Standard descriptors closed at the start are open on /dev/null (input for
// reading, output and error for writing) when the program's code runs; the
// others are left as they were given.
TEST(StandardDescriptorTest, ClosedOnesAreOpenOnDevNull) {
    const std::string folder = WorkFolder("descriptors");
    const std::string report = folder + "/report";
    const std::vector<std::vector<int>> closedSets = {{0}, {1}, {2}, {0, 1, 2}, {1, 2}, {0, 2}};
    for (const std::vector<int>& closed : closedSets) {
        std::string name;
        for (int descriptor : closed) {
            name += std::to_string(descriptor) + " ";
        }
        SCOPED_TRACE("closed: " + name);
        std::remove(report.c_str());
        ChildStart start;
        start.closedDescriptors = closed;
        start.environment = {"PROCESS_TEST_ROLE=descriptors", "PROCESS_TEST_REPORT=" + report};
        ASSERT_EQ(RunChild(start), 0);
        std::istringstream lines(ReadFile(report));
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            int number = -1;
            std::string target;
            std::string access;
            lines >> number >> target >> access;
            ASSERT_EQ(number, descriptor) << "report: " << ReadFile(report);
            const bool wasClosed =
                std::find(closed.begin(), closed.end(), descriptor) != closed.end();
            if (wasClosed) {
                EXPECT_EQ(target, "/dev/null") << "descriptor " << descriptor;
                EXPECT_EQ(access, descriptor == 0 ? "r" : "w") << "descriptor " << descriptor;
            } else {
                EXPECT_EQ(target, DescriptorTarget(descriptor))
                    << "descriptor " << descriptor << " as the parent gave it";
            }
        }
    }
}

struct SignalCase {
    std::vector<int> ignoredAtStart;
};

// The layer's start catches each termination signal unless it was ignored
// from the start (nohup), ignores SIGPIPE and has SIGCHLD at its default; a
// box's helper gets what the program started with: exactly the signals
// ignored then, and no descriptor of the program's beside the standard ones.
TEST(SignalDispositionTest, TheLayerAndABoxHelperGetTheirDispositions) {
    const std::string folder = WorkFolder("signals");
    const std::string report = folder + "/report";
    const std::string helperReport = folder + "/helper";
    // The box's helper, first on PATH (a scaled desktop tries zenity first).
    const std::string helper = folder + "/zenity";
    if (std::string(EMULATOR).empty()) {
        ASSERT_EQ(symlink(SelfPath().c_str(), helper.c_str()), 0) << strerror(errno);
    } else {
        // The layer cannot start a program of the target itself: the
        // stand-in hands this program to the emulator, under its name.
        std::ofstream(helper) << "#!/bin/sh\nexec "
                              << OwnProgramCommand("-0 zenity '" + SelfPath() + "'")
                              << " \"$@\"\n";
        ASSERT_EQ(chmod(helper.c_str(), 0755), 0) << strerror(errno);
    }
    const char* path = getenv("PATH");
    const std::vector<SignalCase> cases = {
        {{}},
        {{SIGTERM}},
        {{SIGINT, SIGHUP}},
        {{SIGPIPE}},
        {{SIGCHLD}},
        {{SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}},
    };
    for (const SignalCase& c : cases) {
        std::string name;
        for (int signalNumber : c.ignoredAtStart) {
            name += std::string(sigabbrev_np(signalNumber)) + " ";
        }
        SCOPED_TRACE("ignored at the start: " + name);
        std::remove(report.c_str());
        std::remove(helperReport.c_str());
        ChildStart start;
        start.ignoredSignals = c.ignoredAtStart;
        start.environment = {"PROCESS_TEST_ROLE=signals", "PROCESS_TEST_REPORT=" + report,
                             "PROCESS_TEST_HELPER_REPORT=" + helperReport, "GDK_SCALE=2",
                             "PATH=" + folder + ":" + (path != nullptr ? path : "/usr/bin")};
        ASSERT_EQ(RunChild(start), 0);
        auto ignored = [&c](int signalNumber) {
            return std::find(c.ignoredAtStart.begin(), c.ignoredAtStart.end(), signalNumber) !=
                   c.ignoredAtStart.end();
        };
        std::ostringstream expected;
        for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            expected << sigabbrev_np(signalNumber) << " "
                     << (ignored(signalNumber) ? "ignored" : "caught") << "\n";
        }
        expected << "PIPE ignored\nCHLD default\n";
        EXPECT_EQ(ReadFile(report), expected.str()) << "in the program";
        std::ostringstream expectedHelper;
        expectedHelper << "helper started\n";
        for (int signalNumber : watchedSignals) {
            if (ignored(signalNumber)) {
                expectedHelper << "ignored " << sigabbrev_np(signalNumber) << "\n";
            }
        }
        EXPECT_EQ(ReadFile(helperReport), expectedHelper.str()) << "in the box's helper";
    }
}
