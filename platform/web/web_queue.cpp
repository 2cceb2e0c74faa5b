// The message queue of the page: posting, PeekMessageA,
// MsgWaitForMultipleObjects, TranslateMessage, DispatchMessageA,
// SendMessageA, PostQuitMessage. The page's events are delivered while the
// program hands control back to the browser (once a frame, in SwapBuffers,
// and while it waits for messages); they wait here as posted messages.
#include "platform/web/web_queue.h"

#include <emscripten.h>

#include <algorithm>
#include <deque>

#include "platform/web/web_window.h"
#include "platform/win32_faults.h"
#include "platform/win32_time.h"

static struct {
    std::deque<MSG> posted;   // messages waiting, oldest first
    bool quitPosted = false;  // PostQuitMessage was called and WM_QUIT not yet taken
    int quitCode = 0;         // its exit code
    bool shiftDown = false;   // a Shift key is down, for the characters keys type
} queueState;

void layer::web::PostToQueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg = {};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = layer::TickCount();
    queueState.posted.push_back(msg);
}

void layer::web::ForgetWindowMessages(HWND window) {
    for (auto it = queueState.posted.begin(); it != queueState.posted.end();) {
        it = it->hwnd == window ? queueState.posted.erase(it) : it + 1;
    }
}

static bool Wanted(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && msg.hwnd != window) {
        return false;
    }
    if (filterMin == 0 && filterMax == 0) {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Public: the oldest posted message that passes the filters (removed with
// PM_REMOVE); WM_QUIT once nothing else is waiting after PostQuitMessage.
// Never waits: the page's events arrive between frames.
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (msg == nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    layer::web::FollowPixelRatio();
    for (auto it = queueState.posted.begin(); it != queueState.posted.end(); ++it) {
        if (Wanted(*it, window, filterMin, filterMax)) {
            *msg = *it;
            if ((removeMsg & PM_REMOVE) != 0) {
                queueState.posted.erase(it);
            }
            return TRUE;
        }
    }
    if (queueState.quitPosted && (filterMin == 0 && filterMax == 0)) {
        MSG quit = {};
        quit.message = WM_QUIT;
        quit.wParam = static_cast<WPARAM>(queueState.quitCode);
        quit.time = layer::TickCount();
        *msg = quit;
        if ((removeMsg & PM_REMOVE) != 0) {
            queueState.quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

// How long one turn of the browser lasts at most while waiting for a
// message: the page's events are seen within this many milliseconds.
static const DWORD waitStepMs = 4;

// Public: hands control to the browser in short turns until a message is
// queued (the page's events among them) or the time is up; a message already
// waiting ends it at once. Waits on no handles.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL, DWORD milliseconds,
                                       DWORD) {
    LAYER_FAIL_IF_ASKED(WAIT_FAILED, ERROR_INVALID_PARAMETER);
    if (count != 0 || handles != nullptr) {
        layer::SetError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const DWORD start = layer::TickCount();
    for (;;) {
        if (!queueState.posted.empty() || queueState.quitPosted) {
            return WAIT_OBJECT_0;
        }
        DWORD step = waitStepMs;
        if (milliseconds != INFINITE) {
            // The unsigned difference is right across the tick count's wrap.
            const DWORD waited = layer::TickCount() - start;
            if (waited >= milliseconds) {
                return WAIT_TIMEOUT;
            }
            step = std::min(step, milliseconds - waited);
        }
        emscripten_sleep(step);
    }
}

// The character a key types on a US layout, or 0 for none.
static char CharacterOf(WPARAM virtualKey, bool shift) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return static_cast<char>(shift ? virtualKey : virtualKey - 'A' + 'a');
    }
    if (virtualKey >= '0' && virtualKey <= '9' && !shift) {
        return static_cast<char>(virtualKey);
    }
    switch (virtualKey) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_ESCAPE:
            return 0x1B;
        case VK_BACK:
            return '\b';
        case VK_TAB:
            return '\t';
        default:
            return 0;
    }
}

// Public: a key-down that types a character posts WM_CHAR (WM_SYSCHAR for a
// system key) with it, ASCII only; TRUE when it did.
BOOL WINAPI TranslateMessage(const MSG* msg) {
    layer::CountCall(__func__);
    if (msg == nullptr) {
        return FALSE;
    }
    if (msg->wParam == VK_SHIFT && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
        queueState.shiftDown = msg->message == WM_KEYDOWN;
    }
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return FALSE;
    }
    const char character = CharacterOf(msg->wParam, queueState.shiftDown);
    if (character == 0) {
        return FALSE;
    }
    layer::web::PostToQueue(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                            static_cast<unsigned char>(character), msg->lParam);
    return TRUE;
}

// Public: hands a message to its window's procedure; 0 for none.
LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    LAYER_FAIL_IF_ASKED(0, layer::keepLastError);
    if (msg == nullptr || layer::web::FindWindow(msg->hwnd) == nullptr) {
        return 0;
    }
    return layer::web::SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Public: calls the window's procedure at once.
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LAYER_FAIL_IF_ASKED(0, LAYER_ERROR_INVALID_WINDOW_HANDLE);
    if (layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return layer::web::SendToWindow(window, message, wParam, lParam);
}

// Public: queues a message for a live window (or, for nullptr, the thread).
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LAYER_FAIL_IF_ASKED(FALSE, layer::keepLastError);
    if (window != nullptr && layer::web::FindWindow(window) == nullptr) {
        layer::SetError(LAYER_ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    layer::web::PostToQueue(window, message, wParam, lParam);
    return TRUE;
}

// Public: WM_QUIT comes once the queue holds nothing else.
void WINAPI PostQuitMessage(int exitCode) {
    layer::CountCall(__func__);
    queueState.quitPosted = true;
    queueState.quitCode = exitCode;
}
