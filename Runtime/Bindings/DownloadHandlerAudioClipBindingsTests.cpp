// The audio download handler's calls: creation binds the native handler to its script object,
// the data comes back as a copy, and a destroyed handler raises.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/WebRequest/DownloadHandler.h"

using namespace bindingstest;

// Follows one handler through its whole life, so the steps depend on their order: creation, a read
// before any data, a read after four bytes, disposal, and reads that must raise.
TEST(DownloadHandlerAudioClipBindings, CreationDataAndTheDestroyedHandler)
{
    BindingsScope host;
    auto create = Resolve<void(ScriptObject*, ScriptString*, int32_t)>(
        "OrvexEngine.Networking.DownloadHandlerAudioClip::InternalCreateAudioClip(System.String,OrvexEngine.AudioType)");
    auto getData = Resolve<ScriptObject*(ScriptObject*)>("OrvexEngine.Networking.DownloadHandlerAudioClip::InternalGetData()");
    ScriptClass* klass = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine.Networking", "DownloadHandlerAudioClip");
    ASSERT_NE(nullptr, klass);
    // Registration adds the pointer field to DownloadHandler only and gives this class none of its
    // own, so the parent link is what makes it a handle class.
    EXPECT_TRUE(ScriptClassIsSubclassOf(klass, ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine.Networking", "DownloadHandler"), false));
    ScriptRef<ScriptObject> managed = ScriptObjectNew(klass);
    // The address is only stored and read back; no request is started. The 14 likewise just has to
    // come back unchanged.
    create(managed.Get(), ScriptStringNew("http://127.0.0.1/sound.ogg").Get(), 14);
    auto* handler = static_cast<DownloadHandlerAudioClip*>(GetNativePointerField(managed.Get()));
    ASSERT_NE(nullptr, handler);
    EXPECT_STREQ("http://127.0.0.1/sound.ogg", handler->GetUrl().c_str());
    EXPECT_EQ(14, handler->GetAudioType());
    EXPECT_TRUE(handler->HasScriptObject());

    ScriptRef<ScriptObject> empty = Adopt(getData(managed.Get()));
    ASSERT_TRUE(empty); // nothing received: an empty array, not null
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(empty.Get())));
    handler->ReceiveData("OggS", 4);
    ScriptRef<ScriptObject> data = Adopt(getData(managed.Get()));
    ASSERT_EQ(4u, ScriptArrayLength(static_cast<ScriptArray*>(data.Get())));
    // Four bytes went in, so index 3 is the last one: with the length of 4 it shows that no byte
    // was lost and no terminator added.
    EXPECT_EQ('S', static_cast<ScriptArray*>(data.Get())->At<char>(3));

    // What the script's disposal does.
    handler->SetScriptObject(nullptr);
    // Same order as DownloadHandler's InternalDestroy: the back link, then the field, then the
    // reference. The local handler pointer must not be used after the release.
    SetNativePointerField(managed.Get(), nullptr);
    handler->Release();
    // The object is still there but its field is null; the last check passes no object at all.
    // Both must give the same text.
    const Raised destroyed = Catch([&] { getData(managed.Get()); });
    EXPECT_EQ("System.NullReferenceException", destroyed.className);
    EXPECT_EQ("DownloadHandlerAudioClip has already been destroyed", destroyed.message);
    EXPECT_EQ("DownloadHandlerAudioClip has already been destroyed", Catch([&] { getData(nullptr); }).message);
}
