/*
 * Feeds raw key, joystick and pointer state into an input manager and pins the axis values, key
 * names and stored form that come out. A simulated frame sets state first, then calls UpdateAxes
 * with the elapsed seconds to move the axis values, and lastly EndFrame, which drops the press
 * flags and pointer movement but keeps held keys. That order matters, because a press that is not
 * yet ended still counts as held. The later tests pass axes through a recording transfer, the
 * version upgrade and the real readers, to show that key codes survive being stored as names.
 */
#include "Runtime/PlayerLoop/InputManager.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace inputtests
{
// An unknown name gives 0 instead of failing, so a mistyped name in a test goes unnoticed here and
// shows up only as an axis that does not move or as two zeros that compare equal.
int32_t Key(const char* name) { return InputManager::GetKeyCode(name); }
} // namespace inputtests

using namespace inputtests;

TEST(InputManager, KeyNamesAndCodes)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    // The rows sit mostly at the edges of the named ranges, where an off-by-one would show: 122 is
    // "z" and 123 has no name, 296 is "f15" and 297 has none, 569 is the last joystick button and
    // 570 is past the end. A code without a name, negative ones included, gives an empty string
    // and not null, which EXPECT_STREQ tells apart.
    const Case kCases[] = {
        { 8, "backspace" }, { 13, "return" }, { 32, "space" }, { 33, "!" }, { 36, "$" }, { 37, "" }, { 48, "0" },
        { 64, "@" }, { 65, "" }, { 90, "" }, { 91, "[" }, { 92, "\\" }, { 97, "a" }, { 122, "z" }, { 123, "" },
        { 127, "delete" }, { 160, "world 0" }, { 255, "world 95" }, { 256, "[0]" }, { 270, "[+]" }, { 271, "enter" },
        { 275, "right" }, { 276, "left" }, { 282, "f1" }, { 296, "f15" }, { 297, "" }, { 300, "numlock" },
        { 306, "left ctrl" }, { 322, "undo" }, { 323, "mouse 0" }, { 329, "mouse 6" }, { 330, "joystick button 0" },
        { 349, "joystick button 19" }, { 350, "joystick 1 button 0" }, { 569, "joystick 11 button 19" }, { 570, "" },
        { -1, "" },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(c.name, InputManager::GetKeyName(c.code));
        // Unnamed codes cannot make the round trip: the empty name maps to 0, not back to a code
        // such as 37.
        if (c.name[0] != 0)
        {
            EXPECT_EQ(c.code, Key(c.name));
        }
    }
    EXPECT_EQ(0, Key(""));
    EXPECT_EQ(0, Key("no such key"));
    EXPECT_EQ(0, Key("A")); // upper-case letters have no code of their own
}

TEST(InputManager, JoystickButtonCodes)
{
    struct Case
    {
        int32_t joystick;
        int32_t button;
        int32_t code;
    };
    // The code is 330 + 20 * joystick + button, so joystick 2 button 3 is 330 + 40 + 3 = 373. The
    // last two rows step past the ranges: without a check, button 20 of joystick 0 would give 350,
    // which belongs to joystick 1 button 0, so 0 is expected instead.
    const Case kCases[] = { { 0, 0, 330 }, { 0, 19, 349 }, { 1, 0, 350 }, { 2, 3, 373 }, { 11, 19, 569 }, { 12, 0, 0 }, { 0, 20, 0 } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.joystick << " " << c.button);
        EXPECT_EQ(c.code, InputManager::GetJoystickButtonCode(c.joystick, c.button));
    }
}

TEST(InputManager, KeyAxisRampsWithSensitivityAndReturnsByGravity)
{
    // Frame splits of 1/3 s: "right" held from rest reaches 1 exactly at the end.
    const int kSplits[] = { 1, 2, 4 };
    for (int frames : kSplits)
    {
        SCOPED_TRACE(frames);
        InputManager input(kMemDefault);
        const float dt = (1.0f / 3.0f) / static_cast<float>(frames);
        input.SetKeyState(Key("right"), true);
        for (int frame = 0; frame < frames; ++frame)
        {
            // Checked before each update, so the last pass proves that the axis is still short of
            // 1 one step before the end. With 4 frames the steps are 0.25 each and the value seen
            // there is 0.75.
            EXPECT_LT(input.GetAxis("Horizontal"), 1.0f);
            input.UpdateAxes(dt);
            // Ends the press along with the frame. If the press flag stayed set, the key would
            // still count as held after its release below and the axis would not fall.
            input.EndFrame();
        }
        EXPECT_EQ(1.0f, input.GetAxis("Horizontal"));
        EXPECT_EQ(1.0f, input.GetAxisRaw("Horizontal"));
        input.UpdateAxes(dt);
        EXPECT_EQ(1.0f, input.GetAxis("Horizontal")); // clamped

        // Released: gravity 3 brings it back to 0 within 1/3 s, never past it.
        input.SetKeyState(Key("right"), false);
        for (int frame = 0; frame < frames; ++frame)
            input.UpdateAxes(dt);
        EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
        EXPECT_EQ(0.0f, input.GetAxisRaw("Horizontal"));
        input.UpdateAxes(dt);
        EXPECT_EQ(0.0f, input.GetAxis("Horizontal"));
    }
}

TEST(InputManager, OppositeKeySnapsToZeroFirst)
{
    InputManager input(kMemDefault);
    // One whole frame of 0.1 s; at a sensitivity of 3 a held key moves the axis by 0.3.
    auto frame = [&input] {
        input.UpdateAxes(0.1f);
        input.EndFrame();
    };
    input.SetKeyState(Key("d"), true); // the alternative positive key
    frame();
    EXPECT_NEAR(0.3f, input.GetAxis("Horizontal"), 1e-6);
    input.SetKeyState(Key("d"), false);
    input.SetKeyState(Key("left"), true);
    // Update and EndFrame are called apart here so that the value can be read between them. The
    // snap uses up this whole update: the axis goes from 0.3 to 0 while the raw value is already
    // -1, and the move to -0.3 comes with the next frame.
    input.UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input.GetAxis("Horizontal")); // snap
    EXPECT_EQ(-1.0f, input.GetAxisRaw("Horizontal"));
    input.EndFrame();
    frame();
    EXPECT_NEAR(-0.3f, input.GetAxis("Horizontal"), 1e-6);
    input.SetKeyState(Key("right"), true); // both held: unchanged
    frame();
    EXPECT_NEAR(-0.3f, input.GetAxis("Horizontal"), 1e-6);
}

TEST(InputManager, KeyPressedAndReleasedInOneFrameStillCounts)
{
    InputManager input(kMemDefault);
    input.SetKeyState(Key("space"), true);
    input.SetKeyState(Key("space"), false);
    // The press and release flags can be read as soon as the state is set, before any UpdateAxes.
    // Both stay set together until EndFrame, so a tap shorter than a frame is not lost.
    EXPECT_TRUE(input.AnyKeyDown());
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetKeyUp(Key("space")));
    input.UpdateAxes(0.016f);
    EXPECT_EQ(1.0f, input.GetAxisRaw("Jump"));
    EXPECT_GT(input.GetAxis("Jump"), 0.0f);
    input.EndFrame();
    EXPECT_FALSE(input.AnyKeyDown());
    EXPECT_FALSE(input.GetButtonDown("Jump"));
    // Held keys survive the end of the frame.
    input.SetKeyState(Key("left ctrl"), true);
    input.EndFrame();
    EXPECT_TRUE(input.GetKey(Key("left ctrl")));
    // Still holding a key is not a new press: the button's down state belongs to the frame in
    // which the key went down.
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
}

TEST(InputManager, JoystickAxisDeadZoneScalingAndAnyJoystickRow)
{
    struct Case
    {
        float raw;
        float expected;
    };
    // Past the dead zone the rest of the range is stretched back to 0..1. The numbers fit a dead
    // zone of 0.19: (0.595 - 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5, with the sign kept. A raw
    // 0.1 falls inside the zone and gives 0, and raw values beyond 1 are clamped.
    const Case kCases[] = { { 0.1f, 0.0f }, { 0.595f, 0.5f }, { -0.595f, -0.5f }, { 1.0f, 1.0f }, { 3.0f, 1.0f }, { -2.0f, -1.0f } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.raw);
        InputManager input(kMemDefault);
        input.SetJoystickAxis(3, 0, c.raw); // joystick 3 feeds the any-joystick row
        input.UpdateAxes(0.016f);
        EXPECT_NEAR(c.expected, input.GetAxis("Horizontal"), 1e-6);
        // The vertical joystick axis is inverted.
        input.SetJoystickAxis(3, 1, c.raw);
        input.UpdateAxes(0.016f);
        EXPECT_NEAR(-c.expected, input.GetAxis("Vertical"), 1e-6);
        EXPECT_NEAR(-c.expected, input.GetAxisRaw("Vertical"), 1e-6); // a joystick axis answers its value
    }
}

TEST(InputManager, LargerMagnitudeWinsAmongAxesOfOneName)
{
    InputManager input(kMemDefault);
    // Both sources answer to "Horizontal", and the one further from 0 wins whatever its sign; they
    // are not added. The joystick holds at -0.5 while the key ramps, so it wins against 0.3 and
    // loses to 0.6.
    input.SetJoystickAxis(1, 0, -0.595f); // joystick -0.5
    input.SetKeyState(Key("right"), true);
    input.UpdateAxes(0.1f); // keys 0.3
    EXPECT_NEAR(-0.5f, input.GetAxis("Horizontal"), 1e-6);
    input.UpdateAxes(0.1f); // keys 0.6
    EXPECT_NEAR(0.6f, input.GetAxis("Horizontal"), 1e-6);
    EXPECT_EQ(0.0f, input.GetAxis("No Such Axis"));
}

TEST(InputManager, OutOfRangeJoystickRowsAndAxesAreIgnored)
{
    InputManager input(kMemDefault);
    // Each pair has one bad index beside a good one, so a missing check on either index shows up
    // alone. Reading the same pair back must give 0 as well.
    const int32_t kBad[][2] = { { -1, 0 }, { 12, 0 }, { 0, 28 }, { 1, -1 } };
    for (const auto& bad : kBad)
    {
        input.SetJoystickAxis(bad[0], bad[1], 1.0f);
        EXPECT_EQ(0.0f, input.GetJoystickAxis(bad[0], bad[1]));
    }
}

TEST(InputManager, MouseAxesScaleThePointerMovement)
{
    InputManager input(kMemDefault);
    // The expected values are the movement times 0.1, with no dependence on the frame time: 10
    // gives 1.0, -4 gives -0.4 and a scroll of 2 gives 0.2.
    input.SetPointerDelta(10.0f, -4.0f, 2.0f);
    input.UpdateAxes(0.016f);
    EXPECT_NEAR(1.0f, input.GetAxis("Mouse X"), 1e-6);
    EXPECT_NEAR(-0.4f, input.GetAxis("Mouse Y"), 1e-6);
    EXPECT_NEAR(0.2f, input.GetAxis("Mouse ScrollWheel"), 1e-6);
    // Pointer movement belongs to one frame. Without this call the next update would see the same
    // 10 units again.
    input.EndFrame();
    input.UpdateAxes(0.016f);
    EXPECT_EQ(0.0f, input.GetAxis("Mouse X"));
}

TEST(InputManager, DefaultsAndInterfaceAxes)
{
    InputManager input(kMemDefault);
    // A new manager holds 15 axes; ResetToDefaults yields these plus three interface axes at
    // indices 15 to 17. "Submit" appears twice because several axes may share one name.
    ASSERT_EQ(15u, input.GetAxes().size());
    input.ResetToDefaults();
    ASSERT_EQ(18u, input.GetAxes().size());
    const char* const kTail[] = { "Submit", "Submit", "Cancel" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::string(kTail[i]), input.GetAxes()[15 + i].name.c_str());
    // A reference into the axis array, good only while nothing resizes or resets that array.
    const InputAxis& fire1 = input.GetAxes()[2];
    EXPECT_EQ(Key("left ctrl"), fire1.positiveKey);
    EXPECT_EQ(Key("mouse 0"), fire1.altPositiveKey);
    EXPECT_EQ(1000.0f, fire1.gravity);
    EXPECT_EQ(Key("joystick button 1"), input.GetAxes()[17].altPositiveKey);
    // FNV-1a of the name.
    EXPECT_EQ(0x811C9DC5u, InputAxis("").nameHash);
    // One round from the start value: 0x811C9DC5 xor 0x61, times the FNV prime 0x01000193, kept to
    // 32 bits.
    EXPECT_EQ(0xE40C292Cu, InputAxis("a").nameHash);
}

TEST(InputManager, ResetClearsAxesKeysJoysticksAndPointer)
{
    InputManager input(kMemDefault);
    input.SetKeyState(Key("up"), true);
    input.SetJoystickAxis(2, 5, 0.7f);
    input.SetPointerDelta(3.0f, 3.0f);
    input.UpdateAxes(0.1f);
    input.ResetInputAxes();
    EXPECT_EQ(0.0f, input.GetAxis("Vertical"));
    EXPECT_FALSE(input.GetKey(Key("up")));
    EXPECT_FALSE(input.AnyKeyDown());
    EXPECT_EQ(0.0f, input.GetJoystickAxis(2, 5));
    EXPECT_EQ(0.0f, input.GetPointerQuantity(0));
    // A further update shows that no held key is left behind to push the axis away from 0 again.
    input.UpdateAxes(0.1f);
    EXPECT_EQ(0.0f, input.GetAxis("Vertical"));
}

namespace inputtests
{
// Records the fields a transfer hands over and can overwrite the text ones, as a reader would.
struct AxisFieldRecorder
{
    std::vector<std::string> names;
    std::vector<std::string> texts;
    // Field name to replacement text; a field without an entry keeps its value, as when writing.
    std::map<std::string, std::string> replaceText;
    int aligns = 0;

    // Chosen over the template for string fields, since a non-template overload wins on an equal
    // match. The outgoing text is recorded before it is replaced, so texts holds what the axis
    // handed over, not what it got back.
    void Transfer(core::string& value, const char* name)
    {
        names.push_back(name);
        texts.push_back(value.c_str());
        auto found = replaceText.find(name);
        if (found != replaceText.end())
            value = found->second.c_str();
    }
    // Numbers and flags leave only their name behind and are not changed, so texts is shorter than
    // names: 7 entries against 15.
    template<class T>
    void Transfer(T&, const char* name)
    {
        names.push_back(name);
    }
    void Align() { ++aligns; }
};
} // namespace inputtests

TEST(InputManager, AxisTransfersButtonsAsKeyNamesInStoredOrder)
{
    InputManager input(kMemDefault);
    InputAxis horizontal = input.GetAxes()[0];
    AxisFieldRecorder writer;
    horizontal.Transfer(writer);
    EXPECT_EQ((std::vector<std::string>{ "m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton", "positiveButton",
                                         "altNegativeButton", "altPositiveButton", "gravity", "dead", "sensitivity", "snap",
                                         "invert", "type", "axis", "joyNum" }),
              writer.names);
    EXPECT_EQ((std::vector<std::string>{ "Horizontal", "", "", "left", "right", "a", "d" }), writer.texts);
    EXPECT_EQ(1, writer.aligns);
    EXPECT_EQ(Key("right"), horizontal.positiveKey); // writing keeps the codes

    AxisFieldRecorder reader;
    reader.replaceText = { { "m_Name", "Steer" }, { "positiveButton", "joystick 2 button 3" }, { "negativeButton", "no such key" } };
    // The key codes and the name hash follow the texts as they stand after the transfer: 373 from
    // the joystick name, 0 from an unknown name, and a new hash for "Steer".
    horizontal.Transfer(reader);
    EXPECT_EQ(373, horizontal.positiveKey);
    EXPECT_EQ(0, horizontal.negativeKey);
    EXPECT_EQ(InputAxis("Steer").nameHash, horizontal.nameHash);
}

TEST(InputManager, OlderDataGetsTheInterfaceAxes)
{
    InputManager input(kMemDefault);
    input.GetAxes().resize(2);
    // Version 2 data is taken as it is; version 1 data gets the three interface axes appended, so
    // 2 axes become 5 and the last, at index 4, is "Cancel".
    input.DidReadVersion(2);
    EXPECT_EQ(2u, input.GetAxes().size());
    input.DidReadVersion(1);
    ASSERT_EQ(5u, input.GetAxes().size());
    EXPECT_STREQ("Cancel", input.GetAxes()[4].name.c_str());
}

// The project's axes as the global managers' file keeps them: written by the engine's writer,
// read back by the streamed reader and by the name-checked reader (which a file of an older
// version takes), and then driven by a key.
TEST(InputManager, StoredAxesComeBackThroughTheReaders)
{
    EnsureObjectModel();
    InputManager* source = Object::Produce<InputManager>();
    InputAxis steer("Steer");
    steer.positiveKey = Key("e");
    steer.negativeKey = Key("joystick 2 button 3");
    steer.sensitivity = 2.0f;
    // Replaces the default axes, so exactly one axis is stored and the counts below show what
    // reading adds.
    source->GetAxes().assign(1, steer);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, bytes, 0));

    enum Reader { kStreamed, kNameChecked, kNameCheckedVersion1 };
    struct Case
    {
        Reader reader;
        size_t axes; // version 1 data gains "Submit", "Submit" and "Cancel"
    };
    const Case kCases[] = { { kStreamed, 1 }, { kNameChecked, 1 }, { kNameCheckedVersion1, 4 } };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(static_cast<int>(c.reader));
        InputManager* loaded = Object::Produce<InputManager>(); // starts with the default axes
        if (c.reader == kStreamed)
            ReadObjectFromVector(*loaded, bytes, 0);
        else
        {
            TypeTree stored;
            GenerateTypeTree(*source, stored, 0);
            // Only the version in the tree's root node changes; the bytes are the same in the
            // three cases. That alone makes the name-checked reader treat them as version 1 data,
            // giving 1 + 3 = 4 axes.
            if (c.reader == kNameCheckedVersion1)
                stored.Nodes()[0].m_Version = 1;
            MemoryCacheReader reader(bytes);
            ReadObjectSafe(*loaded, stored, reader, 0, bytes.size(), 0);
        }
        // The default axes must be gone: reading replaces the list and does not append to it.
        ASSERT_EQ(c.axes, loaded->GetAxes().size());
        EXPECT_STREQ("Steer", loaded->GetAxes()[0].name.c_str());
        EXPECT_EQ(Key("joystick 2 button 3"), loaded->GetAxes()[0].negativeKey);
        EXPECT_STREQ(c.axes == 4 ? "Cancel" : "Steer", loaded->GetAxes()[c.axes - 1].name.c_str());
        loaded->SetKeyState(Key("e"), true);
        // Sensitivity 2 times 0.25 s gives 0.5, which shows that both the sensitivity and the
        // positive key were restored.
        loaded->UpdateAxes(0.25f);
        EXPECT_FLOAT_EQ(0.5f, loaded->GetAxis("Steer"));
        Object::DestroyAndFree(loaded);
    }
    Object::DestroyAndFree(source);
}
