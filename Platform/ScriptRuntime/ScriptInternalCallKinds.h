// The kinds of a native function's result and parameters as the machine passes them, in a short
// text: "i(pS0c)" is a 32-bit integer result of a pointer and a 12-byte value. A script-side call
// site reaches its native through a function pointer of its own type, and the registry hands the
// native out untyped; comparing the two texts catches a call site that passes a different count or
// kind of arguments than its native takes, which would otherwise read garbage silently.
//   v void   b bool   c h i l integers (and enums) of 1, 2, 4, 8 bytes   f float   d double
//   p pointer or reference   S<two hex digits> a trivially copied value of that size
//   R a value of a class that is not trivially copied (passed by hidden address)
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

namespace scriptcallkinds_detail
{
template<class T>
constexpr size_t TokenLength()
{
    if constexpr (std::is_class_v<T> || std::is_union_v<T>)
        return std::is_trivially_copyable_v<T> ? 3 : 1;
    else
        return 1;
}

template<class T>
constexpr void WriteToken(char* out)
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        out[0] = 'v';
    else if constexpr (std::is_same_v<U, bool>)
        out[0] = 'b';
    else if constexpr (std::is_pointer_v<U> || std::is_reference_v<U> || std::is_null_pointer_v<U> || std::is_member_pointer_v<U>)
        out[0] = 'p';
    else if constexpr (std::is_same_v<U, float>)
        out[0] = 'f';
    else if constexpr (std::is_same_v<U, double>)
        out[0] = 'd';
    else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>)
        out[0] = sizeof(U) == 1 ? 'c' : sizeof(U) == 2 ? 'h' : sizeof(U) == 4 ? 'i' : 'l';
    else if constexpr (std::is_trivially_copyable_v<U>)
    {
        constexpr size_t size = sizeof(U) > 0xff ? 0xff : sizeof(U);
        const char* const hex = "0123456789abcdef";
        out[0] = 'S';
        out[1] = hex[size >> 4];
        out[2] = hex[size & 0xf];
    }
    else
        out[0] = 'R';
}

template<class F>
struct Kinds;

template<class R, class... A>
struct Kinds<R(A...)>
{
    static constexpr size_t kLength = TokenLength<R>() + 2 + (TokenLength<A>() + ... + 0);

    static constexpr std::array<char, kLength + 1> Make()
    {
        std::array<char, kLength + 1> text{};
        size_t at = 0;
        WriteToken<R>(&text[at]);
        at += TokenLength<R>();
        text[at++] = '(';
        ((WriteToken<A>(&text[at]), at += TokenLength<A>()), ...);
        text[at++] = ')';
        text[at] = '\0';
        return text;
    }

    static constexpr std::array<char, kLength + 1> kText = Make();
};
} // namespace scriptcallkinds_detail

// The kinds text of a function type R(A...).
template<class F>
constexpr const char* ScriptInternalCallKinds()
{
    return scriptcallkinds_detail::Kinds<F>::kText.data();
}

// The kinds text of a function, from its address.
template<class R, class... A>
constexpr const char* ScriptInternalCallKindsOf(R (*)(A...))
{
    return ScriptInternalCallKinds<R(A...)>();
}
