// The one header through which the watch program reaches its platform.
//
// On Windows it is the real thing: <windows.h> with OpenGL and GLU.
// Elsewhere it declares the small Win32 subset that platform/ implements on
// SDL2. The program calls the same names with the same arguments on both.
// The web build implements the same subset on a page (platform/web/: the
// window is the page's canvas, with no frame; see docs/internal.md).
//
// What a port must provide (everything below is implemented in platform/):
//
//   kernel32  GetModuleHandleA, GetModuleFileNameA, GetTickCount,
//             QueryPerformanceCounter, QueryPerformanceFrequency,
//             GetLocalTime, GetLastError, SetLastError, FindResourceA,
//             LoadResource, LockResource, SizeofResource, CreateMutexA,
//             CloseHandle
//   user32    RegisterClassA, UnregisterClassA, CreateWindowExA, DestroyWindow,
//             IsWindow, ShowWindow, MoveWindow, SetForegroundWindow, SetFocus,
//             GetClientRect, AdjustWindowRectEx, GetDC, ReleaseDC,
//             PeekMessageA, MsgWaitForMultipleObjects, TranslateMessage,
//             DispatchMessageA, SendMessageA, PostMessageA, PostQuitMessage, DefWindowProcA, SetCapture,
//             ReleaseCapture, GetCapture, GetCursorPos, ShowCursor,
//             LoadCursorA, GetSystemMetrics, ChangeDisplaySettingsA,
//             EnumDisplaySettingsA, MessageBoxA
//   dwmapi    DwmIsCompositionEnabled, DwmFlush (the layer's desktop does
//             not compose: its own frame pacing waits for the display)
//   gdi32     ChoosePixelFormat, SetPixelFormat, DescribePixelFormat,
//             SwapBuffers
//   opengl32  wglCreateContext, wglDeleteContext, wglMakeCurrent,
//             wglGetCurrentContext, wglGetCurrentDC (GL 1.1 itself comes
//             from the system's libGL)
//   entry     main(), which calls the program's WinMain like a C runtime;
//             XScreenSaver's options for a hack become the Windows screen
//             saver's: --root or -root is /p with the window XScreenSaver
//             names in XSCREENSAVER_WINDOW (else the root window),
//             --window-id ID or -window-id ID (decimal, or hex after 0x) is
//             /p with that window, --window is no argument at all; with
//             --delay MICROSECONDS and --fps (or -delay, -fps) following
//             the /p argument as "--delay N" and "--fps"; a
//             hack asked to end by SIGTERM, SIGINT or SIGHUP tears down as
//             the program does and then ends by that signal, as the
//             daemon's own hacks end
//
// Messages the layer generates: WM_NCCREATE and WM_CREATE (from
// CreateWindowExA, lParam a CREATESTRUCTA), WM_SIZE and WM_SHOWWINDOW (from
// the first ShowWindow, from MoveWindow and from resizing), WM_SETFOCUS, WM_KILLFOCUS,
// WM_DESTROY and WM_NCDESTROY, WM_KEYDOWN/WM_KEYUP, WM_SYSKEYDOWN/WM_SYSKEYUP,
// WM_CHAR/WM_SYSCHAR (from TranslateMessage), WM_MOUSEMOVE,
// WM_[LRM]BUTTON(DOWN|UP), WM_MOUSEWHEEL, WM_CAPTURECHANGED, WM_SYSCOMMAND
// with SC_CLOSE (the window manager's close request, and Alt+F4 in
// DefWindowProcA), WM_CLOSE (from DefWindowProcA; and posted to every window
// when the process gets SIGTERM, SIGINT or SIGHUP or loses its display, and
// to a window that another program destroyed, or whose foreign parent it
// destroyed), WM_QUIT.
//
// Where the layer deliberately differs from Windows:
//
//   windows     top-level windows, and children of foreign windows: a child
//               of one of the layer's own windows, or an owner that is not a
//               live window, is refused. No non-client messages beyond
//               WM_NCCREATE and WM_NCDESTROY.
//   foreign     a handle that is none of the layer's windows may name
//               another program's X11 window by its X id (the handle's
//               value): IsWindow tells whether that window exists and
//               GetClientRect gives its size. A WS_CHILD window whose parent
//               is such a window draws on that window itself, with the
//               window's own visual (its pixel format is the one that visual
//               offers), at its size: the foreign window's resizes come as
//               WM_SIZE, MoveWindow leaves it as it is, it is neither shown,
//               hidden, raised nor focused by the layer and takes no input
//               (its owner keeps that). When the foreign window is destroyed,
//               the child is asked to close (WM_CLOSE), as a window destroyed
//               by another program is, and IsWindow of the foreign handle
//               turns FALSE. Destroying the child leaves the foreign window.
//   frame       a framed window's frame is a fixed 4 px at the left, right
//               and bottom and 23 px at the top (caption and border), as
//               Windows draws a classic frame; the window manager's own
//               decorations are not measured.
//   keys        letter and punctuation keys take their virtual-key code from
//               the active layout's symbol, the digit row is always '0'..'9',
//               and every other key goes by its position on a US keyboard,
//               as do the letter keys of a layout without Latin letters;
//               WM_CHAR carries ASCII only: letters as labelled, other keys'
//               characters as a US layout types them.
//   formats     a fixed set of pixel formats (32-, 24- and 16-bit colour,
//               16- or 24-bit depth, with and without alpha, stencil and
//               double buffering); a format is real only once the display
//               offers a matching GL visual.
//   arguments   ignored: menus, icons, brushes, extra class and window
//               bytes and every class style (each window owns its device
//               context, as with CS_OWNDC); a display mode's frequency and
//               flags. Window positions are requests the window manager may
//               override.
//   scale       on a scaled desktop (Xft.dpi, GDK_SCALE or QT_SCALE_FACTOR
//               on X11, the output's scale on Wayland) positions and sizes
//               the program gives or gets (window rectangles, mouse
//               positions, GetCursorPos, GetSystemMetrics) are in 96-dpi
//               units, the screen's pixels over the scale, while the client
//               area (GetClientRect, WM_SIZE) has the screen's own pixels;
//               after the first show WM_SIZE comes once more, at the next
//               PeekMessageA.
//   icon        every window carries the executable's icon group 1, at each
//               size it holds, whatever its class names.
//   cursors     LoadCursorA returns one handle for every predefined cursor,
//               and the system's arrow is what shows.
//   boxes       MessageBoxA shows SDL's box; where SDL cannot, zenity's or
//               xmessage's, and with neither, its caption and text go to
//               standard error. Those fallbacks offer only OK. Lines too
//               long for the screen the box opens on are cut at blanks, as
//               Windows wraps a box's text.
//   modules     GetModuleHandleA knows only the executable; its resources
//               are the table built from the same .rc that windres compiles.
//               GetModuleFileNameA gives the path the process was started by
//               (its argv[0]).
//   mutexes     CreateMutexA knows named mutexes only, as a lock on a file
//               of the user's runtime folder: while a handle is open, a
//               second CreateMutexA of the name, in any process of the user,
//               gets ERROR_ALREADY_EXISTS. Nothing waits on them; ownership
//               and security attributes are not modelled.
//   waiting     MsgWaitForMultipleObjects waits on no handles, only for
//               messages; a termination signal may be seen only when its
//               wait ends. On the page the wait is the browser's turn, in
//               steps of a few milliseconds, until a message is queued or
//               the time is up.
//   metrics     GetSystemMetrics knows the screen and the virtual screen
//               (SM_CXSCREEN, SM_CYSCREEN, SM_XVIRTUALSCREEN to
//               SM_CYVIRTUALSCREEN, SM_CMONITORS); anything else is 0.
#ifndef WATCH_PLATFORM_WIN32_H
#define WATCH_PLATFORM_WIN32_H

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dwmapi.h>
#include <GL/gl.h>
#include <GL/glu.h>

#else  // the SDL2-based subset

#include <GL/gl.h>
#include <GL/glu.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#ifndef APIENTRY
#define APIENTRY
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef unsigned int UINT;
typedef WORD ATOM;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef char CHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef void* LPVOID;
typedef void* HANDLE;

// Handles are opaque pointers to records owned by the layer.
typedef struct PlatformWindow* HWND;
typedef struct PlatformDeviceContext* HDC;
typedef struct PlatformRenderContext* HGLRC;
typedef struct PlatformModule* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct PlatformResourceInfo* HRSRC;
typedef const void* HGLOBAL;
typedef struct PlatformCursor* HCURSOR;
typedef struct PlatformIcon* HICON;
typedef struct PlatformBrush* HBRUSH;
typedef struct PlatformMenu* HMENU;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

// What WM_NCCREATE and WM_CREATE carry in lParam: CreateWindowExA's arguments.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG;

typedef struct tagPIXELFORMATDESCRIPTOR {
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
} PIXELFORMATDESCRIPTOR;

typedef struct _devicemodeA {
    BYTE dmDeviceName[32];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    LONG dmPositionX;  // the display member of the union
    LONG dmPositionY;
    DWORD dmDisplayOrientation;
    DWORD dmDisplayFixedOutput;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[32];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
} DEVMODEA;

typedef int32_t HRESULT;
typedef union _LARGE_INTEGER {
    int64_t QuadPart;
} LARGE_INTEGER;

#define S_OK ((HRESULT)0)
// What DwmFlush answers where the desktop does not compose.
#define DWM_E_COMPOSITIONDISABLED ((HRESULT)0x80263001)
// EnumDisplaySettingsA's mode number for the mode the display shows now.
#define ENUM_CURRENT_SETTINGS ((DWORD)-1)

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME;

#define LOWORD(l) ((WORD)(((uintptr_t)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((uintptr_t)(l)) >> 16) & 0xffff))
#define MAKELONG(a, b) ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEINTRESOURCEA(i) ((LPSTR)((uintptr_t)((WORD)(i))))
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)

// Window class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020

// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_APPWINDOW 0x00040000L

// ShowWindow commands
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// Window messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_SHOWWINDOW 0x0018
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_CAPTURECHANGED 0x0215
#define WM_USER 0x0400

#define SC_CLOSE 0xF060

// WM_SIZE kinds
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// Mouse key-state flags carried in wParam
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// PeekMessage
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// MsgWaitForMultipleObjects
#define QS_ALLINPUT 0x04FF
#define WAIT_OBJECT_0 0x00000000
#define WAIT_TIMEOUT 0x00000102
#define WAIT_FAILED 0xFFFFFFFF
#define INFINITE 0xFFFFFFFF

// Virtual-key codes (letters and digits are their upper-case ASCII codes)
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B

// Pixel formats
#define PFD_TYPE_RGBA 0
#define PFD_TYPE_COLORINDEX 1
#define PFD_MAIN_PLANE 0
#define PFD_DOUBLEBUFFER 0x00000001
#define PFD_STEREO 0x00000002
#define PFD_DRAW_TO_WINDOW 0x00000004
#define PFD_DRAW_TO_BITMAP 0x00000008
#define PFD_SUPPORT_GDI 0x00000010
#define PFD_SUPPORT_OPENGL 0x00000020

// Display settings
#define CDS_FULLSCREEN 0x00000004
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L

// Message boxes
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONINFORMATION 0x00000040L
#define IDOK 1

// Cursors
#define IDC_ARROW MAKEINTRESOURCEA(32512)

// System metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// Longest path the ...A file functions take, terminating zero included
#define MAX_PATH 260

// Errors reported by GetLastError
#define ERROR_SUCCESS 0
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_ALREADY_EXISTS 183
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_INVALID_PIXEL_FORMAT 2000
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814

#ifdef __cplusplus
extern "C" {
#endif

// kernel32
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD WINAPI GetTickCount(void);
// A monotonic count of CLOCK_MONOTONIC's nanoseconds; the frequency is 10^9.
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void WINAPI GetLocalTime(SYSTEMTIME* localTime);
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD errorCode);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL resourceData);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
BOOL WINAPI CloseHandle(HANDLE object);

// user32
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI IsWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int showCommand);
BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetForegroundWindow(HWND window);
HWND WINAPI SetFocus(HWND window);
BOOL WINAPI GetClientRect(HWND window, RECT* rect);
BOOL WINAPI AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC deviceContext);
BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits until a message is there to take or `milliseconds` have passed
// (WAIT_OBJECT_0, WAIT_TIMEOUT). The layer waits on no handles: `count`
// must be 0, and the wake mask is taken as QS_ALLINPUT.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND WINAPI SetCapture(HWND window);
BOOL WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
BOOL WINAPI GetCursorPos(POINT* point);
int WINAPI ShowCursor(BOOL show);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
int WINAPI GetSystemMetrics(int index);
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);
// Only ENUM_CURRENT_SETTINGS of the main display (deviceName NULL): its
// width, height, colour depth and refresh rate (dmDisplayFrequency, 0 when
// the display does not tell).
BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* mode);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// dwmapi: the desktop never composes here.
HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled);
HRESULT WINAPI DwmFlush(void);

// gdi32
int WINAPI ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request);
BOOL WINAPI SetPixelFormat(HDC deviceContext, int format, const PIXELFORMATDESCRIPTOR* request);
int WINAPI DescribePixelFormat(HDC deviceContext, int format, UINT bytes,
                               PIXELFORMATDESCRIPTOR* description);
BOOL WINAPI SwapBuffers(HDC deviceContext);

// opengl32
HGLRC WINAPI wglCreateContext(HDC deviceContext);
BOOL WINAPI wglDeleteContext(HGLRC renderContext);
BOOL WINAPI wglMakeCurrent(HDC deviceContext, HGLRC renderContext);
HGLRC WINAPI wglGetCurrentContext(void);
HDC WINAPI wglGetCurrentDC(void);

// The program's entry point, called by the layer's main().
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);

#ifdef __cplusplus
}
#endif

#endif  // _WIN32
#endif  // WATCH_PLATFORM_WIN32_H
