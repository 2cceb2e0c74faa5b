// The resource embedder (tools/embed_resources), run as the build runs it:
// the table it writes for a resource script, its refusals of bad scripts
// with the line at fault, and outputs replaced only by a run that succeeds
// (both of them, or neither), with no temporary file left even by a signal.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/own_programs.h"

static std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// Runs the embedder on a script written to test.rc in folder, with the given
// output and depfile ("" for none) paths; returns its exit code and its
// standard error in *messages.
static int RunEmbedderIn(const std::string& folder, const std::string& script,
                         const std::string& output, const std::string& depfile,
                         std::string* messages) {
    std::string rc = folder + "/test.rc";
    std::string errors = folder + "/errors.txt";
    std::ofstream(rc) << script;
    std::string command =
        OwnProgramCommand(std::string(EMBEDDER) + " " + rc + " " + output + " " + depfile) +
        " 2> " + errors;
    int status = system(command.c_str());
    std::vector<unsigned char> text = ReadFile(errors);
    messages->assign(text.begin(), text.end());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the embedder on a script into a fresh out.cpp; returns its exit code,
// its standard error in *messages and its output file in *output.
static int RunEmbedder(const std::string& script, std::string* messages, std::string* output) {
    std::string folder = std::string(WORK_DIR) + "/embedder_test_files";
    std::string out = folder + "/out.cpp";
    remove(out.c_str());
    int status = RunEmbedderIn(folder, script, out, "", messages);
    std::vector<unsigned char> text = ReadFile(out);
    output->assign(text.begin(), text.end());
    return status;
}

TEST(EmbedderTest, WritesEveryResourceAndStopsLoudlyOnBadInput) {
    std::string folder = std::string(WORK_DIR) + "/embedder_test_files";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/abc.bin", std::ios::binary) << "ABC";
    std::ofstream(folder + "/empty.bin", std::ios::binary);
    // An icon file of one 1 x 1 image whose 40 bytes would end past the file.
    std::ofstream(folder + "/short.ico", std::ios::binary)
        << std::string("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\x28\0\0\0\x16\0\0\0", 22) << "abc";
    std::string messages;
    std::string output;
    ASSERT_EQ(RunEmbedder("// comment with \"quotes\"\n\n"
                          "  first  Custom \"abc.bin\"   // trailing comment\n"
                          "101 RCDATA \"empty.bin\"\r\n",
                          &messages, &output),
              0)
        << messages;
    EXPECT_NE(output.find("{\"FIRST\", \"CUSTOM\", resourceBytes0, 3ul}"), std::string::npos)
        << output;
    EXPECT_NE(output.find("0x41, 0x42, 0x43,"), std::string::npos) << output;
    EXPECT_NE(output.find("{\"#101\", \"#10\", resourceBytes1, 0ul}"), std::string::npos) << output;
    EXPECT_NE(output.find("platformResourceCount = 2;"), std::string::npos);

    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    const Case failures[] = {
        {"missing file", "A BMP \"abc.bin\"\nB BMP \"nowhere.bmp\"\n", "test.rc:2: cannot read"},
        {"no quotes", "A BMP abc.bin\n", "test.rc:1: expected NAME TYPE"},
        {"missing type", "A \"abc.bin\"\n", "test.rc:1: expected NAME TYPE"},
        {"text after the file", "A BMP \"abc.bin\" extra\n", "test.rc:1: expected one quoted"},
        {"a converting type", "A BITMAP \"abc.bin\"\n", "not supported"},
        {"twice", "A BMP \"abc.bin\"\na bmp \"abc.bin\"\n", "test.rc:2: resource A of type BMP"},
        {"a folder for a file", "A BMP \".\"\n", "test.rc:1: cannot read"},
        {"a number above 16 bits", "65536 BMP \"abc.bin\"\n", "test.rc:1: resource number 65536"},
        {"a number past any integer", "A 99999999999999999999999 \"abc.bin\"\n", "is above 65535"},
        {"an icon that is no icon file", "1 ICON \"abc.bin\"\n", "abc.bin is not an icon file"},
        {"an icon image past the file's end", "1 ICON \"short.ico\"\n",
         "short.ico: image 1 lies outside the file"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEmbedder(c.script, &messages, &output), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_TRUE(output.empty()) << "no table may be left behind";
    }
}

TEST(EmbedderTest, ReplacesItsOutputsOnlyOnSuccessAndNamesItsInputs) {
    // A folder of its own, so that it can run beside the test above.
    std::string folder = std::string(WORK_DIR) + "/embedder_test_outputs";
    ASSERT_EQ(system(("mkdir -p " + folder + "/a\\ folder").c_str()), 0);
    std::ofstream(folder + "/a folder/abc.bin", std::ios::binary) << "ABC";
    const std::string output = folder + "/kept.cpp";
    const std::string depfile = folder + "/kept.d";
    std::string messages;

    ASSERT_EQ(RunEmbedderIn(folder, "A BMP \"a folder/abc.bin\"\n", output, depfile, &messages), 0)
        << messages;
    std::vector<unsigned char> bytes = ReadFile(output);
    const std::string table(bytes.begin(), bytes.end());
    EXPECT_EQ(table.find(folder), std::string::npos) << "no checkout path in the table";
    EXPECT_NE(table.find("from test.rc;"), std::string::npos) << table;
    EXPECT_NE(table.find("// A BMP: a folder/abc.bin, 3 bytes"), std::string::npos) << table;
    bytes = ReadFile(depfile);
    const std::string dependencies(bytes.begin(), bytes.end());
    EXPECT_EQ(dependencies.find(folder + "/kept.cpp: " + folder + "/test.rc"), 0u) << dependencies;
    EXPECT_NE(dependencies.find(folder + "/a\\ folder/abc.bin"), std::string::npos) << dependencies;

    // A failed run, for any reason, leaves both files exactly as they were
    // and no temporary file beside them.
    struct Case {
        const char* what;
        const char* script;
        const char* message;
    };
    const Case failures[] = {
        {"a file that fails to read", "A BMP \"/proc/self/mem\"\n", "error reading /proc/self/mem"},
        {"a bad line", "A BMP\n", "test.rc:1: expected NAME TYPE"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunEmbedderIn(folder, c.script, output, depfile, &messages), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        bytes = ReadFile(output);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), table);
        bytes = ReadFile(depfile);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), dependencies);
    }
    // An output path that is a folder stays a folder.
    ASSERT_EQ(system(("mkdir -p " + folder + "/a_folder").c_str()), 0);
    EXPECT_EQ(RunEmbedderIn(folder, "A BMP \"a folder/abc.bin\"\n", folder + "/a_folder", depfile,
                            &messages),
              1);
    EXPECT_NE(messages.find("error writing the output file"), std::string::npos) << messages;
    struct stat info = {};
    EXPECT_EQ(stat((folder + "/a_folder").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // A depfile that cannot be written leaves the table as it was too, and
    // the message names the depfile.
    ASSERT_EQ(system(("mkdir -p " + folder + "/a_folder.d").c_str()), 0);
    const struct {
        const char* what;
        std::string depfile;
        const char* message;
    } depfileFailures[] = {
        {"a folder", folder + "/a_folder.d", "a_folder.d: error writing the depfile"},
        {"in no folder", "/proc/nope/x", "/proc/nope/x: cannot write the depfile"},
    };
    for (const auto& c : depfileFailures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            RunEmbedderIn(folder, "B BMP \"a folder/abc.bin\"\n", output, c.depfile, &messages), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        bytes = ReadFile(output);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), table) << "the table was replaced";
    }
    EXPECT_NE(system(("ls " + folder + " | grep -q 'kept\\.cpp\\.\\|a_folder\\.d\\?\\.'").c_str()),
              0)
        << "a temporary file was left behind";
}

// A signal that ends the embedder while it writes its outputs leaves no
// temporary file behind, and the tool ends as the signal says. The signal is
// sent the moment a temporary file appears (inotify), while a large table
// is still being written; a run that ends first counts as not caught.
TEST(EmbedderTest, LeavesNoTemporaryFileWhenASignalEndsIt) {
    std::string folder = std::string(WORK_DIR) + "/embedder_test_signal";
    ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/big.bin", std::ios::binary) << std::string(4 << 20, 'x');
    std::ofstream(folder + "/test.rc") << "BIG RCDATA \"big.bin\"\n";
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    int caught = 0;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string tool = EMBEDDER;
            ExecOwnProgram(tool, {tool, folder + "/test.rc", folder + "/out.cpp", folder + "/out.d"});
            _exit(127);
        }
        // The first file created is the table's temporary file.
        struct pollfd ready = {watch, POLLIN, 0};
        ASSERT_EQ(poll(&ready, 1, 20000), 1);
        kill(child, signalNumber);
        char events[4096];
        while (read(watch, events, sizeof(events)) < 0 && errno == EINTR) {
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signalNumber);
            ++caught;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_NE(system(("ls " + folder + " | grep -q '\\.cpp\\.\\|\\.d\\.'").c_str()), 0)
            << "a temporary file was left behind";
        remove((folder + "/out.cpp").c_str());
        remove((folder + "/out.d").c_str());
        // Drain the events of this run's files before the next run.
        usleep(10000);
        while (poll(&ready, 1, 0) == 1 && read(watch, events, sizeof(events)) > 0) {
        }
    }
    close(watch);
    EXPECT_GT(caught, 0) << "no run was still writing when its signal came";
}

// The edges of what a script may say: resource numbers up to 65535 however
// written, icon images numbered on through the script (two icons' images
// never meet), and each refusal naming its line and what is wrong; a
// script that is not there, or a wrong number of arguments, stops the tool.
TEST(EmbedderTest, TakesTheEdgesOfAScriptAndRefusesWhatIsPast) {
    std::string folder = std::string(WORK_DIR) + "/embedder_test_edges";
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(folder + "/abc.bin", std::ios::binary) << "ABC";
    // An icon file of one image of 4 bytes; one whose directory promises two
    // images and holds one; one whose image has no bytes.
    const std::string oneImage("\0\0\1\0\1\0\1\1\0\0\1\0\x20\0\4\0\0\0\x16\0\0\0WXYZ", 26);
    std::ofstream(folder + "/one.ico", std::ios::binary) << oneImage;
    std::string shortDirectory = oneImage;
    shortDirectory[4] = 2;
    std::ofstream(folder + "/short_directory.ico", std::ios::binary) << shortDirectory;
    std::string emptyImage = oneImage;
    emptyImage[14] = 0;
    std::ofstream(folder + "/empty_image.ico", std::ios::binary) << emptyImage;
    const std::string out = folder + "/out.cpp";
    std::string messages;

    struct Accepted {
        const char* script;
        std::vector<const char*> entries;  // in the table, in order
    };
    const Accepted accepted[] = {
        {"65535 BMP \"abc.bin\"\n", {"{\"#65535\", \"BMP\", resourceBytes0, 3ul}"}},
        {"0065535 007 \"abc.bin\"\n", {"{\"#65535\", \"#7\", resourceBytes0, 3ul}"}},
        {"0 rcdata \"abc.bin\"\n", {"{\"#0\", \"#10\", resourceBytes0, 3ul}"}},
        {"1 ICON \"one.ico\"\n2 ICON \"one.ico\"\n",
         {"{\"#1\", \"#3\", resourceBytes0, 4ul}", "{\"#1\", \"#14\", resourceBytes1, 20ul}",
          "{\"#2\", \"#3\", resourceBytes2, 4ul}", "{\"#2\", \"#14\", resourceBytes3, 20ul}"}},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.script);
        remove(out.c_str());
        ASSERT_EQ(RunEmbedderIn(folder, c.script, out, "", &messages), 0) << messages;
        std::vector<unsigned char> bytes = ReadFile(out);
        const std::string table(bytes.begin(), bytes.end());
        size_t at = 0;
        for (const char* entry : c.entries) {
            const size_t found = table.find(entry, at);
            EXPECT_NE(found, std::string::npos) << entry << " (in order) in:\n" << table;
            at = found == std::string::npos ? at : found;
        }
    }

    struct Refused {
        const char* what;
        const char* script;
        const char* message;
    };
    const Refused refused[] = {
        {"a number past 65535 after zeros", "0065536 BMP \"abc.bin\"\n",
         "test.rc:1: resource number 0065536 is above 65535"},
        {"a type number past 65535", "A 70000 \"abc.bin\"\n", "test.rc:1: resource number 70000"},
        {"an empty file name", "A BMP \"\"\n", "test.rc:1: expected one quoted file name"},
        {"an unclosed quote", "\nA BMP \"abc.bin\n", "test.rc:2: expected one quoted file name"},
        {"a name that is no word", "A-B BMP \"abc.bin\"\n", "test.rc:1: expected NAME TYPE"},
        {"an icon's directory cut short", "1 ICON \"short_directory.ico\"\n",
         "test.rc:1: short_directory.ico is cut short in its directory"},
        {"an icon image of no bytes", "1 ICON \"empty_image.ico\"\n",
         "test.rc:1: empty_image.ico: image 1 lies outside the file"},
        {"an icon's image that another resource holds", "1 ICON \"one.ico\"\n1 3 \"abc.bin\"\n",
         "test.rc:2: resource #1 of type #3 is defined twice"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        remove(out.c_str());
        EXPECT_EQ(RunEmbedderIn(folder, c.script, out, "", &messages), 1);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_TRUE(ReadFile(out).empty()) << "no table may be left behind";
    }

    const std::string missing = folder + "/missing.rc";
    const std::string commands[][2] = {
        {std::string(EMBEDDER) + " " + missing + " " + out, "cannot read the resource script"},
        {std::string(EMBEDDER) + " " + missing, "usage:"},
        {std::string(EMBEDDER) + " a b c d", "usage:"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        const int status =
            system((OwnProgramCommand(command[0]) + " 2> " + folder + "/errors.txt").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        std::vector<unsigned char> text = ReadFile(folder + "/errors.txt");
        EXPECT_NE(std::string(text.begin(), text.end()).find(command[1]), std::string::npos);
    }
}
