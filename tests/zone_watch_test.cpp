// The local time follows every change of the time zone during the run, as
// it does on Windows, although the C library reads a zone once: TZ set to
// another rule, to a zone file by its path or by its name under TZDIR, or
// emptied; and the zone's file replaced or rewritten in place. Each change
// is seen within about a second, without the program calling tzset.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/win32.h"
#include "tests/layer_fixture.h"

static void Shell(const std::string& command) {
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

TEST(ZoneWatchTest, TheLocalTimeFollowsEveryChangeOfTheZone) {
    const std::string folder = std::string(BINARY_DIR) + "/zone_watch_test_files";
    const std::string zones = "/usr/share/zoneinfo/Asia/";
    Shell("rm -rf " + folder + " && mkdir -p " + folder);
    Shell("cp " + zones + "Kolkata " + folder + "/path_zone");
    Shell("cp " + zones + "Kathmandu " + folder + "/Named_Zone");
    const char* savedZone = getenv("TZ");
    const std::string saved = savedZone != nullptr ? savedZone : "";
    const char* savedFolder = getenv("TZDIR");
    const std::string savedTzdir = savedFolder != nullptr ? savedFolder : "";
    setenv("TZDIR", folder.c_str(), 1);

    struct Step {
        const char* what;
        std::function<void()> change;
        int minutesEast;
    };
    const Step steps[] = {
        {"TZ a rule", [] { setenv("TZ", "UTC0", 1); }, 0},
        {"TZ another rule", [] { setenv("TZ", "JST-9", 1); }, 540},
        {"TZ a zone file's path", [&] { setenv("TZ", (":" + folder + "/path_zone").c_str(), 1); },
         330},
        {"the file replaced by another (renamed over it)",
         [&] {
             Shell("cp " + zones + "Tokyo " + folder + "/new && mv " + folder + "/new " + folder +
                 "/path_zone");
         },
         540},
        {"the file rewritten in place",
         [&] { Shell("cat " + zones + "Kathmandu > " + folder + "/path_zone"); }, 345},
        {"TZ a zone's name under TZDIR", [] { setenv("TZ", "Named_Zone", 1); }, 345},
        {"the named zone's file replaced",
         [&] {
             Shell("cp " + zones + "Kolkata " + folder + "/new && mv " + folder + "/new " + folder +
                 "/Named_Zone");
         },
         330},
        {"TZ emptied (UTC)", [] { setenv("TZ", "", 1); }, 0},
        {"TZ a rule again", [] { setenv("TZ", "EST5", 1); }, -300},
    };
    LocalMinutesEastOfUtc();  // the watch's first look
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        usleep(1100 * 1000);  // the zone is looked at once a second
        EXPECT_EQ(LocalMinutesEastOfUtc(), step.minutesEast);
    }

    if (savedZone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    if (savedFolder != nullptr) {
        setenv("TZDIR", savedTzdir.c_str(), 1);
    } else {
        unsetenv("TZDIR");
    }
    tzset();
}
