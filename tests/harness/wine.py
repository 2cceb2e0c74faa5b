"""Wine for the runs of the Windows build: its settings and its prefix.

Making a Wine prefix takes wineboot 10-15 s and about 700 MB (Debian's Wine
copies its DLLs into it), and one that wineboot could not finish (a full
disk, a wineboot killed under load) stays broken: every later start in it
fails with "could not load kernel32.dll". So a prefix is made once per build
folder, checked, and only then put in place as the template; each run gets a
fresh copy of it whose DLLs are hard links to the template's. Wine rewrites
the registry files by writing a new file and renaming it over the old one,
and the few other files it writes in place are copied, so a run never
changes the template."""
import fcntl
import os
import shutil

from harness.xserver import bounded_run

# What a finished prefix holds: wineboot puts kernel32.dll there last of
# the files every program needs.
FINISHED_MARK = os.path.join("drive_c", "windows", "system32", "kernel32.dll")
# Files of a prefix that Wine or a program may rewrite in place (the
# registry files are renamed over, but copying them costs nothing).
COPIED = {".update-timestamp", "system.reg", "user.reg", "userdef.reg",
          os.path.join("drive_c", "windows", "win.ini"),
          os.path.join("drive_c", "windows", "system.ini")}
WINEBOOT_TIMEOUT = 600  # seconds; a loaded new machine has been seen taking minutes


def wine_settings(prefix):
    """Wine's settings for every program of a run that starts Wine: the
    run's own prefix, no debug output, no .NET or HTML engine to install."""
    return {"WINEPREFIX": prefix, "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def make_template(template, env):
    """Makes the template prefix unless a finished one is there. Several
    runs may ask at once: one makes it under a lock, the others wait."""
    os.makedirs(os.path.dirname(template), exist_ok=True)
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(os.path.join(template, FINISHED_MARK)):
            return
        building = template + ".new"
        shutil.rmtree(building, ignore_errors=True)
        settings = dict(env, **wine_settings(building))
        booted = bounded_run(["wineboot", "--init"], WINEBOOT_TIMEOUT, env=settings,
                             capture_output=True, text=True)
        # wineboot returns while its server still writes the registry out.
        bounded_run(["wineserver", "--wait"], WINEBOOT_TIMEOUT, env=settings)
        if booted.returncode != 0 or not os.path.exists(os.path.join(building, FINISHED_MARK)):
            shutil.rmtree(building, ignore_errors=True)
            raise SystemExit(f"error: wineboot could not make a Wine prefix "
                             f"(exit {booted.returncode}): {booted.stderr.strip()[-2000:]}")
        shutil.rmtree(template, ignore_errors=True)
        os.rename(building, template)


def copy_template(template, prefix):
    """A new prefix at `prefix`: hard links to the template's files, real
    copies of those Wine may rewrite in place."""
    shutil.rmtree(prefix, ignore_errors=True)
    bounded_run(["cp", "-a", "--link", template, prefix], 60, check=True)
    for name in COPIED:
        path = os.path.join(prefix, name)
        if os.path.isfile(path) and not os.path.islink(path):
            shutil.copy2(path, path + ".copy")
            os.replace(path + ".copy", path)


def prepare_wine(work, env):
    """The Wine settings of a run in folder `work`, with its prefix made:
    a fresh copy of the template kept next to the work folder (so the runs
    of one build folder share it). A prefix a previous run left is
    replaced."""
    work = os.path.abspath(work)
    template = os.path.join(os.path.dirname(work), "wine-template")
    make_template(template, env)
    prefix = os.path.join(work, "wineprefix")
    copy_template(template, prefix)
    return wine_settings(prefix)


def end_wine(settings, env):
    """Ends the run's Wine server (it would linger a few seconds)."""
    bounded_run(["wineserver", "--kill"], 60, env=dict(env, **settings), capture_output=True)
