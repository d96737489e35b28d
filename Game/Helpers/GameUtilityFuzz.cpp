// Fuzz target: random text through the game utility's readers. The first byte picks the reader
// (below 250, by its remainder of 5: amount text, colour text, date text, JSON command, or a
// number pattern applied to a value taken from the text; 250 and up: the linked text's link and
// picture marks); the rest is the text. The readers either answer or raise their script
// error; an amount that reads must read back from its own FormatAmount text, a colour's channels
// stay in 0..1, a pattern never writes an empty text for a value with a "0" placeholder, the
// marks' words are no longer than the text and every link and picture stands inside them. Any
// other escaping failure, or a crash, is a finding.
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextPic.h"

#include "Platform/ScriptRuntime/ScriptNumbers.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "ScriptApi/ScriptApi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gameutilityfuzz
{
bool Silence(const LogEntry&, void*) { return true; }

bool Start()
{
    AddLogListener(&Silence, nullptr);
    RegisterScriptApiClasses();
    RegisterEngineBindings();
    InstallScriptingObjectInterface();
    StartScriptRuntime("Managed", "Managed", 0, nullptr);
    return true;
}

template<class F>
void Guarded(F&& f)
{
    try
    {
        f();
    }
    catch (const ScriptExceptionError&)
    {
        // The readers' own errors (format, overflow, argument, the JSON reader's): the caller
        // decides.
    }
}

void Amount(const std::string& text)
{
    Guarded([&] {
        const double value = Game::GameUtility::ParseNumber(text);
        if (std::isfinite(value) && std::fabs(value) < 1e12)
        {
            // Two decimals: what the amount text shows reads back within its rounding.
            const double back = Game::GameUtility::ParseNumber(Game::GameUtility::FormatAmount(value));
            if (std::fabs(back - value) > 0.005 + std::fabs(value) * 1e-14)
                abort();
        }
    });
}

void Colour(const std::string& text)
{
    Guarded([&] {
        const OrvexEngine::Color c = Game::GameUtility::HexToColor(text);
        if (!(c.r >= 0 && c.r <= 1 && c.g >= 0 && c.g <= 1 && c.b >= 0 && c.b <= 1 && c.a == 1))
            abort();
        Game::GameUtility::HexToInt(text);
    });
}

void Pattern(const std::string& text)
{
    // The first eight bytes are the value, the rest the pattern.
    if (text.size() < sizeof(double))
        return;
    double value;
    std::memcpy(&value, text.data(), sizeof value);
    const std::string pattern = text.substr(sizeof value);
    if (pattern.size() > 64)
        return;
    Guarded([&] {
        const std::string shown = ScriptFormatDouble(value, pattern.c_str());
        if (std::isfinite(value) && pattern == "0" && shown.empty())
            abort();
        double read = 0.0;
        ScriptTryParseDouble(shown, kScriptStyleFloat | kScriptStyleThousands | kScriptStyleParentheses, read);
    });
}

void Marks(const std::string& text)
{
    const Game::TextPic::Parsed parsed = Game::TextPic::Parse(text);
    if (parsed.shown.size() > text.size() || parsed.linkWords.size() != parsed.targets.size())
        abort();
    for (const Game::TextPic::SpriteMark& mark : parsed.sprites)
        if (mark.at > parsed.shown.size() || mark.name.empty() || mark.size < 0)
            abort();
    for (const Game::TextPic::Parsed::LinkWords& link : parsed.linkWords)
        if (link.first > link.last || link.last > parsed.shown.size() || link.firstSprite > link.endSprite || link.endSprite > parsed.sprites.size())
            abort();
}
} // namespace gameutilityfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = gameutilityfuzz::Start();
    (void)started;
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] < 250 ? data[0] % 5 : 5)
    {
    case 0: gameutilityfuzz::Amount(text); break;
    case 1: gameutilityfuzz::Colour(text); break;
    case 2: Game::GameUtility::ParseDate(text, "yyyy-MM-dd HH:mm:ss"); Game::GameUtility::ParseDate("2024-01-02", text); break;
    case 3: gameutilityfuzz::Guarded([&] { Game::GameUtility::ReadJsonCommand(text); }); break;
    case 4: gameutilityfuzz::Pattern(text); break;
    default: gameutilityfuzz::Marks(text); break;
    }
    return 0;
}
