/*
 * Links conditions into a chain and turns the chain into readable text or into nested typed arrays
 * for a request. Append adds a link, and both outputs first go back to the root and then follow
 * the next pointers, so they give the same result from whichever member they are called on.
 * Ownership runs forward only, so a caller must keep the root alive, not just the expression
 * Append returned last.
 */
#include "ServerClient/Data/MatchExpression.h"

#include "ServerClient/Data/DumpFormatter.h"
#include "ServerClient/Data/TypedArray.h"

MatchExpression::MatchExpression(std::string variableName, MatchCondition condition, AnyValue value)
    : m_VariableName(std::move(variableName)), m_Condition(std::move(condition)), m_Value(NormalizeValue(std::move(value)))
{
}

// Expressions that are chained or output must be owned by a shared_ptr, as here: Root calls
// shared_from_this, which throws for an object without such an owner.
std::shared_ptr<MatchExpression> MatchExpression::Create(std::string variableName, MatchCondition condition, AnyValue value)
{
    return std::make_shared<MatchExpression>(std::move(variableName), std::move(condition), std::move(value));
}

std::shared_ptr<MatchExpression> MatchExpression::Append(const ExpressionJoin& join, std::string variableName,
                                                         MatchCondition condition, AnyValue value)
{
    auto next = Create(std::move(variableName), std::move(condition), std::move(value));
    next->m_Join = std::make_shared<ExpressionJoin>(join);
    next->m_Previous = weak_from_this();
    // An expression has one successor, so a second Append on the same expression replaces the
    // first one and drops it from the output.
    m_Next = next;
    return next;
}

std::shared_ptr<const MatchExpression> MatchExpression::Root() const
{
    std::shared_ptr<const MatchExpression> current = shared_from_this();
    // Each lock() holds the predecessor while stepping to it. The walk stops where no predecessor
    // is left alive.
    while (auto previous = current->m_Previous.lock())
        current = previous;
    return current;
}

// A text condition gives (name == "Bob"); with a join in front it gives && (name == "Bob") with a
// blank on each side of the join, so ToText can concatenate nodes directly.
std::string MatchExpression::NodeText() const
{
    std::string text;
    if (m_Join)
    {
        text += DumpFormatter::kSeparator;
        text += m_Join->Id();
        text += DumpFormatter::kSeparator;
    }
    text += "(";
    text += m_VariableName;
    text += DumpFormatter::kSeparator;
    text += m_Condition.Symbol();
    text += DumpFormatter::kSeparator;
    if (std::holds_alternative<std::string>(m_Value))
        text += "\"" + std::get<std::string>(m_Value) + "\"";
    else
        text += ValueToText(m_Value);
    text += ")";
    return text;
}

std::string MatchExpression::ToText() const
{
    std::string text;
    for (std::shared_ptr<const MatchExpression> e = Root(); e; e = e->m_Next)
        text += e->NodeText();
    return text;
}

TypedArrayRef MatchExpression::NodeToTypedArray() const
{
    auto array = TypedArray::NewInstance();
    if (m_Join)
        array->AddText(m_Join->Id());
    else
        array->AddNull();
    array->AddText(m_VariableName);
    array->AddByte(static_cast<uint8_t>(m_Condition.Kind()));
    array->AddText(m_Condition.Symbol());
    // The condition's kind, not the type of the stored value, decides the element type, so a
    // number tested with a text condition is sent as text.
    switch (m_Condition.Kind())
    {
    case 0: array->AddBool(ConvertToBoolean(m_Value)); break;
    case 1: array->AddDouble(ConvertToDouble(m_Value)); break;
    default: array->AddText(ValueToText(m_Value)); break;
    }
    return array;
}

TypedArrayRef MatchExpression::ToTypedArray() const
{
    auto array = TypedArray::NewInstance();
    for (std::shared_ptr<const MatchExpression> e = Root(); e; e = e->m_Next)
        array->AddArray(e->NodeToTypedArray());
    return array;
}
