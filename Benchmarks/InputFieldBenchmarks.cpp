// The input field's label update per keystroke: a multi-line field of 2,000 characters (40 lines
// of 50 in a 16-pixel dynamic font, in an 800 x 1000 rect that holds them all), its string
// growing and shrinking by one character at the end in turn, each time `UpdateLabel` (the
// field's generator populated with the whole string, the visible range found around the caret,
// the label's string set), beside one population of the same strings by a plain text generator
// with the label's generation settings. Target: within 1.5x of the plain population.
#include "Benchmarks/Common/CanvasBenchmarkSetup.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cstdio>
#include <memory>
#include <string>

namespace inputfieldbench
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

using canvasbench::Font;

constexpr int kLines = 40;
constexpr int kLineLength = 50; // with its line feed

// No input method composes anything here.
ScriptString* NoComposition() { return ScriptStringNew("").Detach(); }

struct Scene
{
    std::unique_ptr<uitest::UICoreScope> scope;
    std::unique_ptr<Font> font;
    ScriptRef<ui::InputField> field;
    ScriptRef<ui::Text> label;
    // The two strings a keystroke goes between: the text, and the text with one more character.
    ScriptRef<ScriptString> strings[2];
    ScriptRef<api::TextGenerator> plain;
};
Scene* s_Scene = nullptr;

void SetUp()
{
    s_Scene = new Scene();
    Scene& s = *s_Scene;
    s.scope = std::make_unique<uitest::UICoreScope>();
    scriptapitest::FakeNative("OrvexEngine.Input::get_compositionString()", &NoComposition);
    s.font = std::make_unique<Font>();
    s.font->Start();

    ScriptRef<api::GameObject> go = s.scope->MakeRectObject("Field");
    go->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(800.0f, 1000.0f));
    ScriptRef<api::GameObject> labelObject = s.scope->MakeRectObject("Text", go.Get());
    ScriptRef<api::RectTransform> labelRect = labelObject->GetComponent<api::RectTransform>();
    labelRect->set_anchorMin(api::Vector2(0.0f, 0.0f));
    labelRect->set_anchorMax(api::Vector2(1.0f, 1.0f));
    labelRect->set_sizeDelta(api::Vector2(0.0f, 0.0f));
    labelObject->AddComponent<api::CanvasRenderer>();
    s.label = labelObject->AddComponent<ui::Text>();
    s.label->set_font(static_cast<api::Font*>(GetOrCreateScriptingWrapper(s.font->Native())));
    s.field = go->AddComponent<ui::InputField>();
    s.field->set_textComponent(s.label.Get());
    s.field->set_lineType(ui::InputField::LineType::MultiLineNewline);

    std::string text;
    const char* const words[] = { "raise ", "fold ", "check ", "call ", "all-in ", "blinds " };
    for (int line = 0, word = 0; line < kLines; ++line)
    {
        std::string row;
        while (row.size() < size_t(kLineLength - 1))
            row += words[word++ % 6];
        row.resize(size_t(kLineLength - 1));
        text += row + '\n';
    }
    s.field->set_text(ScriptStringNew(text.c_str()).Get());
    s.strings[0] = ScriptStringNew(text.c_str());
    s.strings[1] = ScriptStringNew((text + "x").c_str());
    s.plain = api::TextGenerator::New();
    s.scope->RenderCanvases();
}

void TearDown()
{
    delete s_Scene;
    s_Scene = nullptr;
}

// A keystroke's label update: the string (one character longer or shorter than before, the caret
// at its end) and `UpdateLabel`.
void BM_UpdateLabel_ours(benchmark::State& state)
{
    Scene& s = *s_Scene;
    int which = 0;
    for (auto _ : state)
    {
        which ^= 1;
        s.field->m_Text = s.strings[which];
        s.field->m_CaretPosition = s.field->m_CaretSelectPosition = s.strings[which]->m_Length;
        s.field->ForceLabelUpdate();
    }
    if (s.label->get_text()->m_Length < kLines * kLineLength)
        state.SkipWithError("the label does not show the whole text");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateLabel_ours);

// One population of the same strings by a plain generator, with the settings the label asks for.
void BM_UpdateLabel_peer(benchmark::State& state)
{
    Scene& s = *s_Scene;
    api::TextGenerationSettings settings = s.label->GetGenerationSettings(s.label->get_rectTransform()->get_rect().get_size());
    settings.includeOutOfBounds = true;
    int which = 0;
    for (auto _ : state)
    {
        which ^= 1;
        s.plain->Populate(s.strings[which].Get(), settings);
    }
    if (s.plain->get_characterCount() < kLines * kLineLength)
        state.SkipWithError("the generator laid out less than the text");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UpdateLabel_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_UpdateLabel_ours");
    const double peer = reporter.Time("BM_UpdateLabel_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-16s %8.2f  (a %d-character multi-line field's label update %.1f us a keystroke; one plain population %.1f us; target within 1.5x)\n",
                    "UpdateLabel", ours / peer, kLines * kLineLength, ours / 1000.0, peer / 1000.0);
}
} // namespace inputfieldbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &inputfieldbench::SetUp;
    options.afterRun = &inputfieldbench::TearDown;
    return RunBenchmarkProgram(argc, argv, inputfieldbench::PrintRatios, options);
}
