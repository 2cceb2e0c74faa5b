// Frame costs of the watch, measured on the program's own window and context.
//
// Every figure is also printed as a ratio against a bare frame (clear and
// swap only) measured in the same run, because the machines this runs on are
// shared and noisy: start-up to first frame, one frame for each combination
// of the display flags, and what the frame loop's pass and the platform layer
// add on top of the drawing itself.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/main_window.h"
#include "app/view_control.h"
#include "core/shared_state.h"
#include "platform/test_seam.h"
#include "scene/scene.h"

static int PrintBox(HWND, const char* text, const char* caption, UINT) {
    fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

static bool OpenProgramWindow() {
    mainWindow = nullptr;
    deviceContext = nullptr;
    renderContext = nullptr;
    appInstance = GetModuleHandleA(nullptr);
    return CreateMainWindow(800, 600, false, 32);
}

// Lets pending window messages (the first show, focus) reach the window.
static void DrainMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
}

// Waits until the GPU (here llvmpipe) has finished the frame, so that each
// iteration pays for its own drawing.
static void FinishFrame() {
    SwapBuffers(deviceContext);
    glFinish();
}

static void BM_BareFrame(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        FinishFrame();
    }
}

// One frame under a combination of the display flags.
static void BM_Frame(benchmark::State& state) {
    const int flags = static_cast<int>(state.range(0));
    showDial = flags & 1;
    showCase = flags & 2;
    lightingOn = flags & 4;
    wireframe = flags & 8;
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    if (lightingOn) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }
    dragMode = 0;
    for (auto _ : state) {
        elapsedMs += 16;
        DrawFrame();
        FinishFrame();
    }
    std::string label;
    label += showDial ? "dial " : "";
    label += showCase ? "case " : "";
    label += lightingOn ? "lit " : "unlit ";
    label += wireframe ? "wireframe" : "filled";
    state.SetLabel(label);
    showDial = showCase = lightingOn = true;
    wireframe = false;
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_LIGHTING);
}

// One idle pass of the frame loop as the program runs it: an empty
// PeekMessageA, the clock, the frame, the swap and the toggle keys.
static void BM_LoopPass(benchmark::State& state) {
    DWORD lastTick = GetTickCount();
    int64_t rawMs = 0;
    MSG msg;
    for (auto _ : state) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        const DWORD tick = GetTickCount();
        rawMs = AdvanceRawMs(rawMs, lastTick, tick);
        lastTick = tick;
        elapsedMs = NextElapsedMs(elapsedMs, rawMs);
        DrawFrame();
        FinishFrame();
        ProcessToggleKeys();
    }
}

// What the platform layer costs per pass when no message waits.
static void BM_PeekEmptyQueue(benchmark::State& state) {
    MSG msg;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    }
}

// Start-up to first frame: window, context, textures, display lists, one
// frame on screen; then the teardown (not timed).
static void BM_StartupToFirstFrame(benchmark::State& state) {
    DestroyMainWindow(false);
    for (auto _ : state) {
        if (!OpenProgramWindow()) {
            state.SkipWithError("the window could not be made");
            break;
        }
        DrawFrame();
        FinishFrame();
        state.PauseTiming();
        DestroyMainWindow(false);
        state.ResumeTiming();
    }
    OpenProgramWindow();
    DrainMessages();
}

// Prints each result as usual and, at the end, as a ratio to the bare frame.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            std::string name = run.benchmark_name();
            name = name.substr(0, name.find("/real_time"));
            if (seconds_.find(name) == seconds_.end()) {
                order_.push_back(name);
            }
            seconds_[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            labels_[name] = run.report_label;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = seconds_.find("BM_BareFrame");
        if (bare == seconds_.end() || bare->second <= 0) {
            return;
        }
        printf("\nRelative to a bare frame (clear and swap only) of this run:\n");
        for (const std::string& name : order_) {
            const double seconds = seconds_[name];
            printf("  %-32s %-28s %9.3f x  (%.0f per second)\n", name.c_str(),
                   labels_[name].c_str(), seconds / bare->second, 1.0 / seconds);
        }
    }

private:
    std::vector<std::string> order_;         // names in the order they ran
    std::map<std::string, double> seconds_;  // real time of one iteration
    std::map<std::string, std::string> labels_;
};

BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Frame)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoopPass)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PeekEmptyQueue)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PlatformSetMessageBoxHook(PrintBox);
    // Frames as fast as they can be drawn: this times the frame, not the
    // display's refresh that the layer otherwise keeps to.
    PlatformSetFramePacing(0);
    if (!OpenProgramWindow()) {
        fprintf(stderr, "frame_bench: no window (is there an X display?)\n");
        return 1;
    }
    DrainMessages();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    DestroyMainWindow(false);
    benchmark::Shutdown();
    return 0;
}
