/*
 * Passes copy and paste on to a single back end, made at the first call and kept in a function's
 * static, so both directions reach the same clipboard.
 */
#include "Game/Components/ClipboardService.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/UIFramework/Components/Clipboard.h"
#include "ScriptApi/Core/Logging.h"

#include <memory>

namespace Game
{
namespace
{
class PasteboardBackend final : public ClipboardBackend
{
public:
    void SetText(const std::string& text) override { ClipboardBridge::SetText(text); }
    std::optional<std::string> GetText() override { return ClipboardBridge::GetText(); }
};
} // namespace

ClipboardBackend& ClipboardService::GetBackend()
{
    static std::unique_ptr<ClipboardBackend> backend;
    // Made here on demand; later calls return the same object, so a reference stays valid until
    // the program ends.
    if (!backend)
        backend = std::make_unique<PasteboardBackend>();
    return *backend;
}

void ClipboardService::Copy(const std::string& text)
{
    OrvexEngine::Debug::Log(ScriptStringNew(GameLiterals::Components::kClipboardCopyLine).Get());
    GetBackend().SetText(text);
}

std::optional<std::string> ClipboardService::Paste() { return GetBackend().GetText(); }
} // namespace Game
