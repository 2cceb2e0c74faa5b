/* Plays the part of Windows' display settings for a screen saver's preview
 * (built with MinGW, run under Wine): preview_host SAVER makes a window with
 * a 320 x 240 client area, and takes commands, one a line, on standard
 * input, answering each on standard output:
 *
 *   start        starts "SAVER /p HWND" with the window's handle
 *   children     "children N CHILD_W CHILD_H HOST_W HOST_H HOST_X HOST_Y":
 *                the number of child windows, the first one's client size,
 *                the window's client size and where its client area is on
 *                the screen
 *   resize W H   gives the window a W x H client area
 *   destroy [S]  destroys the window, waits for the saver to end (up to S
 *                seconds, 60 when not given) and answers "exit CODE" (or
 *                "exit timeout")
 *
 * Standard input is read on a thread of its own, so that the window goes on
 * answering its messages (the saver's child window sends it some). */
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define WM_COMMAND_LINE (WM_APP + 1)

static HWND host;
static PROCESS_INFORMATION saver;
static const char* saverPath;

static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

static DWORD WINAPI ReadCommands(LPVOID unused) {
    (void)unused;
    char line[256];
    while (fgets(line, sizeof(line), stdin) != NULL) {
        char* copy = _strdup(line);
        PostMessageA(host, WM_COMMAND_LINE, 0, (LPARAM)copy);
    }
    return 0;
}

static void SetClientSize(int width, int height) {
    RECT rect = {0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(host, NULL, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

static void Answer(const char* command) {
    int width = 0;
    int height = 0;
    if (strncmp(command, "start", 5) == 0) {
        char line[MAX_PATH + 64];
        snprintf(line, sizeof(line), "\"%s\" /p %llu", saverPath,
                 (unsigned long long)(ULONG_PTR)host);
        STARTUPINFOA startup;
        memset(&startup, 0, sizeof(startup));
        startup.cb = sizeof(startup);
        BOOL started =
            CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &saver);
        printf(started ? "started\n" : "not started %lu\n", GetLastError());
    } else if (strncmp(command, "children", 8) == 0) {
        int count = 0;
        RECT childArea = {0, 0, 0, 0};
        for (HWND child = GetWindow(host, GW_CHILD); child != NULL;
             child = GetWindow(child, GW_HWNDNEXT)) {
            if (count++ == 0) {
                GetClientRect(child, &childArea);
            }
        }
        RECT hostArea;
        GetClientRect(host, &hostArea);
        POINT origin = {0, 0};
        ClientToScreen(host, &origin);
        printf("children %d %ld %ld %ld %ld %ld %ld\n", count, childArea.right, childArea.bottom,
               hostArea.right, hostArea.bottom, origin.x, origin.y);
    } else if (sscanf(command, "resize %d %d", &width, &height) == 2) {
        SetClientSize(width, height);
        printf("resized\n");
    } else if (strncmp(command, "destroy", 7) == 0) {
        int waitSeconds = 60;
        sscanf(command + 7, "%d", &waitSeconds);
        DestroyWindow(host);
        host = NULL;
        DWORD code = 0;
        if (saver.hProcess != NULL &&
            WaitForSingleObject(saver.hProcess, (DWORD)waitSeconds * 1000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(saver.hProcess, &code)) {
            printf("exit %lu\n", code);
        } else {
            printf("exit timeout\n");
        }
        fflush(stdout);
        ExitProcess(0);
    } else {
        printf("unknown command\n");
    }
    fflush(stdout);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: preview_host SAVER\n");
        return 2;
    }
    saverPath = argv[1];
    WNDCLASSA windowClass = {0};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(NULL);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = "PreviewHost";
    RegisterClassA(&windowClass);
    host = CreateWindowExA(0, "PreviewHost", "preview host",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 100, 100, NULL, NULL,
                           windowClass.hInstance, NULL);
    SetClientSize(320, 240);
    ShowWindow(host, SW_SHOW);
    printf("ready\n");
    fflush(stdout);
    CreateThread(NULL, 0, ReadCommands, NULL, 0, NULL);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (msg.message == WM_COMMAND_LINE) {
            Answer((const char*)msg.lParam);
            free((void*)msg.lParam);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
