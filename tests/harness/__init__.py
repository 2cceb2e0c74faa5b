"""The library of the scripted checks: the end-to-end suites
(tests/e2e/suites/, run by tests/e2e/e2e_test.py), bench/soak.py, and the
checks of what ships (tests/package/), which use its runner only.

    runner.py    check(), Failure and the one PASS/FAIL runner
    slowness.py  the run's slowness factor and the deadlines made from it
    xserver.py   an Xvfb of the run's own (scripts/start_xvfb.sh), X clients
    program.py   the run's Context; each check's folder; Program, one start of
                 the program under test (a context manager)
    pictures.py  screenshots and what the checks measure on them
    desktop.py   window managers, keyboard layouts, a nested weston
    storm.py     random input for the storm suite and the soak run
    suite.py     Suite, what a suite declares

Nothing here keeps state at module level: every check and helper gets the
run's Context (program, Wine or not, work folder, environment, options, what
surrounds the program) as its argument.

Adding a suite: write tests/e2e/suites/<name>.py with its checks, each a
procedure check_<what>(context) that raises Failure through check(), starts
the program as `with Program(context, ...) as program:`, writes only into
context.work (the check's own folder) and waits through slowness.seconds()
or slowness.wait_for(), never a bare number of seconds; and end it with

    SUITE = Suite(name="<name>", summary="...", checks=[check_<what>, ...])

giving also, as it needs: linux_only (checks the Windows build under Wine
cannot serve), add_options (its command-line options) and plan (the checks
for those options, raising Refused for options it does not run),
server_options and set_up (what the display needs and what surrounds the
program), alone (it cannot share a run). Then add its name to SUITE_NAMES
in tests/e2e/suites/__init__.py. To have CTest run it, add a
velquist_add_checks(<test name> SUITES <name> ...) line to tests/CMakeLists.txt.
"""
