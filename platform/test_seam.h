// Hooks into the SDL2-based Win32 layer that let tests drive it without a
// person: make a platform call fail on purpose, watch and answer message
// boxes, replace the resource table, fix the local time, and run code after
// every SwapBuffers. Not part of the Win32 surface; never used by the program.
//
// Faults can also be asked for from outside the process, for end-to-end runs:
//   WIN32_LAYER_FAIL=SetPixelFormat        the first call of SetPixelFormat fails
//   WIN32_LAYER_FAIL=DestroyWindow:2       the second call fails
// (several entries may be given, separated by commas). A start-up benchmark
// learns when the first frame was shown with
//   WIN32_LAYER_REPORT_FIRST_SWAP=FILE     once the first SwapBuffers returns,
//                                          that moment, in nanoseconds of
//                                          CLOCK_MONOTONIC, is written to FILE;
// with
//   WIN32_LAYER_REPORT_SWAPS=FILE          a line in FILE for every swap: the
//                                          moment it returned and the moment the
//                                          last input message before it was
//                                          taken (0 for none), both in ns of
//                                          CLOCK_MONOTONIC;
// and with
//   WIN32_LAYER_REPORT=1
// the layer writes the number of frames swapped to standard error about once
// a second, and at exit what the program left alive. WIN32_LAYER_PACING=0
// turns the frame pacing off (see PlatformSetFramePacing).
#ifndef WATCH_PLATFORM_TEST_SEAM_H
#define WATCH_PLATFORM_TEST_SEAM_H

#include <stdint.h>

#include "platform/resource_table.h"
#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

// The nth call (counting from 1, from now on) of the named platform function
// fails in the way that function reports failure (0, FALSE, NULL or
// DISP_CHANGE_FAILED), without any other effect. Functions that have no way
// to report failure (GetLastError, SetLastError, GetLocalTime,
// PostQuitMessage, ShowCursor) are counted but never fail. Calls the layer
// makes inside itself (DefWindowProcA destroying a window, say) are neither
// counted nor failed.
void PlatformFailCall(const char* functionName, int nthCall);
// Forgets every pending fault.
void PlatformClearFaults(void);
// How often the named function has been called since the layer started (or
// since the last PlatformResetCallCounts).
int64_t PlatformCallCount(const char* functionName);
void PlatformResetCallCounts(void);

// When set, MessageBoxA calls the hook instead of showing a box and returns
// what the hook returns. NULL restores real boxes.
typedef int (*PlatformMessageBoxHook)(HWND owner, const char* text, const char* caption, UINT type);
void PlatformSetMessageBoxHook(PlatformMessageBoxHook hook);

// Replaces the resource table (platform/resource_table.h) for the rest of the
// run; NULL restores the embedded one.
void PlatformSetResourceTable(const PlatformResource* table, int count);

// When non-NULL, GetLocalTime returns this time instead of the wall clock.
void PlatformSetLocalTime(const SYSTEMTIME* fixedTime);
// When set, GetTickCount returns the real count plus this offset (wraps).
void PlatformSetTickCountOffset(DWORD offset);

// When set, called at the end of every successful SwapBuffers with the number
// of swaps since the hook was set (1 for the first).
typedef void (*PlatformSwapHook)(int64_t swapCount);
void PlatformSetSwapHook(PlatformSwapHook hook);

// Frame pacing: on (the default), the layer asks each context for swap
// interval 1 and, where the driver does not wait for the display, keeps
// frames to its refresh rate itself (PeekMessageA waits for input until the
// next frame is due); off (0), swap interval 0 and frames as fast as they are
// asked for.
void PlatformSetFramePacing(int on);

// What the display's GL driver itself has current on this thread: whether
// any context (1) or none (0), the native window it draws to (an
// SDL_Window*, NULL for none), and the swap interval it keeps (0 with
// nothing current or no swap control).
int PlatformDriverHasContext(void);
void* PlatformDriverWindow(void);
int PlatformDriverSwapInterval(void);

#ifdef __cplusplus
}
#endif

#endif  // WATCH_PLATFORM_TEST_SEAM_H
