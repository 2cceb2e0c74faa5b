// Turns a resource script into a C++ file holding the resources' bytes, so the
// non-Windows build carries the same resources that windres compiles into
// the Windows executable.
//
// Usage: embed_resources <in.rc> <out.cpp>
//
// Each resource line reads   NAME TYPE "file"   (file relative to the
// script's folder); // comments and blank lines are skipped. Names and
// types are stored in upper case, as the resource compiler does; numeric
// ones (0 to 65535) become "#<n>", and the type RCDATA becomes "#10". The output defines
// platformResourceTable and platformResourceCount (see platform/test_seam.h).
// Any file that is missing, not a regular file or unreadable, and any line
// the tool does not understand, stops it with a message and exit code 1.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// One resource of the script.
struct ScriptResource {
    std::string name;  // as stored: upper case, or "#<n>"
    std::string type;  // as stored: upper case, or "#<n>"
    std::string path;  // the file, resolved against the script's folder
    std::vector<unsigned char> bytes;
};

// Types the resource compiler converts instead of storing the file as it is;
// the table could not hold the same bytes for them, so they are refused.
static const char* const convertedTypes[] = {
    "BITMAP", "ICON",        "CURSOR",       "FONT",        "MENU",
    "DIALOG", "STRINGTABLE", "ACCELERATORS", "VERSIONINFO", "MESSAGETABLE"};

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
    resource->path = rest.substr(open + 1, close - open - 1);
    return true;
}

// Reads every resource line of the script and each resource's file; false
// (after a message) on the first problem.
static bool ReadScript(const std::string& script, std::vector<ScriptResource>* resources) {
    std::ifstream in(script);
    if (!in) {
        Complain(script, 0, "cannot read the resource script");
        return false;
    }
    std::filesystem::path folder = std::filesystem::path(script).parent_path();
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string content = StripComment(line);
        if (content.empty()) {
            continue;
        }
        ScriptResource resource;
        if (!ParseLine(script, lineNumber, content, &resource)) {
            return false;
        }
        for (const ScriptResource& earlier : *resources) {
            if (earlier.name == resource.name && earlier.type == resource.type) {
                Complain(script, lineNumber,
                         "resource " + resource.name + " of type " + resource.type +
                             " is defined twice");
                return false;
            }
        }
        std::filesystem::path file = folder / resource.path;
        std::error_code ignored;
        std::ifstream data;
        if (std::filesystem::is_regular_file(file, ignored)) {
            data.open(file, std::ios::binary);
        }
        if (!data.is_open()) {
            Complain(script, lineNumber, "cannot read " + file.string());
            return false;
        }
        resource.bytes.assign(std::istreambuf_iterator<char>(data),
                              std::istreambuf_iterator<char>());
        if (data.bad()) {
            Complain(script, lineNumber, "error reading " + file.string());
            return false;
        }
        resource.path = file.string();
        resources->push_back(resource);
    }
    return true;
}

// Writes a C string literal of `text` (names and types are plain words).
static std::string Literal(const std::string& text) {
    return "\"" + text + "\"";
}

// Writes the C++ file: one byte array per resource and the table.
static bool WriteTable(const std::string& script, const std::string& output,
                       const std::vector<ScriptResource>& resources) {
    std::filesystem::path outputPath(output);
    if (outputPath.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(outputPath.parent_path(), ignored);
    }
    std::ofstream out(output, std::ios::binary);
    if (!out) {
        Complain(output, 0, "cannot write the output file");
        return false;
    }
    out << "// Generated by embed_resources from " << script << "; do not edit.\n"
        << "#include \"platform/test_seam.h\"\n\n";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < resources.size(); ++i) {
        const ScriptResource& resource = resources[i];
        out << "// " << resource.name << " " << resource.type << ": " << resource.path << ", "
            << resource.bytes.size() << " bytes\n"
            << "static const unsigned char resourceBytes" << i << "[] = {";
        if (resource.bytes.empty()) {
            out << "0";  // an array needs one element; the size below stays 0
        }
        std::string row;
        for (size_t k = 0; k < resource.bytes.size(); ++k) {
            if (k % 16 == 0) {
                out << row << "\n   ";
                row.clear();
            }
            unsigned char byte = resource.bytes[k];
            row += " 0x";
            row += digits[byte >> 4];
            row += digits[byte & 15];
            row += ',';
        }
        out << row << "\n};\n\n";
    }
    out << "extern \"C\" const PlatformResource platformResourceTable[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const ScriptResource& resource = resources[i];
        out << "    {" << Literal(resource.name) << ", " << Literal(resource.type)
            << ", resourceBytes" << i << ", " << resource.bytes.size() << "ul},\n";
    }
    if (resources.empty()) {
        out << "    {nullptr, nullptr, nullptr, 0ul},  // no resources: count is 0\n";
    }
    out << "};\n"
        << "extern \"C\" const int platformResourceCount = " << resources.size() << ";\n";
    out.close();
    if (!out) {
        Complain(output, 0, "error writing the output file");
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <in.rc> <out.cpp>\n",
                     argc > 0 ? argv[0] : "embed_resources");
        return 1;
    }
    std::vector<ScriptResource> resources;
    if (!ReadScript(argv[1], &resources) || !WriteTable(argv[1], argv[2], resources)) {
        std::remove(argv[2]);  // never leave a half-written table behind
        return 1;
    }
    return 0;
}
