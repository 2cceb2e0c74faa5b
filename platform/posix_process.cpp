// The POSIX backend of the Win32 layer: termination signals and the child
// processes that show message boxes.
//
// SIGTERM, SIGINT and SIGHUP only raise a flag (and end a message box's child
// process, which would otherwise stay on screen); the message queue turns the
// flag into WM_CLOSE for every window, so that the program closes as it does
// on any close request.
//
// Every box is shown from a child process (SDL's own fork on X11, zenity or
// xmessage) that the program waits for. Such a child never outlives the
// program: the kernel ends it when the program dies, and a termination signal
// ends it at once, so that the program can go on to close.
//
// A named mutex is a lock (flock) on a file of its name, which the kernel
// lets go with the file: at CloseHandle or at the end of the process.
#include "platform/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

// What the program and a box's child share: the child writes its own id
// (SDL forks it without telling it), the program whether it is ending.
struct BoxWatch {
    volatile sig_atomic_t child;   // process id of the child showing the box, 0 for none
    volatile sig_atomic_t ending;  // a termination signal came: no box is to stay
};

// The signals and the box children. The volatile fields are written by the
// signal handler or read in a freshly forked child.
static struct {
    volatile sig_atomic_t terminationSignal = 0;  // signal number caught, 0 for none
    BoxWatch* boxWatch = nullptr;                 // in memory shared with the children
    volatile sig_atomic_t showingBox = 0;  // a box is being shown: a fork now makes its child
    volatile sig_atomic_t boxesEnded = 0;  // boxes go to standard error from now on
    pid_t boxParent = 0;                   // the program's process id
} processState;

// Ends the child process that shows a message box, if one does, and has
// later boxes written to standard error. Asynchronous-signal-safe.
static void EndMessageBoxes(void) {
    processState.boxesEnded = 1;
    BoxWatch* watch = processState.boxWatch;
    if (watch != nullptr) {
        watch->ending = 1;
        __sync_synchronize();
        if (watch->child > 0) {
            kill(static_cast<pid_t>(watch->child), SIGKILL);
        }
    }
}

// Asynchronous-signal-safe: remembers the request and ends a message box's
// child process, so that the box's caller goes on and the request is seen.
static void OnTerminationSignal(int signalNumber) {
    processState.terminationSignal = signalNumber;
    EndMessageBoxes();
}

void layer::posix::CatchEndings(void) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

bool layer::posix::TerminationRequested(void) {
    return processState.terminationSignal != 0;
}

void layer::posix::ForgetTermination(void) {
    processState.terminationSignal = 0;
}

// Runs in every child forked while a box is shown (only async-signal-safe
// calls): gives the termination signals their default effect back, has the
// kernel end the child when the program dies, and records its id for
// EndMessageBoxes. A child that comes too late to be ended by the program
// ends itself.
static void AdoptBoxChild(void) {
    if (!processState.showingBox) {
        return;
    }
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        signal(signalNumber, SIG_DFL);
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    processState.boxWatch->child = getpid();
    __sync_synchronize();
    if (getppid() != processState.boxParent || processState.boxWatch->ending) {
        _exit(255);  // what SDL and RunAndWait take for a box that could not be shown
    }
}

// Prepares the watch over box children, once.
static bool WatchBoxChildren(void) {
    if (processState.boxWatch != nullptr) {
        return true;
    }
    void* shared =
        mmap(nullptr, sizeof(BoxWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        return false;
    }
    processState.boxWatch = static_cast<BoxWatch*>(shared);
    processState.boxWatch->child = 0;
    processState.boxWatch->ending = processState.boxesEnded;
    processState.boxParent = getpid();
    pthread_atfork(nullptr, nullptr, AdoptBoxChild);
    return true;
}

bool layer::posix::BoxesEnded(void) {
    return processState.boxesEnded != 0;
}

bool layer::posix::BeginBox(void) {
    const bool watched = WatchBoxChildren();
    processState.showingBox = watched ? 1 : 0;
    return watched;
}

void layer::posix::EndBox(bool watched) {
    processState.showingBox = 0;
    if (watched) {
        processState.boxWatch->child = 0;
    }
}

std::string layer::posix::FindOnPath(const char* name) {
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

int layer::posix::RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& settings) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The settings first: a name set twice takes its first value.
    std::vector<char*> envp;
    for (const std::string& setting : settings) {
        envp.push_back(const_cast<char*>(setting.c_str()));
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        envp.push_back(*variable);
    }
    envp.push_back(nullptr);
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
        execve(path.c_str(), argv.data(), envp.data());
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

// The lock file of a name: in XDG_RUNTIME_DIR (else /tmp), named after the
// user and the name, whose characters other than letters, digits, '.', '-'
// and '_' become '_'.
static std::string LockFilePath(const char* name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = runtime != nullptr && *runtime != '\0' ? runtime : "/tmp";
    path += "/win32-layer-mutex-" + std::to_string(static_cast<unsigned long>(getuid())) + "-";
    for (const char* c = name; *c != '\0'; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
        path += plain ? *c : '_';
    }
    return path;
}

int layer::posix::OpenNamedLock(const char* name, bool* held) {
    const int lock =
        open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        *held = false;
        return -1;
    }
    int result = 0;
    do {
        result = flock(lock, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    *held = result == 0;
    return lock;
}

void layer::posix::ReleaseNamedLock(int lock) {
    if (lock >= 0) {
        close(lock);
    }
}
