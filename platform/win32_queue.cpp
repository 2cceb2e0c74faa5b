// The message queue of the Win32 layer: PeekMessageA, TranslateMessage,
// DispatchMessageA, SendMessageA, PostMessageA and PostQuitMessage.
//
// PeekMessageA hands out posted messages first (oldest first), then WM_QUIT
// once PostQuitMessage has run, then input. When none waits it pumps SDL's
// events: input becomes input messages, X events go to the X11 backend, and
// SDL's quit event tells of a lost Wayland display. A window just shown for
// OpenGL has its first frame drawn before the first pump. Endings from outside
// become close requests here too: on each PeekMessageA the queue asks the
// backends whether a termination signal came, a native window was destroyed
// by another program or the display was lost, and posts WM_CLOSE for it.
// Where the layer paces frames, a PeekMessageA that finds nothing waits for
// input until the next frame is due (win32_frame_pacing.cpp).
#include "platform/win32_queue.h"

#include <SDL.h>

#include <algorithm>
#include <deque>

#include "platform/posix_process.h"
#include "platform/win32_faults.h"
#include "platform/win32_frame_pacing.h"
#include "platform/win32_frame_report.h"
#include "platform/win32_input.h"
#include "platform/win32_keymap.h"
#include "platform/win32_time.h"
#include "platform/win32_video.h"
#include "platform/win32_window_records.h"
#include "platform/x11_window.h"

// Posted messages a queue holds, as on Windows.
static const size_t postedQueueLimit = 10000;

// The queue and what it has handed out.
static struct {
    std::deque<MSG> posted;                 // PostMessageA's messages, oldest first
    std::deque<layer::InputMessage> input;  // translated input, oldest first
    bool quitPosted = false;                // PostQuitMessage ran, WM_QUIT not taken
    int quitExitCode = 0;                   // wParam of the pending WM_QUIT
    Uint16 takenModifiers = 0;              // KMOD_* of the last input message taken
    bool displayLossTold = false;  // the windows have been asked to close for a lost display
} queueState;

// The cursor position on the screen in the program's units, or (0, 0) before
// video starts.
static POINT CursorPosition(void) {
    POINT point = {0, 0};
    if (layer::VideoStarted()) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        point.x = layer::ToProgramUnits(x);
        point.y = layer::ToProgramUnits(y);
    }
    return point;
}

// Queues a posted message (what PostMessageA does, uncounted); false when
// the queue already holds as many as it takes.
static bool QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (queueState.posted.size() >= postedQueueLimit) {
        return false;
    }
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = layer::TickCount();
    msg.pt = CursorPosition();
    queueState.posted.push_back(msg);
    return true;
}

void layer::ForgetWindowMessages(HWND window) {
    std::deque<MSG>& posted = queueState.posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [window](const MSG& msg) { return msg.hwnd == window; }),
                 posted.end());
    std::deque<layer::InputMessage>& input = queueState.input;
    input.erase(std::remove_if(input.begin(), input.end(),
                               [window](const layer::InputMessage& message) {
                                   return message.msg.hwnd == window;
                               }),
                input.end());
}

// Posts WM_CLOSE to every window when a termination signal came or the
// display was lost since the last call, and to a window whose native window
// another program destroyed.
static void PostCloseRequests(void) {
    // A window lost to another client is asked once, whatever else happens.
    for (PlatformWindow* record : layer::Windows()) {
        if (!record->destroying && record->x11.lost && !record->x11.lossTold &&
            QueueMessage(record, WM_CLOSE, 0, 0)) {
            record->x11.lossTold = true;
        }
    }
    const bool signalled = layer::posix::TerminationRequested();
    const bool lost = layer::DisplayLost() && !queueState.displayLossTold;
    if ((!signalled && !lost) || layer::Windows().empty()) {
        return;  // kept until there is a window to ask
    }
    bool posted = true;
    for (PlatformWindow* record : layer::Windows()) {
        if (!record->destroying) {
            posted = QueueMessage(record, WM_CLOSE, 0, 0) && posted;
        }
    }
    if (posted) {  // a full queue keeps the request for a later pass
        layer::posix::ForgetTermination();
        queueState.displayLossTold = queueState.displayLossTold || lost;
    }
}

// Turns every waiting SDL event into input messages (or direct sends for
// size and focus changes), and hands the others to whom they concern.
static void PumpSdlEvents(void) {
    // SDL reads the X connection here: one whose server has just died can
    // make it fault instead of reporting the loss (see CallDriver).
    auto pump = [] { SDL_PumpEvents(); };
    if (!layer::CallDriver(pump)) {
        return;
    }
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (layer::TranslateEvent(event, &queueState.input)) {
            continue;
        }
        if (event.type == SDL_SYSWMEVENT) {
            layer::x11::NoteEvent(event.syswm.msg);
        } else if (event.type ==
                   SDL_QUIT) {  // only the program decides to end, when asked to close
            layer::NoteQuitEvent();
        }
    }
}

// Whether a queued message passes PeekMessageA's filters.
// filterWindow: NULL for any; filterMin/filterMax: 0 and 0 for any message.
static bool PassesFilter(const MSG& msg, HWND filterWindow, UINT filterMin, UINT filterMax) {
    if (filterWindow != nullptr && msg.hwnd != filterWindow) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Hands out the first waiting posted or input message that passes the
// filters (removing it when asked). False when none waits.
static bool TakeQueuedMessage(MSG* msg, HWND filterWindow, UINT filterMin, UINT filterMax,
                              bool remove) {
    for (auto it = queueState.posted.begin(); it != queueState.posted.end(); ++it) {
        if (PassesFilter(*it, filterWindow, filterMin, filterMax)) {
            *msg = *it;
            if (remove) {
                queueState.posted.erase(it);
            }
            return true;
        }
    }
    if (queueState.quitPosted) {  // WM_QUIT passes every filter, as on Windows
        msg->hwnd = nullptr;
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(queueState.quitExitCode);
        msg->lParam = 0;
        msg->time = layer::TickCount();
        msg->pt = CursorPosition();
        if (remove) {
            queueState.quitPosted = false;
        }
        return true;
    }
    for (auto it = queueState.input.begin(); it != queueState.input.end(); ++it) {
        if (PassesFilter(it->msg, filterWindow, filterMin, filterMax)) {
            *msg = it->msg;
            if (remove) {
                // The key state that TranslateMessage uses follows the
                // messages the program has taken.
                queueState.takenModifiers = it->modifiers;
                queueState.input.erase(it);
                layer::NoteInputHandedOut();
            }
            return true;
        }
    }
    return false;
}

// Public: takes the next message: posted messages first (oldest first), then
// WM_QUIT once PostQuitMessage has run, then input from the native windows.
// PM_REMOVE removes it, PM_NOREMOVE only looks. FALSE when nothing waits.
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (msg == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (window != nullptr && layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    PostCloseRequests();
    layer::SendSizesAgain();
    bool remove = (removeMsg & PM_REMOVE) != 0;
    if (TakeQueuedMessage(msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    if (!layer::VideoStarted() || layer::DisplayLost()) {
        return FALSE;
    }
    // A window just shown draws its first frame before SDL's events are
    // read: SDL answers the first focus and crossing events with a dozen
    // round trips to the server (1-2 ms), which then come after the first
    // image instead of before it. Once per window.
    if (layer::TakeFirstFrameDue()) {
        return FALSE;
    }
    PumpSdlEvents();  // may send size and focus messages, which may post
    if (TakeQueuedMessage(msg, window, filterMin, filterMax, remove)) {
        return TRUE;
    }
    // Nothing waits: where the layer paces frames, wait for input until the
    // next frame is due, handing out the first message it brings.
    while (layer::WaitForNextFrame() && !layer::DisplayLost()) {
        PumpSdlEvents();
        if (TakeQueuedMessage(msg, window, filterMin, filterMax, remove)) {
            return TRUE;
        }
    }
    return FALSE;
}

// Public: waits in SDL's queue until an event comes or the time is up; a
// message already waiting (posted, input, a close request) ends it at once.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL, DWORD milliseconds,
                                       DWORD) {
    LAYER_FAIL_IF_ASKED(WAIT_FAILED, ERROR_INVALID_PARAMETER);
    if (count != 0 || handles != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    if (!queueState.posted.empty() || !queueState.input.empty() || queueState.quitPosted ||
        layer::posix::TerminationRequested() || !layer::VideoStarted() || layer::DisplayLost()) {
        return WAIT_OBJECT_0;
    }
    const int wait =
        milliseconds == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(milliseconds, 0x7FFFFFFF));
    return SDL_WaitEventTimeout(nullptr, wait) == 1 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

// Public: for a WM_KEYDOWN (WM_SYSKEYDOWN) that types a character, posts the
// WM_CHAR (WM_SYSCHAR) with the same lParam. TRUE for key messages.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (msg == nullptr) {
        return FALSE;
    }
    switch (msg->message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            UINT character =
                layer::CharacterOfKey(static_cast<UINT>(msg->wParam), queueState.takenModifiers);
            if (character != 0) {
                QueueMessage(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                             character, msg->lParam);
            }
            return TRUE;
        }
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return TRUE;
        default:
            return FALSE;
    }
}

// Public: calls the procedure of the message's window with the message and
// returns its result; 0 for a message without (or with an invalid) window.
LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    if (msg == nullptr || layer::FindWindowRecord(msg->hwnd) == nullptr) {
        layer::SetError(msg == nullptr ? ERROR_INVALID_PARAMETER
                                       : LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return layer::SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Public: calls the window's procedure directly and returns its result.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    if (layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return layer::SendToWindow(window, message, wParam, lParam);
}

// Public: queues a message for a window (or, with NULL, for the thread).
// FALSE with ERROR_NOT_ENOUGH_QUOTA once 10,000 posted messages wait.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LAYER_FAIL_IF_ASKED(FALSE, ERROR_NOT_ENOUGH_MEMORY);
    if (window != nullptr && layer::FindWindowRecord(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!QueueMessage(window, message, wParam, lParam)) {
        layer::SetError(LAYER_ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
}

// Public: asks for a WM_QUIT with wParam exitCode, handed out by PeekMessageA
// once no posted message waits. Can't fail.
void WINAPI PostQuitMessage(int exitCode) {
    layer::CountCall(__func__);
    queueState.quitPosted = true;
    queueState.quitExitCode = exitCode;
}
