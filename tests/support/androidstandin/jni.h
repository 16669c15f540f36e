#pragma once
// Stand-in for the NDK's <jni.h> (see README.md in this folder): the JNI value and reference
// types only, for compiling the Android seams. Not an implementation.
#include <cstdint>

using jint = std::int32_t;
using jlong = std::int64_t;
using jshort = std::int16_t;
using jbyte = std::int8_t;
using jchar = std::uint16_t;
using jboolean = std::uint8_t;
using jfloat = float;
using jdouble = double;
using jsize = jint;

class _jobject {};
class _jclass : public _jobject {};
class _jstring : public _jobject {};
class _jthrowable : public _jobject {};
class _jarray : public _jobject {};
class _jobjectArray : public _jarray {};
using jobject = _jobject *;
using jclass = _jclass *;
using jstring = _jstring *;
using jthrowable = _jthrowable *;
using jarray = _jarray *;
using jobjectArray = _jobjectArray *;

struct _jmethodID;
struct _jfieldID;
using jmethodID = _jmethodID *;
using jfieldID = _jfieldID *;

struct JNIEnv;
struct JavaVM;

constexpr jboolean JNI_FALSE = 0;
constexpr jboolean JNI_TRUE = 1;
