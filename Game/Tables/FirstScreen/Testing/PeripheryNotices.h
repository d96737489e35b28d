// The chat line's and the sticker panel's tests: a hub on a context object with a receiver that
// keeps every notification it gets, with its sender and its text arguments.
#pragma once

#include "Content/Scripts/ContentScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/GameObject.h"

#include <string>
#include <vector>

namespace peripherytest
{
struct TextNotice
{
    std::string name;
    ScriptObject* sender = nullptr;
    std::vector<std::string> texts; // the string arguments ("<other>" for any other value)
};
inline std::vector<TextNotice>& TextNotices()
{
    static std::vector<TextNotice> notices;
    return notices;
}

struct TextNoticeRecorder : Game::MessageReceiver
{
    void ReceiveMessage(ScriptString* name, ScriptObject* sender, ScriptArray* args)
    {
        TextNotice notice{ ScriptStringToUtf8(name), sender, {} };
        for (size_t i = 0; args != nullptr && i < ScriptArrayLength(args); ++i)
        {
            ScriptObject* value = args->At<ScriptObject*>(uint32_t(i));
            const bool text = value != nullptr && value->m_Class == ScriptGetCorlibClasses().string;
            notice.texts.push_back(text ? ScriptStringToUtf8(static_cast<ScriptString*>(value)) : std::string("<other>"));
        }
        TextNotices().push_back(notice);
    }
};

inline ScriptClass* TextNoticeRecorderClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "PeripheryNoticeRecorder"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TextNoticeRecorder>(image, "", "PeripheryNoticeRecorder", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<TextNoticeRecorder, &TextNoticeRecorder::ReceiveMessage>(klass);
    return klass;
}

// A hub and the recorder on the object; the notices are cleared.
inline void MakeContext(OrvexEngine::GameObject* context)
{
    TextNotices().clear();
    TextNoticeRecorderClass();
    context->AddComponent<Game::MessageHub>();
    context->AddComponent<TextNoticeRecorder>();
}
} // namespace peripherytest
