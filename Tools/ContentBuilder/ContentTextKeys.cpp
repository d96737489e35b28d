// The localisation keys the game's code looks up, read from its sources (Game/ and the content's
// scripts): the arguments of the calls that look a key up, resolved through the text constants
// the sources declare (a loop's variable through the list it runs over), and the keys the code
// builds from parts. The content builder checks the localisation table it ships against them.
#include "Tools/ContentBuilder/ContentTextKeys.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/LocalizationTable.h"
#include "Tools/ContentBuilder/ContentText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace contenttextkeys_detail
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> Sources(const fs::path& root)
{
    std::vector<fs::path> files;
    for (const char* folder : { "Game", "Content/Scripts" })
        for (const auto& entry : fs::recursive_directory_iterator(root / folder))
        {
            const std::string name = entry.path().filename().string();
            const std::string extension = entry.path().extension().string();
            if ((extension == ".h" || extension == ".cpp") && name.find("Tests.cpp") == std::string::npos && name.find("Fuzz.cpp") == std::string::npos &&
                entry.path().string().find("/Testing/") == std::string::npos)
                files.push_back(entry.path());
        }
    return files;
}

// The texts of a literal or of a braced list of literals, from `at` to its end.
std::vector<std::string> Texts(const std::string& source, size_t at)
{
    std::vector<std::string> texts;
    const bool list = at < source.size() && source[at] == '{';
    for (size_t i = at; i < source.size(); ++i)
    {
        if (source[i] == '"')
        {
            std::string text;
            for (++i; i < source.size() && source[i] != '"'; ++i)
            {
                if (source[i] == '\\' && i + 1 < source.size())
                    text += source[i++];
                text += source[i];
            }
            texts.push_back(text);
            if (!list)
                break;
        }
        else if (source[i] == '}' || (!list && source[i] != ' '))
            break;
    }
    return texts;
}

// Every text constant the sources declare (constexpr char arrays and arrays of texts), by name;
// a name declared in several namespaces keeps all its texts.
// The sources: each file with its text, read once.
using SourceFiles = std::vector<std::pair<fs::path, std::string>>;

std::map<std::string, std::set<std::string>> TextConstants(const SourceFiles& sources)
{
    std::map<std::string, std::set<std::string>> constants;
    for (const auto& entry : sources)
    {
        const std::string& source = entry.second;
        for (size_t at = source.find("constexpr "); at != std::string::npos; at = source.find("constexpr ", at + 1))
        {
            // constexpr [const] char [const] [*] kName[[n]]... = "text" | { "text", ... }
            size_t i = at + 10;
            const auto word = [&](const char* w) {
                const size_t n = std::strlen(w);
                if (source.compare(i, n, w) != 0)
                    return false;
                i += n;
                while (i < source.size() && (source[i] == ' ' || source[i] == '*'))
                    ++i;
                return true;
            };
            word("const ");
            if (!word("char"))
                continue;
            word("const");
            if (i >= source.size() || !std::isalpha(static_cast<unsigned char>(source[i])))
                continue;
            const size_t nameStart = i;
            while (i < source.size() && (std::isalnum(static_cast<unsigned char>(source[i])) || source[i] == '_'))
                ++i;
            const std::string name = source.substr(nameStart, i - nameStart);
            while (i < source.size() && source[i] != '=' && source[i] != ';')
                ++i;
            if (i >= source.size() || source[i] != '=')
                continue;
            ++i;
            while (i < source.size() && (source[i] == ' ' || source[i] == '\n'))
                ++i;
            for (const std::string& text : Texts(source, i))
                constants[name].insert(text);
        }
    }
    return constants;
}

// The calls whose argument (by position) is a localisation key.
struct Lookup
{
    std::string call;
    size_t argument;
    std::string folder = {}; // a helper's: the folder of its definition, where its calls are
};
const Lookup kLookups[] = {
    { "Localization::Get(", 0 }, // the lookup itself
    { "UpperLocalised(", 0 },    // the fifth room's upper-cased labels
    { "AddLabel(", 1 },          // the art kit's localised labels
    { "AddButton(", 4 },         // the kit's buttons: their label's key
    { "AddField(", 3 },          // the kit's fields: their placeholder's key
    { "RowButton(", 2 },         // the home screen's tab and switch buttons
    { "BuildSwitch(", 4 },       // the home screen's switches: their caption's key
};

// The top-level arguments of the call starting after `open`, nested brackets taken out of each.
std::vector<std::string> Arguments(const std::string& source, size_t open)
{
    std::vector<std::string> arguments(1);
    int depth = 0;
    bool quoted = false;
    for (size_t i = open; i < source.size(); ++i)
    {
        const char c = source[i];
        if (quoted)
        {
            if (depth == 0)
                arguments.back() += c;
            if (c == '\\')
            {
                if (depth == 0 && i + 1 < source.size())
                    arguments.back() += source[i + 1];
                ++i;
            }
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"')
            quoted = true;
        if (c == '(' || c == '{')
            ++depth;
        else if (c == ')' || c == '}')
        {
            if (depth == 0)
                break;
            --depth;
            continue;
        }
        else if (c == ',' && depth == 0)
        {
            arguments.emplace_back();
            continue;
        }
        if (depth == 0)
            arguments.back() += c;
    }
    return arguments;
}

// Where a call of that name starts in source at `at`: the name stands alone ("AddField(" is not
// "ScriptAddField(").
bool CallAt(const std::string& source, size_t at)
{
    return at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_');
}

bool InFolder(const fs::path& file, const Lookup& lookup) { return lookup.folder.empty() || file.parent_path().string() == lookup.folder; }

// The helpers that pass one of their parameters on whole as a lookup's key (the tables' action
// words, a room's labels): the function whose definition holds the lookup, by the line that opens
// it at the start of a line, and the parameter's place; a call of the helper in the folder of its
// definition is a lookup too (helpers of one name in other folders take texts of their own).
std::vector<Lookup> ForwardingHelpers(const SourceFiles& sources, const std::vector<Lookup>& lookups)
{
    static const std::regex bare(R"(^\s*([A-Za-z_]\w*)\s*$)");
    static const std::regex header(R"(^[A-Za-z_][\w:<>,\s\*&]*?([A-Za-z_]\w*)\()");
    std::vector<Lookup> helpers;
    for (const auto& [file, source] : sources)
    {
        for (const Lookup& lookup : lookups)
            for (size_t at = source.find(lookup.call); at != std::string::npos; at = source.find(lookup.call, at + 1))
            {
                if (!CallAt(source, at) || !InFolder(file, lookup))
                    continue;
                const std::vector<std::string> arguments = Arguments(source, at + lookup.call.size());
                std::smatch parameter;
                if (lookup.argument >= arguments.size() || !std::regex_match(arguments[lookup.argument], parameter, bare))
                    continue;
                // The definition: the last line before the call that starts with a type at its
                // first column (the sources define functions there, and indent everything else).
                size_t line = source.rfind('\n', at);
                line = line == std::string::npos ? 0 : line + 1;
                std::string text;
                std::smatch opened;
                while (true)
                {
                    text = source.substr(line, source.find('\n', line) - line);
                    if (std::regex_search(text, opened, header) && text.rfind("//", 0) != 0)
                        break;
                    if (line == 0)
                        break;
                    const size_t previous = line >= 2 ? source.rfind('\n', line - 2) : std::string::npos;
                    line = previous == std::string::npos ? 0 : previous + 1;
                }
                if (opened.empty())
                    continue;
                const std::string name = opened[1];
                const size_t open = line + size_t(opened.position(0) + opened.length(0));
                if (open >= at || name == lookup.call.substr(0, lookup.call.size() - 1))
                    continue;
                const std::vector<std::string> parameters = Arguments(source, open);
                for (size_t i = 0; i < parameters.size(); ++i)
                {
                    const std::regex named("\\b" + parameter[1].str() + R"(\s*(=.*)?$)");
                    const Lookup helper{ name + "(", i, file.parent_path().string() };
                    const auto known = [&helper](const std::vector<Lookup>& list) {
                        return std::any_of(list.begin(), list.end(), [&helper](const Lookup& l) {
                            return l.call == helper.call && l.argument == helper.argument && (l.folder.empty() || l.folder == helper.folder);
                        });
                    };
                    if (std::regex_search(parameters[i], named) && !known(lookups) && !known(helpers))
                        helpers.push_back(helper);
                }
            }
    }
    return helpers;
}

} // namespace contenttextkeys_detail

namespace fs = std::filesystem;

ContentTextKeys ContentTextKeysTheCodeNames(const std::string& sourceRoot)
{
    using namespace contenttextkeys_detail;
    SourceFiles sources;
    for (const fs::path& file : Sources(fs::path(sourceRoot)))
        sources.emplace_back(file, ReadFile(file));
    const std::map<std::string, std::set<std::string>> constants = TextConstants(sources);
    ContentTextKeys named;
    std::vector<Lookup> lookups(std::begin(kLookups), std::end(kLookups));
    for (std::vector<Lookup> more = ForwardingHelpers(sources, lookups); !more.empty(); more = ForwardingHelpers(sources, lookups))
        lookups.insert(lookups.end(), more.begin(), more.end());
    // Any name the sources declare as a text constant (kName, LocName, LitName ...); a bare local
    // name (a loop's variable) is followed to the list it runs over.
    const std::regex identifier(R"(\b([A-Za-z_]\w*)\b)");
    const std::regex literal(R"re(^\s*"((?:[^"\\]|\\.)*)"\s*$)re");
    for (const auto& [file, source] : sources)
    {
        for (const Lookup& lookup : lookups)
            for (size_t at = source.find(lookup.call); at != std::string::npos; at = source.find(lookup.call, at + 1))
            {
                if (!CallAt(source, at) || !InFolder(file, lookup))
                    continue;
                // Declarations and definitions of the call's own function are no lookups: a type
                // right before the name, nothing assigned, passed or returned.
                const size_t lineStart = source.rfind('\n', at) + 1;
                std::string before = source.substr(lineStart, at - lineStart);
                before.erase(0, before.find_first_not_of(" \t"));
                const bool typed = !before.empty() && (before.back() == ' ' || before.back() == '*' || before.back() == '&');
                if (typed && before.find_first_of("=(,") == std::string::npos && before != "return " && before != "else ")
                    continue;
                const std::vector<std::string> arguments = Arguments(source, at + lookup.call.size());
                if (lookup.argument >= arguments.size())
                    continue;
                const std::string& argument = arguments[lookup.argument];
                const std::string where = file.filename().string() + ": " + lookup.call + argument + ")";
                std::smatch text;
                if (std::regex_match(argument, text, literal))
                {
                    if (text[1].length() > 0) // an empty key asks for no text (a label filled later)
                        named.keys.emplace(text[1], where);
                    continue;
                }
                // A key put together from parts is among the keys listed below.
                if (argument.find('+') != std::string::npos)
                    continue;
                const auto nameKey = [&](const std::string& name) {
                    const auto found = constants.find(name);
                    if (found == constants.end())
                        return false;
                    for (const std::string& key : found->second)
                        named.keys.emplace(key, where);
                    return true;
                };
                for (auto it = std::sregex_iterator(argument.begin(), argument.end(), identifier); it != std::sregex_iterator(); ++it)
                {
                    const std::string name = (*it)[1];
                    if (nameKey(name))
                        continue;
                    // "for (const char* key : { A, B })" before the lookup: the list's names.
                    const std::string loop = "const char* " + name + " : {";
                    const size_t loopAt = source.rfind(loop, at);
                    if (loopAt != std::string::npos && at - loopAt < 400)
                    {
                        const size_t listEnd = source.find('}', loopAt);
                        const std::string list = source.substr(loopAt + loop.size(), listEnd - loopAt - loop.size());
                        for (auto item = std::sregex_iterator(list.begin(), list.end(), identifier); item != std::sregex_iterator(); ++item)
                            nameKey((*item)[1]);
                        continue;
                    }
                    // Upper-case names that are no text constant are unresolved; other words
                    // (variables, namespaces, calls) name no key of their own.
                    if (name.size() > 1 && name[0] == 'k' && std::isupper(static_cast<unsigned char>(name[1])))
                        named.unresolved.push_back(where);
                }
            }
    }
    // Keys the code puts together or passes on through a variable: the failure messages of the
    // session's web requests (chosen by the error), the languages' names of the language list,
    // the game kinds' tiles and the home screen's tab buttons.
    namespace S = GameLiterals::Services;
    namespace H = GameLiterals::Home;
    for (const char* key : { S::kWebFailureKeyA, S::kWebFailureKeyB, S::kWebFailureKeyC })
        named.keys.emplace(key, "SessionVersion.cpp: the web failure's key");
    for (int language = 0; language < S::kLanguageCount; ++language)
        named.keys.emplace("language_" + std::to_string(language), "ContentLoginStage.cpp: the language list");
    for (int kind = 0; kind < 8; ++kind)
        named.keys.emplace("game_kind_" + std::to_string(kind), "HomeScreenScene.cpp: the game tiles");
    for (const char* tab : { H::kTabK1, H::kTabK2, H::kTabK3, H::kTabK4, H::kTabK5, H::kTabT6, H::kTabT7, H::kTabT8 })
        named.keys.emplace(std::string("home_tab_") + tab, "HomeScreenScene.cpp: the tab rows");
    return named;
}

bool CheckContentTextKeys(const std::string& sourceRoot, const std::string& tableText, std::string* error)
{
    if (!fs::is_directory(fs::path(sourceRoot) / "Game"))
        return true; // content built away from the game's sources: nothing names a key here
    const ContentTextKeys named = ContentTextKeysTheCodeNames(sourceRoot);
    Game::LocalizationTable table;
    table.LoadText(tableText);
    std::string missing;
    for (const auto& [key, where] : named.keys)
        if (table.Find(key, Game::LocalizationTable::MissingKey::Quiet) == nullptr)
        {
            std::fprintf(stderr, "ContentBuilder: error: the localisation table has no row for the key \"%s\" (%s)\n", key.c_str(), where.c_str());
            missing += (missing.empty() ? "" : ", ") + key;
        }
    for (const std::string& where : named.unresolved)
        std::fprintf(stderr, "ContentBuilder: error: a text lookup names a constant no source declares: %s\n", where.c_str());
    if (missing.empty() && named.unresolved.empty())
        return true;
    return contenttext::Fail(error, missing.empty() ? "a text lookup names a constant no source declares: " + named.unresolved.front()
                                                    : "the localisation table lacks the keys the game looks up: " + missing);
}

