// The POSIX backend of the Win32 layer: the termination signals, the child
// processes that show message boxes, and the locks behind named mutexes. The surface calls down
// into it; it calls nothing of the surface. A termination signal is recorded here for the message
// queue to turn into close requests, and it ends at once the child of a box being shown, so that
// the box's caller goes on.
#ifndef WATCH_PLATFORM_POSIX_PROCESS_H
#define WATCH_PLATFORM_POSIX_PROCESS_H

#include <string>
#include <vector>

namespace layer {
namespace posix {

// The backend's one start-up, called once, by the layer's first public
// call: SIGTERM, SIGINT and SIGHUP are caught from then on (recorded, and a
// box's child ended), those ignored at the start stay ignored; SIGPIPE is
// ignored, and SIGCHLD ignored at the start gets its default back.
void CatchEndings(void);
// The last window is gone: a close asked for by a signal is done, and a
// later signal is a new request.
void NoteWindowsGone(void);
// The display is gone: the close that asks for gets the same grace as a
// signal's, after which the process ends with exit code 0, since a driver
// call waiting on the broken connection may never return. Once per process.
void GiveLostDisplayItsGrace(void);
// False in a child forked from the program (a box's child), whose exit is
// not the program's.
bool InProgramProcess(void);
// Whether a termination signal came since the last ForgetTermination.
bool TerminationRequested(void);
void ForgetTermination(void);
// The first termination signal the process caught, 0 for none: what a hack
// that has torn down after it ends by (EndAsSignalled).
int FirstEndingSignal(void);
// Ends the process at once by the signal with its default disposition, as a
// process that does not catch it ends: its exit status is the signal's.
[[noreturn]] void EndAsSignalled(int signalNumber);

// Whether a termination signal has ended message boxes: from then on no box
// is shown on screen, its text goes to standard error.
bool BoxesEnded(void);
// Brackets the showing of one box: every process forked in between is one
// of its children, which never outlives the program and is ended by a
// termination signal. BeginBox tells whether the children are watched so;
// pass that to EndBox.
bool BeginBox(void);
void EndBox(bool watched);
// The path of the executable file `name` in one of the absolute folders of
// PATH, or "" when there is none.
std::string FindOnPath(const char* name);
// Runs the program at `path` with these arguments (argument 0 included), not
// through a shell, with PATH's absolute folders only, and waits for it to
// end; `settings` ("NAME=value") are added to its environment. The child is
// killed should this thread end first. What it writes to standard error is
// kept in *errors. Returns its exit status, or -1 when it could not be
// started or did not exit by itself.
int RunAndWait(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& settings, std::string* errors);

// Runs call(data), a call into the GL driver. A fault in it (SIGSEGV,
// SIGABRT) while faultExpected() says it comes of a broken display
// (asynchronous-signal-safe) abandons the call: false, no further guarded
// call enters the driver, and the process ends without the libraries' exit
// handlers. Any other fault ends the process as it would have. Threads may
// make guarded calls at the same time: a fault abandons the call of the
// thread it happens on.
bool CallGuarded(void (*call)(void*), void* data, bool (*faultExpected)(void));

// Named locks, which the layer's named mutexes are: a lock (flock) on a file
// of that name in a folder only the user can write in (XDG_RUNTIME_DIR, else
// a folder of the user's own with mode 0700 in TMPDIR or /tmp).
// One open file holds a name at a time; the kernel lets it go when the file
// is closed, by ReleaseNamedLock or by the end of the process. OpenNamedLock
// returns the open file (-1, with a line on standard error saying why, when
// it cannot be opened) and whether it holds the name or found it held already.
int OpenNamedLock(const char* name, bool* held);
void ReleaseNamedLock(int lock);

}  // namespace posix
}  // namespace layer

#endif  // WATCH_PLATFORM_POSIX_PROCESS_H
