// Reads resource scripts for the embedder (see rc_script.h).
#include "tools/rc_script.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

// Types the resource compiler converts instead of storing the file as it is;
// the table could not hold the same bytes for them, so they are refused.
// ICON is converted as the resource compiler does it (see SplitIconFile).
static const char* const convertedTypes[] = {
    "BITMAP", "CURSOR",      "FONT",         "MENU",        "DIALOG",
    "STRINGTABLE", "ACCELERATORS", "VERSIONINFO", "MESSAGETABLE"};

// The numbered types an icon file becomes: one RT_ICON resource an image,
// and the RT_GROUP_ICON directory that names them.
static const char* const iconImageType = "#3";
static const char* const iconGroupType = "#14";

// Prints "<script>:<line>: <what>" to standard error.
static void Complain(const std::string& script, int lineNumber, const std::string& what) {
    if (lineNumber > 0) {
        std::fprintf(stderr, "%s:%d: %s\n", script.c_str(), lineNumber, what.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", script.c_str(), what.c_str());
    }
}

// Whether a word is a plain identifier or number (letters, digits, '_').
static bool IsWord(const std::string& word) {
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return false;
        }
    }
    return true;
}

// Whether a word is all digits (a numbered name or type).
static bool IsNumber(const std::string& word) {
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return !word.empty();
}

// Whether a numbered name or type fits the 16 bits of a resource number.
static bool NumberFits(const std::string& word) {
    size_t first = word.find_first_not_of('0');
    return first == std::string::npos ||
           (word.size() - first <= 5 && std::stoul(word.substr(first)) <= 0xFFFF);
}

// The stored form of a name or type: "#<n>" for a number, else upper case.
static std::string StoredId(const std::string& word) {
    if (IsNumber(word)) {
        return "#" + std::to_string(std::stoul(word));
    }
    std::string upper = word;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

// Removes a // comment (outside quotes) and surrounding white space.
static std::string StripComment(const std::string& line) {
    bool quoted = false;
    size_t end = line.size();
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            end = i;
            break;
        }
    }
    std::string kept = line.substr(0, end);
    size_t first = kept.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    size_t last = kept.find_last_not_of(" \t\r\n");
    return kept.substr(first, last - first + 1);
}

// Parses one non-empty line into name, type and file; false (with a
// message) when it is not of the form NAME TYPE "file".
static bool ParseLine(const std::string& script, int lineNumber, const std::string& line,
                      ScriptResource* resource) {
    std::istringstream words(line);
    std::string name;
    std::string type;
    words >> name >> type;
    std::string rest;
    std::getline(words, rest);
    size_t open = rest.find_first_not_of(" \t");
    if (!IsWord(name) || !IsWord(type) || open == std::string::npos || rest[open] != '"') {
        Complain(script, lineNumber, "expected NAME TYPE \"file\": " + line);
        return false;
    }
    size_t close = rest.find('"', open + 1);
    if (close == std::string::npos || close == open + 1 ||
        rest.find_first_not_of(" \t", close + 1) != std::string::npos) {
        Complain(script, lineNumber, "expected one quoted file name: " + line);
        return false;
    }
    for (const std::string& word : {name, type}) {
        if (IsNumber(word) && !NumberFits(word)) {
            Complain(script, lineNumber, "resource number " + word + " is above 65535: " + line);
            return false;
        }
    }
    resource->name = StoredId(name);
    resource->type = StoredId(type);
    if (resource->type == "RCDATA") {
        resource->type = "#10";
    }
    for (const char* converted : convertedTypes) {
        if (resource->type == converted) {
            Complain(script, lineNumber,
                     "type " + type + " is converted by the resource compiler; not supported");
            return false;
        }
    }
    resource->file = rest.substr(open + 1, close - open - 1);
    return true;
}

// Little-endian fields of an icon file and of the directory made from it.
static unsigned ReadWord(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}
static unsigned long ReadLong(const std::vector<unsigned char>& bytes, size_t at) {
    return ReadWord(bytes, at) | (static_cast<unsigned long>(ReadWord(bytes, at + 2)) << 16);
}
static void PutWord(std::vector<unsigned char>* bytes, unsigned value) {
    bytes->push_back(static_cast<unsigned char>(value & 0xFF));
    bytes->push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Splits an ICON statement's file as the resource compiler stores it: each
// image becomes an RT_ICON resource numbered from *nextImage on (the numbers
// run on through the script), and the statement's own resource becomes the
// RT_GROUP_ICON directory: the file's 6-byte header, then for each image its
// 16-byte entry with the file offset replaced by the image's number (14
// bytes). False, with a message in *what, when the file is not an icon file.
static bool SplitIconFile(const ScriptResource& statement, unsigned* nextImage,
                          std::vector<ScriptResource>* made, std::string* what) {
    const std::vector<unsigned char>& file = statement.bytes;
    if (file.size() < 6 || ReadWord(file, 0) != 0 || ReadWord(file, 2) != 1 ||
        ReadWord(file, 4) == 0) {
        *what = statement.file + " is not an icon file";
        return false;
    }
    const unsigned count = ReadWord(file, 4);
    if (file.size() < 6 + 16 * static_cast<size_t>(count)) {
        *what = statement.file + " is cut short in its directory";
        return false;
    }
    ScriptResource group = statement;
    group.type = iconGroupType;
    group.bytes.assign(file.begin(), file.begin() + 6);
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * static_cast<size_t>(i);
        const unsigned long size = ReadLong(file, entry + 8);
        const unsigned long offset = ReadLong(file, entry + 12);
        if (size == 0 || offset > file.size() || size > file.size() - offset) {
            *what = statement.file + ": image " + std::to_string(i + 1) + " lies outside the file";
            return false;
        }
        if (*nextImage > 0xFFFF) {
            *what = "more icon images than resource numbers";
            return false;
        }
        ScriptResource image = statement;
        image.name = "#" + std::to_string(*nextImage);
        image.type = iconImageType;
        image.file = statement.file + ", image " + std::to_string(i + 1);
        image.bytes.assign(file.begin() + static_cast<long>(offset),
                           file.begin() + static_cast<long>(offset + size));
        made->push_back(std::move(image));
        group.bytes.insert(group.bytes.end(), file.begin() + static_cast<long>(entry),
                           file.begin() + static_cast<long>(entry + 12));
        PutWord(&group.bytes, *nextImage);
        ++*nextImage;
    }
    made->push_back(std::move(group));
    return true;
}

// Reads a whole regular file into bytes; false with a message in *what
// when it is missing, not a regular file, or fails to read.
static bool ReadFileBytes(const std::filesystem::path& file, std::vector<unsigned char>* bytes,
                          std::string* what) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        *what = "cannot read " + file.string() + ": not a regular file";
        return false;
    }
    // C streams: a failed read is reported by ferror, not thrown.
    FILE* in = std::fopen(file.string().c_str(), "rb");
    if (in == nullptr) {
        *what = "cannot read " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    unsigned char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) {
        bytes->insert(bytes->end(), buffer, buffer + got);
    }
    const bool failed = std::ferror(in) != 0;
    const int readError = errno;
    std::fclose(in);
    if (failed) {
        *what = "error reading " + file.string() + ": " + std::strerror(readError);
        return false;
    }
    return true;
}

bool ReadScriptText(const std::string& scriptName, std::istream& text,
                    const std::filesystem::path& folder, std::vector<ScriptResource>* resources) {
    std::string line;
    int lineNumber = 0;
    unsigned nextIconImage = 1;  // number of the next RT_ICON resource
    while (std::getline(text, line)) {
        ++lineNumber;
        std::string content = StripComment(line);
        if (content.empty()) {
            continue;
        }
        ScriptResource resource;
        if (!ParseLine(scriptName, lineNumber, content, &resource)) {
            return false;
        }
        resource.path = folder / resource.file;
        std::string what;
        if (!ReadFileBytes(resource.path, &resource.bytes, &what)) {
            Complain(scriptName, lineNumber, what);
            return false;
        }
        std::vector<ScriptResource> made;
        if (resource.type == "ICON") {
            if (!SplitIconFile(resource, &nextIconImage, &made, &what)) {
                Complain(scriptName, lineNumber, what);
                return false;
            }
        } else {
            made.push_back(std::move(resource));
        }
        for (ScriptResource& added : made) {
            for (const ScriptResource& earlier : *resources) {
                if (earlier.name == added.name && earlier.type == added.type) {
                    Complain(scriptName, lineNumber,
                             "resource " + added.name + " of type " + added.type +
                                 " is defined twice");
                    return false;
                }
            }
            resources->push_back(std::move(added));
        }
    }
    if (text.bad()) {
        Complain(scriptName, 0, "error reading the resource script");
        return false;
    }
    return true;
}

bool ReadScriptFile(const std::string& script, std::vector<ScriptResource>* resources) {
    std::ifstream in(script);
    if (!in) {
        Complain(script, 0, "cannot read the resource script");
        return false;
    }
    return ReadScriptText(script, in, std::filesystem::path(script).parent_path(), resources);
}
