// MessageBoxA of the Win32 layer: a modal SDL message box with one OK button
// (Return and Escape press it). When SDL cannot show one (its X11 box needs
// the X core fonts, which a new machine may lack), the box is shown by
// zenity or xmessage when either is installed; when no box can be shown at
// all, the caption and text go to standard error. Tests may answer boxes
// through a hook instead.
//
// Every box is shown from a child process (SDL's own fork on X11, zenity or
// xmessage) that the program waits for. Such a child never outlives the
// program: the kernel ends it when the program dies, and a termination signal
// ends it at once, so that the program can go on to close.
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/layer_internal.h"
#include "platform/test_seam.h"

static PlatformMessageBoxHook messageBoxHook = nullptr;  // answers boxes instead of a person

// What the program and a box's child share: the child writes its own id
// (SDL forks it without telling it), the program whether it is ending.
struct BoxWatch {
    volatile sig_atomic_t child;   // process id of the child showing the box, 0 for none
    volatile sig_atomic_t ending;  // a termination signal came: no box is to stay
};
static BoxWatch* boxWatch = nullptr;          // in memory shared with the children
static volatile sig_atomic_t showingBox = 0;  // a box is being shown: a fork now makes its child
static volatile sig_atomic_t boxesEnded = 0;  // boxes go to standard error from now on
static pid_t boxParent = 0;                   // the program's process id

// Runs in every child forked while a box is shown (only async-signal-safe
// calls): gives the termination signals their default effect back, has the
// kernel end the child when the program dies, and records its id for
// EndMessageBoxes. A child that comes too late to be ended by the program
// ends itself.
static void AdoptBoxChild(void) {
    if (!showingBox) {
        return;
    }
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        signal(signalNumber, SIG_DFL);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    boxWatch->child = getpid();
    __sync_synchronize();
    if (getppid() != boxParent || boxWatch->ending) {
        _exit(255);  // what SDL and RunAndWait take for a box that could not be shown
    }
}

// Prepares the watch over box children, once.
static bool WatchBoxChildren(void) {
    if (boxWatch != nullptr) {
        return true;
    }
    void* shared =
        mmap(nullptr, sizeof(BoxWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        return false;
    }
    boxWatch = static_cast<BoxWatch*>(shared);
    boxWatch->child = 0;
    boxWatch->ending = boxesEnded;
    boxParent = getpid();
    pthread_atfork(nullptr, nullptr, AdoptBoxChild);
    return true;
}

void layer::EndMessageBoxes(void) {
    boxesEnded = 1;
    BoxWatch* watch = boxWatch;
    if (watch != nullptr) {
        watch->ending = 1;
        __sync_synchronize();
        if (watch->child > 0) {
            kill(static_cast<pid_t>(watch->child), SIGKILL);
        }
    }
}

// Exit status xmessage gives when its OK button is pressed (or Return).
static const int xmessageOkStatus = 101;

// The kind of box Windows shows for the icon flags of `type`.
enum BoxKind { informationBox, warningBox, errorBox };

static BoxKind KindOf(UINT type) {
    const UINT iconMask = 0xF0;
    if ((type & iconMask) == MB_ICONERROR) {
        return errorBox;
    }
    if ((type & iconMask) == MB_ICONEXCLAMATION) {
        return warningBox;
    }
    return informationBox;
}

// SDL's own box; false when SDL could not show it.
static bool ShowSdlBox(HWND owner, const char* text, const char* caption, BoxKind kind) {
    const Uint32 flags[] = {SDL_MESSAGEBOX_INFORMATION, SDL_MESSAGEBOX_WARNING,
                            SDL_MESSAGEBOX_ERROR};
    SDL_MessageBoxButtonData okButton = {};
    okButton.flags =
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    okButton.buttonid = IDOK;
    okButton.text = "OK";
    SDL_MessageBoxData box = {};
    box.flags = flags[kind];
    PlatformWindow* ownerRecord = layer::FindWindowRecord(owner);
    box.window = ownerRecord != nullptr ? ownerRecord->sdlWindow : nullptr;
    box.title = caption;
    box.message = text;
    box.numbuttons = 1;
    box.buttons = &okButton;
    int pressed = 0;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

// The path of the executable file `name` in one of the folders of PATH, or
// "" when there is none.
static std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return "";
    }
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// Runs the program at `path` with these arguments (argument 0 included), not
// through a shell, and waits for it to end. The child is killed should this
// thread end first, so a box never outlives the program. Returns its exit
// status, or -1 when it could not be started or did not exit by itself.
static int RunAndWait(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {  // the program ended before the line above
            _exit(127);
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The box through zenity; false when zenity is missing or could not show it.
// (SDL itself may offer a box without an owner window to zenity first.)
static bool ShowZenityBox(const char* text, const char* caption, BoxKind kind) {
    const std::string zenity = FindOnPath("zenity");
    if (zenity.empty()) {
        return false;
    }
    const char* const kindOptions[] = {"--info", "--warning", "--error"};
    const int status =
        RunAndWait(zenity, {"zenity", kindOptions[kind], "--no-markup",
                            std::string("--title=") + caption, std::string("--text=") + text});
    return status == 0 || status == 1;  // OK; Escape or closed, which answers a box with only OK
}

// The box through xmessage; false when xmessage is missing or the box was
// not answered with OK (it ends with 1 both when it cannot open the display
// and when its window is closed).
static bool ShowXmessageBox(const char* text, const char* caption) {
    const std::string xmessage = FindOnPath("xmessage");
    if (xmessage.empty()) {
        return false;
    }
    return RunAndWait(xmessage, {"xmessage", "-title", caption, "-center", "-buttons",
                                 "OK:" + std::to_string(xmessageOkStatus), "-default", "OK",
                                 text}) == xmessageOkStatus;
}

// Public: shows `text` under `caption` and waits for OK; returns IDOK (0
// only when a fault is injected). The icon follows MB_ICONERROR,
// MB_ICONEXCLAMATION, otherwise information. owner may be NULL.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (layer::ShouldFail("MessageBoxA")) {
        layer::SetError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (messageBoxHook != nullptr) {
        return messageBoxHook(owner, text, caption, type);
    }
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    const BoxKind kind = KindOf(type);
    // Once a termination signal came, a box would only hold the ending up.
    if (layer::DisplayNamed() && !boxesEnded) {
        layer::CatchTerminationSignals();
        const bool watched = WatchBoxChildren();
        showingBox = watched ? 1 : 0;
        bool shown = ShowSdlBox(owner, shownText, shownCaption, kind);
        if (!shown && !boxesEnded) {
            shown = ShowZenityBox(shownText, shownCaption, kind);
        }
        if (!shown && !boxesEnded) {
            shown = ShowXmessageBox(shownText, shownCaption);
        }
        showingBox = 0;
        if (watched) {
            boxWatch->child = 0;
        }
        // A box ended by a termination signal was not answered (whatever its
        // child's end looked like): its text still has to reach someone.
        if (shown && !boxesEnded) {
            return IDOK;
        }
    }
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    std::fflush(stderr);
    return IDOK;
}

void PlatformSetMessageBoxHook(PlatformMessageBoxHook hook) {
    messageBoxHook = hook;
}
