// The resource script reader of the embedder: the lines of a .rc script of
// the form   NAME TYPE "file"   and the bytes of each file.
//
// Names and types are stored in upper case, as the resource compiler does;
// numeric ones (0 to 65535) become "#<n>", and the type RCDATA becomes "#10".
// An ICON file is split as the resource compiler splits it: an RT_ICON
// resource ("#3") for each image, numbered from 1 on through the script, and
// an RT_GROUP_ICON resource ("#14") of the statement's name, its directory.
// // comments and blank lines are skipped. Every problem is reported on
// standard error as "<script>:<line>: <what>" and stops the reading.
#ifndef WATCH_TOOLS_RC_SCRIPT_H
#define WATCH_TOOLS_RC_SCRIPT_H

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

// One resource of the script.
struct ScriptResource {
    std::string name;            // as stored: upper case, or "#<n>"
    std::string type;            // as stored: upper case, or "#<n>"
    std::string file;            // the file as the script names it
    std::filesystem::path path;  // the file, resolved against the script's folder
    std::vector<unsigned char> bytes;
};

// Reads the resource lines of a script's text and each resource's file,
// resolved against folder. scriptName is used in messages. False (after a
// message) on the first line it does not understand, or file that is
// missing, not a regular file or fails to read.
bool ReadScriptText(const std::string& scriptName, std::istream& text,
                    const std::filesystem::path& folder, std::vector<ScriptResource>* resources);

// The same for a script file, whose files are relative to its own folder.
bool ReadScriptFile(const std::string& script, std::vector<ScriptResource>* resources);

#endif  // WATCH_TOOLS_RC_SCRIPT_H
