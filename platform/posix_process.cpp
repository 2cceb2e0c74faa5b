// The POSIX backend of the Win32 layer: the process's start, termination
// signals, the child processes that show message boxes, and calls into the
// GL driver guarded against its faults on a broken display.
//
// At the start, before any library initialises, the standard descriptors
// closed by whoever started the program are opened on /dev/null, so that no
// connection or file takes the place of standard error. The layer's start
// ignores SIGPIPE (a line to a standard error nobody reads is lost, not
// fatal) and gives SIGCHLD its default back when it was ignored, so that a
// box's child can be waited for.
//
// SIGTERM, SIGINT and SIGHUP only raise a flag (and end a message box's child
// process, which would otherwise stay on screen); the message queue turns the
// flag into WM_CLOSE for every window, so that the program closes as it does
// on any close request. A second such signal, or the first when the windows
// are not all gone within closeGraceSeconds, ends the process at once, as
// the signal would have without the layer: a program stuck in a call that
// never returns (a stopped X server) still ends. A lost display's close
// gets the same grace, then the process ends with exit code 0. A signal
// ignored at the start (nohup, a script's background job) stays ignored.
//
// Every box is shown from a child process (SDL's own fork on X11, zenity or
// xmessage) that the program waits for. Such a child never outlives the
// program: the kernel ends it when the program dies, and a termination signal
// ends it at once, so that the program can go on to close. A child gets the
// signal dispositions the program started with; the helpers it runs are
// taken from the absolute folders of PATH only and get a PATH of those only,
// so that nothing planted in the current folder is run.
//
// A named mutex is a lock (flock) on a file of its name, which the kernel
// lets go with the file: at CloseHandle or at the end of the process.
#include "platform/posix_process.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// What the program and a box's child share: the child writes its own id
// (SDL forks it without telling it), the program whether it is ending.
struct BoxWatch {
    volatile sig_atomic_t child;   // process id of the child showing the box, 0 for none
    volatile sig_atomic_t ending;  // a termination signal came: no box is to stay
};

// The signals ending the program, in the order of endingIgnored.
static const int endingSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// The faults of the GL driver a guarded call may recover from.
static const int driverFaults[2] = {SIGSEGV, SIGABRT};
// How long a close asked for by a signal may take before the signal ends
// the process itself, seconds.
static const unsigned closeGraceSeconds = 5;

// The signals, the box children and the guarded driver calls. The volatile
// fields are written by a signal handler or read in a freshly forked child.
static struct {
    volatile sig_atomic_t terminationSignal = 0;  // signal number caught, 0 for none
    volatile sig_atomic_t closingSignal = 0;      // the signal whose close is under way, 0 none
    volatile sig_atomic_t firstEndingSignal = 0;  // the first signal caught in the run, 0 none
    volatile sig_atomic_t closingLostDisplay = 0;  // the close after a lost display is under way
    bool endingIgnored[3] = {};                   // by endingSignals: ignored at the start
    bool pipeIgnored = false;                     // SIGPIPE was ignored at the start
    pid_t programProcess = 0;                     // the program's own process id
    BoxWatch* boxWatch = nullptr;                 // in memory shared with the children
    volatile sig_atomic_t showingBox = 0;    // a box is being shown: a fork now makes its child
    volatile sig_atomic_t boxesEnded = 0;    // boxes go to standard error from now on
    pid_t boxParent = 0;                     // the program's process id
    pthread_mutex_t guardLock = PTHREAD_MUTEX_INITIALIZER;  // over the two fields below
    int guardedCalls = 0;                    // guarded calls running, on any thread
    struct sigaction faultActions[2];        // by driverFaults: the handlers before the first
    std::atomic<bool> driverAbandoned{false};  // a call was left inside the driver
} processState;

// A guarded call under way on one thread: a fault is recovered on the thread
// it happens on, so the GL driver can be entered on two threads at once.
struct GuardedCall {
    sigjmp_buf driverReturn;          // where a recovered fault resumes
    bool (*faultExpected)(void);      // whether a fault now is the broken display's
};
// This thread's guarded call, or NULL. The program's own thread-local
// storage, which a signal handler may read.
static thread_local GuardedCall* guardedCallHere = nullptr;

// A program started with standard input, output or error closed (`2>&-`)
// would give that number to the first file it opens: the X connection could
// become "standard error", and a message meant for the user would go into
// the X stream and hang the program. Each closed one of descriptors 0-2 is
// opened on /dev/null. This runs among the executable's pre-initialisers,
// before any shared library's initialisation could open a file.
static void OpenClosedStandardDescriptors(int, char**, char**) {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1) {
            // The lowest free number, which is this one: those below are open.
            open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        }
    }
}
__attribute__((section(".preinit_array"), used)) static void (*const openStandardDescriptors)(
    int, char**, char**) = OpenClosedStandardDescriptors;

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

// Ends the process at once as the signal does by default, with its usual
// exit status. Asynchronous-signal-safe.
[[noreturn]] static void EndBySignal(int signalNumber) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);  // not reached
}

// Asynchronous-signal-safe: remembers the request and ends a message box's
// child process, so that the box's caller goes on and the request is seen.
// The close gets closeGraceSeconds; a second signal during it ends the
// process at once.
static void OnTerminationSignal(int signalNumber) {
    EndMessageBoxes();
    if (processState.closingSignal != 0) {
        EndBySignal(signalNumber);
    }
    processState.closingSignal = signalNumber;
    processState.terminationSignal = signalNumber;
    if (processState.firstEndingSignal == 0) {
        processState.firstEndingSignal = signalNumber;
    }
    alarm(closeGraceSeconds);
}

// The close a signal or a lost display asked for has not ended within its
// grace.
static void OnCloseOverdue(int) {
    if (processState.closingSignal != 0) {
        EndBySignal(processState.closingSignal);
    }
    if (processState.closingLostDisplay != 0) {
        _exit(0);  // what the close would have ended with; its lines are written
    }
}

void layer::posix::CatchEndings(void) {
    processState.programProcess = getpid();
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction inherited;
    for (int i = 0; i < 3; ++i) {
        sigaction(endingSignals[i], nullptr, &inherited);
        processState.endingIgnored[i] = inherited.sa_handler == SIG_IGN;
        if (!processState.endingIgnored[i]) {
            sigaction(endingSignals[i], &action, nullptr);
        }
    }
    action.sa_handler = OnCloseOverdue;
    sigaction(SIGALRM, &action, nullptr);
    sigaction(SIGPIPE, nullptr, &inherited);
    processState.pipeIgnored = inherited.sa_handler == SIG_IGN;
    signal(SIGPIPE, SIG_IGN);
    sigaction(SIGCHLD, nullptr, &inherited);
    if (inherited.sa_handler == SIG_IGN) {
        signal(SIGCHLD, SIG_DFL);
    }
}

void layer::posix::NoteWindowsGone(void) {
    if (processState.closingSignal != 0 || processState.closingLostDisplay != 0) {
        alarm(0);  // the close is done; what follows is the ordinary exit
        processState.closingSignal = 0;
        processState.closingLostDisplay = 0;
    }
}

void layer::posix::GiveLostDisplayItsGrace(void) {
    static bool given = false;  // the display is lost once; its close is timed once
    if (given || !InProgramProcess()) {
        return;
    }
    given = true;
    processState.closingLostDisplay = 1;
    if (processState.closingSignal == 0) {
        alarm(closeGraceSeconds);  // a signal's close already under way keeps its own
    }
}

bool layer::posix::InProgramProcess(void) {
    return processState.programProcess == 0 || getpid() == processState.programProcess;
}

bool layer::posix::TerminationRequested(void) {
    return processState.terminationSignal != 0;
}

void layer::posix::ForgetTermination(void) {
    processState.terminationSignal = 0;
}

int layer::posix::FirstEndingSignal(void) {
    return processState.firstEndingSignal;
}

void layer::posix::EndAsSignalled(int signalNumber) {
    EndBySignal(signalNumber);
}

// Gives a child the signal dispositions the program started with.
// Asynchronous-signal-safe.
static void RestoreInheritedSignals(void) {
    for (int i = 0; i < 3; ++i) {
        signal(endingSignals[i], processState.endingIgnored[i] ? SIG_IGN : SIG_DFL);
    }
    signal(SIGPIPE, processState.pipeIgnored ? SIG_IGN : SIG_DFL);
    signal(SIGALRM, SIG_DFL);
}

// Runs in every child forked while a box is shown (only async-signal-safe
// calls): gives the signals the dispositions the program started with, has
// the kernel end the child when the program dies, and records its id for
// EndMessageBoxes. A child that comes too late to be ended by the program
// ends itself.
static void AdoptBoxChild(void) {
    if (!processState.showingBox) {
        return;
    }
    RestoreInheritedSignals();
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

// PATH with its absolute folders only ("" when it has none): an empty or
// relative entry names the current folder, or one below it.
static std::string AbsolutePath(void) {
    const char* path = std::getenv("PATH");
    std::string kept;
    if (path == nullptr) {
        return kept;
    }
    const std::string folders = path;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        if (end > start && folders[start] == '/') {
            kept += (kept.empty() ? "" : ":") + folders.substr(start, end - start);
        }
        start = end + 1;
    }
    return kept;
}

std::string layer::posix::FindOnPath(const char* name) {
    const std::string folders = AbsolutePath();
    size_t start = 0;
    while (start < folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string candidate = folders.substr(start, end - start) + "/" + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

// The environment of a box's helper: the program's, with PATH's absolute
// folders only.
static std::vector<std::string> HelperEnvironment(void) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "PATH=", 5) == 0) {
            variables.push_back("PATH=" + AbsolutePath());
        } else {
            variables.push_back(*variable);
        }
    }
    return variables;
}

int layer::posix::RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& settings, std::string* errors) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The settings first: a name set twice takes its first value.
    std::vector<std::string> variables = settings;
    for (const std::string& variable : HelperEnvironment()) {
        variables.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(errorPipe[0]);
        close(errorPipe[1]);
        return -1;
    }
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {  // the program ended before the line above
            _exit(127);
        }
        dup2(errorPipe[1], STDERR_FILENO);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(errorPipe[1]);
    char buffer[512];
    for (;;) {
        const ssize_t got = read(errorPipe[0], buffer, sizeof(buffer));
        if (got > 0) {
            errors->append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(errorPipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether `path` is a folder of the user's own that no one else may write
// in: a folder (not a link), owned by the user, with no access for others.
static bool PrivateFolder(const std::string& path) {
    struct stat folder = {};
    return lstat(path.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
           folder.st_uid == getuid() && (folder.st_mode & 077) == 0;
}

// The folder of the user's locks: XDG_RUNTIME_DIR when it is the user's own
// as it should be, else a folder named after the user in TMPDIR (else
// /tmp), made with mode 0700. A folder of that name that someone else made,
// or that others may write in, is not used: "" then, and *why says so.
static std::string LockFolder(std::string* why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime == '/' && PrivateFolder(runtime)) {
        return runtime;
    }
    const char* temporary = std::getenv("TMPDIR");
    std::string folder = temporary != nullptr && *temporary == '/' ? temporary : "/tmp";
    folder += "/win32-layer-" + std::to_string(static_cast<unsigned long>(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "the folder " + folder + " cannot be made: " + std::strerror(errno);
        return "";
    }
    if (!PrivateFolder(folder)) {
        *why = "the folder " + folder + " is not the user's own with mode 0700";
        return "";
    }
    return folder;
}

// The lock file of a name in the user's lock folder, named after the name,
// whose characters other than letters, digits, '.', '-' and '_' become '_';
// "" (with *why) when there is no such folder.
static std::string LockFilePath(const char* name, std::string* why) {
    std::string path = LockFolder(why);
    if (path.empty()) {
        return "";
    }
    path += "/win32-layer-mutex-";
    for (const char* c = name; *c != '\0'; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
        path += plain ? *c : '_';
    }
    return path;
}

int layer::posix::OpenNamedLock(const char* name, bool* held) {
    *held = false;
    std::string why;
    const std::string path = LockFilePath(name, &why);
    const int lock =
        path.empty() ? -1 : open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) {
        if (why.empty()) {
            why = path + " cannot be opened: " + std::strerror(errno);
        }
        std::fprintf(stderr, "The lock \"%s\" cannot be taken: %s.\n", name, why.c_str());
        std::fflush(stderr);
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

// A fault inside a guarded call: recovered when the caller's test says it
// comes of the broken display; otherwise the handler from before the call
// takes it (a fault happens again when this returns; abort raises again).
static void OnDriverFault(int signalNumber) {
    GuardedCall* guarded = guardedCallHere;
    if (guarded != nullptr && guarded->faultExpected()) {
        guardedCallHere = nullptr;
        siglongjmp(guarded->driverReturn, 1);
    }
    for (int i = 0; i < 2; ++i) {
        if (driverFaults[i] == signalNumber) {
            sigaction(signalNumber, &processState.faultActions[i], nullptr);
        }
    }
}

// At exit after an abandoned driver call: ends before the libraries' own
// exit handlers, which could wait for ever on what the call held.
static void EndWithoutExitHandlers(int status, void*) {
    std::fflush(nullptr);
    _exit(status);
}

bool layer::posix::CallGuarded(void (*call)(void*), void* data, bool (*faultExpected)(void)) {
    if (processState.driverAbandoned) {
        return false;
    }
    // The handlers are the guard's from the first guarded call that starts to
    // the last that ends.
    pthread_mutex_lock(&processState.guardLock);
    if (processState.guardedCalls++ == 0) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = OnDriverFault;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_NODEFER;
        for (int i = 0; i < 2; ++i) {
            sigaction(driverFaults[i], &action, &processState.faultActions[i]);
        }
    }
    pthread_mutex_unlock(&processState.guardLock);
    GuardedCall guarded;
    guarded.faultExpected = faultExpected;
    GuardedCall* const outer = guardedCallHere;
    volatile bool completed = false;
    if (sigsetjmp(guarded.driverReturn, 1) == 0) {
        guardedCallHere = &guarded;
        call(data);
        completed = true;
    }
    guardedCallHere = outer;
    pthread_mutex_lock(&processState.guardLock);
    if (--processState.guardedCalls == 0) {
        for (int i = 0; i < 2; ++i) {
            sigaction(driverFaults[i], &processState.faultActions[i], nullptr);
        }
    }
    pthread_mutex_unlock(&processState.guardLock);
    if (!completed && !processState.driverAbandoned.exchange(true)) {
        on_exit(EndWithoutExitHandlers, nullptr);
    }
    return completed;
}
