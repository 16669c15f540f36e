#pragma once
// Stand-in for Qt for Android's JNI type helpers (see README.md in this folder). Not an
// implementation.
#include "jni.h"

#include <type_traits>

namespace QtJniTypes {

// A thin wrapper of a jobject, as Qt's typed JNI classes are.
struct Object {
    jobject _object;
    constexpr operator jobject() const { return _object; }
};

struct Context : Object {
    constexpr Context(jobject o) noexcept
        : Object{o} {}
};

// What JNI's variadic calls can carry: its primitive types and object references. Anything
// else (a QString, a QJniObject by value) is a fault the Android compiler would also reject.
template <typename T>
constexpr bool isJniArgument() {
    using U = std::remove_cv_t<std::remove_reference_t<T>>;
    if constexpr (std::is_pointer_v<U>)
        return std::is_base_of_v<_jobject, std::remove_pointer_t<U>>;
    else
        return std::is_same_v<U, jint> || std::is_same_v<U, jlong> || std::is_same_v<U, jshort> ||
               std::is_same_v<U, jbyte> || std::is_same_v<U, jchar> ||
               std::is_same_v<U, jboolean> || std::is_same_v<U, jfloat> ||
               std::is_same_v<U, jdouble> || std::is_same_v<U, std::nullptr_t>;
}

template <typename... Args>
constexpr bool areJniArguments() {
    return (isJniArgument<Args>() && ...);
}

template <typename T>
constexpr bool isJniReturn() {
    return std::is_void_v<T> || (isJniArgument<T>() && !std::is_same_v<T, std::nullptr_t>);
}

} // namespace QtJniTypes
