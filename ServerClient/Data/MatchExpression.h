// Match expressions: chains of conditions on variables that the room and user search requests
// send. Each expression tests one variable with a condition against a value; the expressions
// after the first are joined to their predecessor by an ExpressionJoin. Built and read on one
// thread.
#pragma once

#include "ServerClient/Data/TypedValue.h"

#include <memory>
#include <string>

// The operator of one condition and the kind of its comparison: 0 booleans, 1 numbers, any
// other value texts.
class MatchCondition
{
public:
    MatchCondition(std::string symbol, int32_t kind) : m_Symbol(std::move(symbol)), m_Kind(kind) {}
    const std::string& Symbol() const { return m_Symbol; }
    int32_t Kind() const { return m_Kind; }

private:
    std::string m_Symbol;
    int32_t m_Kind;
};

// The conditions the server understands.
namespace MatchConditions
{
inline const MatchCondition BoolEquals{ "==", 0 };
inline const MatchCondition BoolNotEquals{ "!=", 0 };
inline const MatchCondition NumberEquals{ "==", 1 };
inline const MatchCondition NumberNotEquals{ "!=", 1 };
inline const MatchCondition NumberGreater{ ">", 1 };
inline const MatchCondition NumberGreaterOrEqual{ ">=", 1 };
inline const MatchCondition NumberLess{ "<", 1 };
inline const MatchCondition NumberLessOrEqual{ "<=", 1 };
inline const MatchCondition TextEquals{ "==", 2 };
inline const MatchCondition TextNotEquals{ "!=", 2 };
inline const MatchCondition TextContains{ "contains", 2 };
inline const MatchCondition TextStartsWith{ "startsWith", 2 };
inline const MatchCondition TextEndsWith{ "endsWith", 2 };
}

class ExpressionJoin
{
public:
    explicit ExpressionJoin(std::string id) : m_Id(std::move(id)) {}
    const std::string& Id() const { return m_Id; }

    // Both conditions must hold.
    static const ExpressionJoin First;
    // Either condition may hold.
    static const ExpressionJoin Second;

private:
    std::string m_Id;
};

inline const ExpressionJoin ExpressionJoin::First{ "&&" };
inline const ExpressionJoin ExpressionJoin::Second{ "||" };

class MatchExpression : public std::enable_shared_from_this<MatchExpression>
{
public:
    MatchExpression(std::string variableName, MatchCondition condition, AnyValue value);
    static std::shared_ptr<MatchExpression> Create(std::string variableName, MatchCondition condition, AnyValue value);

    // Appends a new expression after this one, joined by the join, and returns it.
    std::shared_ptr<MatchExpression> Append(const ExpressionJoin& join, std::string variableName,
                                            MatchCondition condition, AnyValue value);

    const std::string& VariableName() const { return m_VariableName; }
    const MatchCondition& Condition() const { return m_Condition; }
    const AnyValue& Value() const { return m_Value; }
    const std::shared_ptr<ExpressionJoin>& Join() const { return m_Join; }

    bool HasNext() const { return m_Next != nullptr; }
    std::shared_ptr<MatchExpression> Next() const { return m_Next; }
    std::shared_ptr<MatchExpression> Previous() const { return m_Previous.lock(); }
    // The first expression of the chain.
    std::shared_ptr<const MatchExpression> Root() const;

    std::string NodeText() const;
    // The texts of every expression from the root on.
    std::string ToText() const;
    // Five elements: the join's id (or a Null element), the variable name, the condition kind
    // as a byte, its symbol, and the value converted by the condition kind.
    TypedArrayRef NodeToTypedArray() const;
    // The one-expression arrays of the whole chain, from the root, whichever member is asked.
    TypedArrayRef ToTypedArray() const;

private:
    std::string m_VariableName;
    MatchCondition m_Condition;
    AnyValue m_Value;
    std::shared_ptr<ExpressionJoin> m_Join;
    std::weak_ptr<MatchExpression> m_Previous; // weak: the chain is owned from its root
    std::shared_ptr<MatchExpression> m_Next;
};

using MatchExpressionRef = std::shared_ptr<MatchExpression>;
