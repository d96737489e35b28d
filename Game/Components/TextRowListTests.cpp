#include "Game/Components/TextRowList.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <gtest/gtest.h>

namespace textrowlisttests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

struct ListFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> listObject = scope.MakeRectObject("Schedule");
    ScriptRef<api::GameObject> content = scope.MakeRectObject("Content", listObject.Get());
    ScriptRef<TextRowList> list = Add<TextRowList>(listObject.Get(), "TextRowList");

    // An inactive row template of so many texts, outside the content.
    ScriptRef<api::GameObject> Template(int texts)
    {
        ScriptRef<api::GameObject> row = scope.MakeRectObject("Row", listObject.Get());
        for (int i = 0; i < texts; ++i)
            scope.MakeRectObject("Field", row.Get())->AddComponent<ui::Text>();
        row->SetActive(false);
        return row;
    }

    // The texts each live row shows, in row order.
    std::vector<std::vector<std::string>> Shown()
    {
        std::vector<std::vector<std::string>> shown;
        for (const ScriptRef<api::GameObject>& row : list->rowObjects)
        {
            if (!IsAlive(row.Get()) || !row->get_activeSelf())
                continue;
            std::vector<std::string> texts;
            ScriptRef<ScriptArray> labels = row->GetComponentsInChildren<ui::Text>(true);
            for (size_t i = 0; i < ScriptArrayLength(labels.Get()); ++i)
                texts.push_back(scriptapitest::Utf8(static_cast<ui::Text*>(labels->At<ScriptObject*>(i))->get_text()));
            shown.push_back(texts);
        }
        return shown;
    }
};

TEST(TextRowList, ShowsEachRowUnderItsContentAndReplacesTheRowsShownBefore)
{
    ListFixture f;
    f.list->rowTemplate = f.Template(4);
    f.list->content = f.content->get_transform();
    f.list->SetRows({ { "12-01", "Freeroll", "100", "open" }, { "12-02", "", "", "" } });
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(f.Shown(), (Rows{ { "12-01", "Freeroll", "100", "open" }, { "12-02", "", "", "" } }));
    EXPECT_EQ(f.content->get_transform()->get_childCount(), 2);
    EXPECT_FALSE(f.list->rowTemplate->get_activeSelf()) << "the template stays as it was";

    std::vector<ScriptRef<api::GameObject>> before = f.list->rowObjects;
    f.list->SetRows({ { "12-03", "Final", "5000", "closed" } });
    EXPECT_EQ(f.Shown(), (Rows{ { "12-03", "Final", "5000", "closed" } }));
    for (const ScriptRef<api::GameObject>& old : before)
        EXPECT_FALSE(old->get_activeSelf()) << "a replaced row is out of sight at once";
    f.scope.Frame(0.02);
    EXPECT_EQ(f.content->get_transform()->get_childCount(), 1) << "and gone after the frame";

    f.list->SetRows({});
    EXPECT_TRUE(f.Shown().empty());
}

TEST(TextRowList, ATemplateOfFewerTextsShowsTheLeadingFieldsAndNoTemplateShowsNothing)
{
    ListFixture f;
    f.list->rowTemplate = f.Template(3);
    f.list->SetRows({ { "a", "b", "c", "d" } });
    EXPECT_EQ(f.Shown(), (std::vector<std::vector<std::string>>{ { "a", "b", "c" } }));
    EXPECT_EQ(f.list->rowObjects[0]->get_transform()->get_parent().Get(), f.listObject->get_transform().Get()) << "no content: the list's own";

    f.list->rowTemplate = ScriptRef<api::GameObject>();
    const std::vector<TextRow> rows = { { "x", "y", "z", "w" } };
    f.list->SetRows(rows);
    EXPECT_TRUE(f.Shown().empty());
    EXPECT_EQ(f.list->GetRows(), rows) << "the rows are kept for a later look";
}
} // namespace textrowlisttests
