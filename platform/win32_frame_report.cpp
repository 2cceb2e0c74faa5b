// The run's figures the Win32 layer reports: with WIN32_LAYER_REPORT_FIRST_SWAP
// the moment the first frame was shown, written to a file; with
// WIN32_LAYER_REPORT_SWAPS a line for every swap, with the moment the last
// input before it was taken; with WIN32_LAYER_REPORT the frames swapped so
// far on standard error, about once a second while frames are drawn, and at
// exit what the program left alive (nothing, after its teardown).
#include "platform/win32_frame_report.h"


#include <cstdio>
#include <cstdlib>

#include "platform/posix_process.h"
#include "platform/posix_time.h"
#include "platform/win32_time.h"
#include "platform/win32_window_records.h"

// What has been reported and what is known for the report at exit.
static struct {
    bool firstSwapReported = false;   // the first swap has been dealt with
    int64_t swapsSinceStart = 0;      // successful swaps in the whole run
    int reporting = -1;               // WIN32_LAYER_REPORT is set (1), not (0), unread (-1)
    DWORD lastReportTick = 0;         // tick count of the last progress line, ms
    size_t renderContexts = 0;        // rendering contexts alive
    std::FILE* swapReport = nullptr;  // WIN32_LAYER_REPORT_SWAPS's file, once opened
    int reportingSwaps = -1;          // that report is on (1), off (0), unread (-1)
    long long inputTakenNs = 0;       // when PeekMessageA last handed out input, ns
} reportState;

// Writes the moment the run's first swap has returned, in nanoseconds of
// CLOCK_MONOTONIC, to the file WIN32_LAYER_REPORT_FIRST_SWAP names (start-up
// benchmarks read it); nothing when the variable is unset.
static void ReportFirstSwap(void) {
    if (reportState.firstSwapReported) {
        return;
    }
    reportState.firstSwapReported = true;
    const char* path = std::getenv("WIN32_LAYER_REPORT_FIRST_SWAP");
    if (path == nullptr || *path == '\0') {
        return;
    }
    const long long now = layer::posix::MonotonicNs();
    std::FILE* report = std::fopen(path, "w");
    if (report != nullptr) {
        std::fprintf(report, "%lld\n", now);
        std::fclose(report);
    }
}

// Whether WIN32_LAYER_REPORT_SWAPS names a file that takes the report.
static bool ReportingSwaps(void) {
    if (reportState.reportingSwaps < 0) {
        const char* path = std::getenv("WIN32_LAYER_REPORT_SWAPS");
        const bool named = path != nullptr && *path != '\0';
        reportState.swapReport = named ? std::fopen(path, "w") : nullptr;
        reportState.reportingSwaps = reportState.swapReport != nullptr ? 1 : 0;
    }
    return reportState.reportingSwaps == 1;
}

// One line for the swap that just returned: that moment and the moment
// PeekMessageA last handed out an input message before it (0 when none was
// yet), in nanoseconds of CLOCK_MONOTONIC. A benchmark times input to the
// frame that follows it.
static void ReportSwap(void) {
    if (ReportingSwaps()) {
        std::fprintf(reportState.swapReport, "%lld %lld\n", layer::posix::MonotonicNs(),
                     reportState.inputTakenNs);
        std::fflush(reportState.swapReport);
    }
}

// What the program left alive, at exit.
static void ReportAtExit(void) {
    if (!layer::posix::InProgramProcess()) {
        return;  // a box's child ending
    }
    std::fprintf(stderr,
                 "win32 layer: %lld frames swapped; at exit %zu windows and %zu rendering "
                 "contexts left\n",
                 static_cast<long long>(reportState.swapsSinceStart), layer::Windows().size(),
                 reportState.renderContexts);
    std::fflush(stderr);
}

// The frames swapped so far, at most once a second.
static void ReportProgress(void) {
    if (reportState.reporting < 0) {
        const char* value = std::getenv("WIN32_LAYER_REPORT");
        reportState.reporting = value != nullptr && *value != '\0' ? 1 : 0;
        if (reportState.reporting == 1) {
            std::atexit(ReportAtExit);
        }
    }
    const DWORD now = layer::TickCount();
    if (reportState.reporting == 1 && now - reportState.lastReportTick >= 1000) {
        reportState.lastReportTick = now;
        std::fprintf(stderr, "win32 layer: %lld frames swapped\n",
                     static_cast<long long>(reportState.swapsSinceStart));
        std::fflush(stderr);
    }
}

void layer::NoteFrameSwapped(void) {
    ReportFirstSwap();
    ReportSwap();
    ++reportState.swapsSinceStart;
    ReportProgress();
}

void layer::NoteRenderContexts(size_t count) {
    reportState.renderContexts = count;
}

void layer::NoteInputHandedOut(void) {
    if (ReportingSwaps()) {
        reportState.inputTakenNs = layer::posix::MonotonicNs();
    }
}
